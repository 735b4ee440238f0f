#include "bushealth.h"

#include "liveclock.h"
#include "sessionframe.h"

#include <algorithm>

BusHealth::BusHealth(const LiveClock &clock) : m_clock(clock)
{
    reset();
}

void BusHealth::reset()
{
    m_slots.fill(0);
    m_startMs = m_clock.steadyMs();
    // With no frame yet, the quiet time is counted from the reset.
    m_lastFrameMs = m_startMs;
    m_lastSlot = slotOf(m_startMs);
    m_telegrams = 0;
    m_cutFrames = 0;
    m_wrongCheckBytes = 0;
}

void BusHealth::advance(qint64 slot)
{
    if (slot <= m_lastSlot)
        return;
    // After a pause longer than the ring, one round clears every slot, so the loop needs no more
    // steps than that.
    const qint64 passed = std::min<qint64>(slot - m_lastSlot, Slots);
    for (qint64 s = 1; s <= passed; ++s)
        m_slots[std::size_t((m_lastSlot + s) % Slots)] = 0;
    m_lastSlot = slot;
}

void BusHealth::frame(const HandledFrame &frame)
{
    if (frame.isCut())
        ++m_cutFrames;
    if (frame.payload.isEmpty())
        return;
    const qint64 slot = slotOf(m_clock.steadyMs());
    advance(slot);
    ++m_slots[std::size_t(slot % Slots)];
    ++m_telegrams;
    m_lastFrameMs = m_clock.steadyMs();
    if (frame.checkByte == CheckBytes::Verdict::Wrong)
        ++m_wrongCheckBytes;
}

qint64 BusHealth::quietMs() const
{
    return m_clock.steadyMs() - m_lastFrameMs;
}

double BusHealth::telegramsPerSecond() const
{
    const qint64 now = m_clock.steadyMs();
    const qint64 slot = slotOf(now);
    // The slots from the one Slots - 1 back up to the current one, as far as they have been filled since.
    qint64 sum = 0;
    for (qint64 s = slot - (Slots - 1); s <= slot; ++s) {
        // Slots after the last frame's still hold old counts, because only frame() clears them.
        // They are left out here, so the rate falls towards 0 while the bus is silent. The double
        // remainder below keeps the index positive for slot numbers under 0.
        if (s > m_lastSlot - Slots && s <= m_lastSlot)
            sum += m_slots[std::size_t(((s % Slots) + Slots) % Slots)];
    }
    // Over the time since counting began while that is shorter than the window, but never less than a
    // second: within the first moments a handful of telegrams would read as a huge rate.
    const qint64 spanMs = std::clamp<qint64>(now - m_startMs, 1000, Window.count());
    return double(sum) * 1000.0 / double(spanMs);
}

namespace BusStatusText {

QString channel(qint16 commPort, const QString &serialDevice, const QString &udpAddress)
{
    if (commPort == CommPort::Udp)
        return QStringLiteral("UDP %1").arg(udpAddress.isEmpty() ? QStringLiteral("(no address)")
                                                                 : udpAddress);
    // The device name is shown only for ports 1 to 4; other values except UDP count as no choice.
    if (commPort >= 1 && commPort <= 4)
        return QStringLiteral("COM%1 %2").arg(commPort).arg(serialDevice);
    return QStringLiteral("no channel chosen");
}

QString busMode(BusMode busMode)
{
    switch (busMode) {
    case BusMode::Knx:
        return QStringLiteral("KNX");
    case BusMode::Scs:
        return QStringLiteral("SCS");
    case BusMode::Unknown:
        break;
    }
    return QStringLiteral("bus not known");
}

QString rate(double perSecond, BusMode busMode)
{
    QString text = QStringLiteral("%1 telegrams/s").arg(perSecond, 0, 'f', 1);
    // The share of line capacity is given for KNX only, rounded to a whole percent.
    if (busMode == BusMode::Knx)
        text += QStringLiteral(" (%1 % of %2/s)")
                    .arg(qRound(100.0 * perSecond / BusHealth::KnxLineCapacity))
                    .arg(BusHealth::KnxLineCapacity);
    return text;
}

QString faults(qint64 cutFrames, qint64 wrongCheckBytes)
{
    return QStringLiteral("cut frames %1, check byte wrong %2").arg(cutFrames).arg(wrongCheckBytes);
}

QString quiet(qint64 ms)
{
    // Negative times count as 0 and part seconds are dropped. The two largest units are shown, and
    // a zero second one is left out: 125000 ms gives "2 min 5 s", 3600000 ms gives "1 h".
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    QString text;
    if (s < 60)
        text = QStringLiteral("%1 s").arg(s);
    else if (s < 3600)
        text = s % 60 ? QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60)
                      : QStringLiteral("%1 min").arg(s / 60);
    else
        text = (s / 60) % 60 ? QStringLiteral("%1 h %2 min").arg(s / 3600).arg((s / 60) % 60)
                             : QStringLiteral("%1 h").arg(s / 3600);
    return QStringLiteral("no telegram for ") + text;
}

QString traffic(const BusHealth &health, LinkMode linkMode, BusMode busMode)
{
    // Silence replaces the rate only in an open session; in monitor or idle mode the rate is shown
    // however long the bus has been quiet.
    if (linkMode == LinkMode::Session && health.quietMs() >= BusHealth::QuietShown.count())
        return quiet(health.quietMs());
    return rate(health.telegramsPerSecond(), busMode);
}

} // namespace BusStatusText
