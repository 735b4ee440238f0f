#pragma once

#include "liveclock.h"

// A live clock that moves only when the test moves it.
class ManualClock : public LiveClock
{
public:
    qint64 steadyMs() const override { return m_ms; }
    QDateTime wallTime() const override { return m_wallStart.addMSecs(m_ms); }

    void advance(qint64 ms) { m_ms += ms; }
    void setWallStart(const QDateTime &start) { m_wallStart = start; }

private:
    qint64 m_ms = 1000;
    QDateTime m_wallStart{QDate(2026, 5, 4), QTime(14, 3, 6)};
};
