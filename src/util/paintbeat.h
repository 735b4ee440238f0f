#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

// The clock on which a window's live views paint while what they show keeps changing. Each view asks for
// the next beat instead of running a timer of its own: the log, the device table, the fading rows and the
// status bar then change at the same moment and the window paints them in one pass, where each on its own
// clock cost a pass of its own.
class PaintBeat : public QObject
{
    Q_OBJECT

public:
    // Twenty paints a second at most read as live; a busy bus then costs a fraction of the painting it
    // would at a screen's own rate.
    static constexpr std::chrono::milliseconds Pace{50};
    // The longest a piece of work waits for its beat.
    static constexpr std::chrono::milliseconds LongestWait = 2 * Pace;

    explicit PaintBeat(QObject *parent = nullptr);

    // Runs `work` at the next beat, once however often `context` asks before it, and not if `context` is
    // gone by then: one piece of work a context. Asked a Pace or longer after the last beat, the next
    // comes in the event loop's next pass; asked sooner, with the next ask a Pace after the last beat, or
    // LongestWait after it when no ask comes by then.
    void ask(const QObject *context, std::function<void()> work);
    bool isAsked() const { return !m_waiting.empty(); }
    quint64 beats() const { return m_beats; }

private:
    void beat();

    struct Waiting
    {
        QPointer<const QObject> context;
        std::function<void()> work;
    };
    std::vector<Waiting> m_waiting;
    QTimer m_timer;
    QElapsedTimer m_sinceBeat;
    quint64 m_beats = 0;
};
