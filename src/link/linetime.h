#pragma once

struct LineSettings;

#include <QtGlobal>

#include <chrono>

// When the bytes written to a serial line will have crossed it. A port's drain only says that its driver
// has handed every byte on: a pseudo-terminal reports nothing queued while its far side still reads, and a
// USB adapter holds bytes in a buffer of its own. Each byte takes its start, data, parity and stop bits at
// the line's rate, after those before it. Pure: the time comes in from the caller.
class LineTime
{
public:
    using Clock = std::chrono::steady_clock;

    // One character's time at these settings; zero at a rate of 0 or below, which carries nothing.
    static std::chrono::nanoseconds perByte(const LineSettings &settings);

    // `count` bytes handed to the line at `now`, at `settings`: they cross after those still crossing.
    void wrote(qint64 count, const LineSettings &settings, Clock::time_point now);
    // How long from `now` until the last byte written has crossed; zero once it has.
    std::chrono::nanoseconds remaining(Clock::time_point now) const;
    void reset() { m_quietAt = {}; }

private:
    Clock::time_point m_quietAt{};
};
