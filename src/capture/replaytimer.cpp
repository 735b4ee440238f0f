#include "replaytimer.h"

#include <algorithm>
#include <climits>

EventLoopReplayTimer::EventLoopReplayTimer()
{
    m_clock.start();
    m_timer.setSingleShot(true);
    // Frames recorded a few milliseconds apart keep their spacing.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { wake(); });
}

void EventLoopReplayTimer::wakeAfter(qint64 delayMs)
{
    m_timer.start(int(std::clamp<qint64>(delayMs, 0, INT_MAX)));
}
