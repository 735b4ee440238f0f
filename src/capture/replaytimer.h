#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// The clock and the wake-up call that pace a replay. The replay asks to be woken after a delay and reads
// the time when it wakes; tests hand in their own, and move time on by hand.
class ReplayTimer
{
public:
    virtual ~ReplayTimer() = default;

    // Milliseconds since some fixed moment; never goes back.
    virtual qint64 elapsed() const = 0;
    // Calls the wake handler once, after `delayMs` (0: once the event loop turns). A later call replaces it.
    virtual void wakeAfter(qint64 delayMs) = 0;
    virtual void cancel() = 0;

    void setWakeHandler(std::function<void()> handler) { m_wake = std::move(handler); }

protected:
    void wake()
    {
        if (m_wake)
            m_wake();
    }

private:
    std::function<void()> m_wake;
};

// The event loop's own timer and a monotonic clock.
class EventLoopReplayTimer : public ReplayTimer
{
public:
    EventLoopReplayTimer();

    qint64 elapsed() const override { return m_clock.elapsed(); }
    void wakeAfter(qint64 delayMs) override;
    void cancel() override { m_timer.stop(); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};
