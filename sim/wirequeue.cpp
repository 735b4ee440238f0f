/*
 * Paces queued bytes by time stamps alone: push() fixes when the first one starts to cross, and
 * take() releases whole characters and moves that start on.
 */
#include "wirequeue.h"

#include <limits>

qint64 WireQueue::nsPerByte(int baud, int frameBits)
{
    constexpr qint64 NsPerSecond = 1000000000;
    // At 0 baud (a hung-up line) nothing crosses.
    if (baud <= 0)
        return std::numeric_limits<qint64>::max();
    // Rounded up, so that no byte crosses early: 10 bits at 9600 baud give 1041667 ns.
    return (qint64(frameBits) * NsPerSecond + baud - 1) / baud;
}

void WireQueue::push(QByteArrayView bytes, qint64 nowNs)
{
    if (m_bytes.isEmpty())
        m_startNs = std::max(m_startNs, nowNs);
    m_bytes.append(bytes);
}

QByteArray WireQueue::take(qint64 nowNs, qint64 nsPerByte)
{
    if (m_bytes.isEmpty() || nowNs <= m_startNs || nsPerByte <= 0)
        return {};
    const qint64 crossed = std::min<qint64>(m_bytes.size(), (nowNs - m_startNs) / nsPerByte);
    // Advances by whole characters, so time already spent on the next byte still counts at the
    // following call.
    m_startNs += crossed * nsPerByte;
    QByteArray out = m_bytes.left(crossed);
    m_bytes.remove(0, crossed);
    return out;
}

QByteArray WireQueue::takeAll()
{
    QByteArray out;
    out.swap(m_bytes);
    return out;
}
