#pragma once

#include <QtGlobal>

// When the bytes the simulator reads from its pseudo-terminal came, as near as it can tell. The terminal
// keeps no time of its bytes, and the simulator reads them late by however long its loop took to get to
// them: counted as come when read, bytes would seem to cross the wire later than they did, and a tool that
// waited for them to cross would be taken for one that closed at once. So bytes count as come as early as
// they may have: LateNs before the read, or since the loop last ran when a heartbeat shows that it was held
// up for longer, but never before the read before them (which took all there was). Pure: times (ns of any
// steady clock) come in from the caller.
class ArrivalClock
{
public:
    static constexpr qint64 BeatNs = 1000000;
    // How late a loop may be without its heartbeat showing it: beats further apart are a gap.
    static constexpr qint64 LateNs = 2 * BeatNs;

    // The heartbeat starts (the tool has opened the port) or stops; without it bytes come when read.
    void start(qint64 nowNs);
    void stop() { m_beating = false; }
    bool beating() const { return m_beating; }
    void beat(qint64 nowNs);
    // When bytes read at readNs came.
    qint64 arrival(qint64 readNs);

private:
    bool m_beating = false;
    qint64 m_beatNs = 0;
    qint64 m_gapFromNs = -1; // the beat before the last gap a beat saw
    qint64 m_readNs = 0;
};
