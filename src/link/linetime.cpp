/*
 * Estimates when written bytes have left a serial line, by adding each write's transmission time
 * to a running end time that remaining() compares with the caller's clock.
 */
#include "linetime.h"

#include "modcomm.h"

#include <algorithm>

std::chrono::nanoseconds LineTime::perByte(const LineSettings &settings)
{
    if (settings.baudRate <= 0)
        return {};
    // In half bits, for 1.5 stop bits: the start bit, the data bits, a parity bit, the stop bits.
    const qint64 parity = settings.parity == QSerialPort::NoParity ? 0 : 1;
    const qint64 stop = settings.stopBits == QSerialPort::OneStop          ? 2
                        : settings.stopBits == QSerialPort::OneAndHalfStop ? 3
                                                                           : 4;
    // 8N1 gives 2 * (1 + 8 + 0) + 2 = 20 half bits; at 9600 baud that is 1041667 ns, rounded up so
    // that the wait is not too short.
    const qint64 halfBits = 2 * (1 + qint64(settings.dataBits) + parity) + stop;
    const qint64 halfBitsPerSecond = 2 * qint64(settings.baudRate);
    constexpr qint64 NsPerSecond = 1'000'000'000;
    return std::chrono::nanoseconds((halfBits * NsPerSecond + halfBitsPerSecond - 1) / halfBitsPerSecond);
}

void LineTime::wrote(qint64 count, const LineSettings &settings, Clock::time_point now)
{
    if (count <= 0)
        return;
    // A write to a busy line queues behind the bytes still crossing; on a quiet line it starts
    // now, not at the old end time.
    m_quietAt = std::max(m_quietAt, now) + count * perByte(settings);
}

std::chrono::nanoseconds LineTime::remaining(Clock::time_point now) const
{
    return std::max(std::chrono::nanoseconds::zero(),
                    std::chrono::duration_cast<std::chrono::nanoseconds>(m_quietAt - now));
}
