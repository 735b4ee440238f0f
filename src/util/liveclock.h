#pragma once

#include "localoffsets.h"

#include <QDateTime>
#include <QElapsedTimer>

// The time for what the live view shows: a steady count of milliseconds for fades and rates, and the
// local wall time for what is read by the operator. Tests hand in a clock they move by hand.
class LiveClock
{
public:
    LiveClock() { m_started.start(); }
    virtual ~LiveClock() = default;

    // Milliseconds on a clock that never jumps.
    virtual qint64 steadyMs() const { return m_started.elapsed(); }
    // The local time now, as a time at its offset from UTC: asked for every telegram, it looks the time
    // zone up only when the offset can have changed (LocalOffsets).
    virtual QDateTime wallTime() const { return m_offsets.localTime(QDateTime::currentMSecsSinceEpoch()); }

private:
    QElapsedTimer m_started;
    mutable LocalOffsets m_offsets;
};
