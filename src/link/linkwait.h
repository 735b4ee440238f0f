#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

// Waits of the gateway link. A wait runs a local event loop, so that sockets deliver and the window
// repaints, but holds back user input; it ends when the awaited signal fires or the deadline passes.
namespace LinkWait {

// Returns at once when the deadline has passed. `sender` may be null: then only the deadline ends it.
template<typename Sender, typename Signal>
void untilSignal(const Sender *sender, Signal signal, const QDeadlineTimer &deadline)
{
    using namespace std::chrono;
    const auto remaining = ceil<milliseconds>(deadline.remainingTimeAsDuration());
    if (remaining <= milliseconds::zero())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (sender)
        QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    timer.start(remaining);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Only the deadline ends it.
inline void until(const QDeadlineTimer &deadline)
{
    untilSignal(static_cast<QObject *>(nullptr), &QObject::destroyed, deadline);
}

// One pass of the event loop without user input.
void eventPass();

} // namespace LinkWait
