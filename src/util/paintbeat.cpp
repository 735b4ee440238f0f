#include "paintbeat.h"

#include <algorithm>

PaintBeat::PaintBeat(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PaintBeat::beat);
}

void PaintBeat::ask(const QObject *context, std::function<void()> work)
{
    const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                     [context](const Waiting &w) { return w.context == context; });
    if (!waiting)
        m_waiting.push_back({context, std::move(work)});
    const qint64 since = m_sinceBeat.isValid() ? m_sinceBeat.elapsed() : Pace.count();
    if (since >= Pace.count()) {
        if (!m_timer.isActive() || m_timer.remainingTime() > 0)
            m_timer.start(0);
        return;
    }
    // The first ask after a Pace brings the beat, in the pass that woke for that ask: on a busy bus a
    // telegram's, which saves the window a wake-up of its own for each beat. Should none come, the beat
    // comes by itself at the longest wait.
    if (!m_timer.isActive())
        m_timer.start(int(LongestWait.count() - since));
}

void PaintBeat::beat()
{
    m_sinceBeat.start();
    ++m_beats;
    // What a work asks for now waits for the next beat.
    const std::vector<Waiting> due = std::exchange(m_waiting, {});
    for (const Waiting &w : due) {
        if (w.context)
            w.work();
    }
}
