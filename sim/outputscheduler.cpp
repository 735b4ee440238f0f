/*
 * Passes bytes to the sink in the order they were queued, with one timer set for the front of the
 * queue. send() and hold() act at once if nothing is queued and no delay is asked; otherwise they
 * append an item with a due time, which flush() takes out later. A held piece that falls due moves
 * to a separate buffer, which leaves in front of the next bytes or on its own timer.
 */
#include "outputscheduler.h"

OutputScheduler::OutputScheduler(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OutputScheduler::flush);
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { leave({}); });
}

void OutputScheduler::keep(const QByteArray &bytes, std::chrono::milliseconds atMost)
{
    m_held += bytes;
    // The first held piece sets the time limit; later ones join it without extending it.
    if (!m_holdTimer.isActive())
        m_holdTimer.start(atMost);
}

// Out now, with whatever was held in front.
void OutputScheduler::leave(QByteArray bytes)
{
    if (!m_held.isEmpty()) {
        // The buffer is emptied before the sink runs, so a call from the sink back into this
        // object cannot send it twice.
        bytes.prepend(std::exchange(m_held, {}));
        m_holdTimer.stop();
    }
    if (!bytes.isEmpty())
        m_sink(bytes);
}

void OutputScheduler::hold(const QByteArray &bytes, std::chrono::milliseconds atMost,
                           std::chrono::milliseconds after)
{
    if (after.count() <= 0 && m_queue.empty()) {
        keep(bytes, atMost);
        return;
    }
    const qint64 now = m_clock.elapsed();
    const qint64 due = std::max(now + after.count(), m_queue.empty() ? now : m_queue.back().due);
    m_queue.push_back({bytes, due, atMost});
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, m_queue.front().due - now)));
}

void OutputScheduler::send(const QByteArray &bytes, std::chrono::milliseconds after)
{
    // An empty send is still useful while something is held: it pushes the held bytes out.
    if (bytes.isEmpty() && m_held.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    if (after.count() <= 0 && m_queue.empty()) {
        leave(bytes);
        return;
    }
    // Never earlier than the last queued item: at 100 ms, a delay of 50 behind an item due at 300
    // gives 300, not 150. Due times therefore never fall along the queue, and flush() need only
    // look at the front.
    const qint64 due = std::max(now + after.count(), m_queue.empty() ? now : m_queue.back().due);
    m_queue.push_back({bytes, due});
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, m_queue.front().due - now)));
}

void OutputScheduler::flush()
{
    const qint64 now = m_clock.elapsed();
    while (!m_queue.empty() && m_queue.front().due <= now) {
        Item item = std::move(m_queue.front());
        m_queue.pop_front();
        // send() leaves holdFor at its default of -1, which marks an item that goes straight out.
        if (item.holdFor.count() >= 0)
            keep(item.bytes, item.holdFor);
        else
            leave(item.bytes);
    }
    if (!m_queue.empty())
        m_timer.start(int(m_queue.front().due - now));
}
