#include "arrivalclock.h"

#include <algorithm>

void ArrivalClock::start(qint64 nowNs)
{
    m_beating = true;
    m_beatNs = nowNs;
    m_gapFromNs = -1;
    m_readNs = nowNs;
}

void ArrivalClock::beat(qint64 nowNs)
{
    if (!m_beating)
        return;
    if (nowNs - m_beatNs > LateNs)
        m_gapFromNs = m_beatNs;
    m_beatNs = nowNs;
}

qint64 ArrivalClock::arrival(qint64 readNs)
{
    if (!m_beating)
        return readNs;
    qint64 from = readNs - LateNs;
    if (readNs - m_beatNs > LateNs)
        from = std::min(from, m_beatNs); // no beat since: held up until this read
    else if (m_gapFromNs > m_readNs)
        from = std::min(from, m_gapFromNs); // held up since the last read, as a beat before this read saw
    from = std::clamp(from, m_readNs, readNs);
    m_readNs = readNs;
    return from;
}
