#include "localoffsets.h"

namespace {

int localOffsetAt(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime).offsetFromUtc();
}

} // namespace

int LocalOffsets::offsetAt(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch < m_from || msecsSinceEpoch >= m_until)
        learnSpan(msecsSinceEpoch);
    return m_offset;
}

void LocalOffsets::learnSpan(qint64 msecsSinceEpoch)
{
    m_offset = localOffsetAt(msecsSinceEpoch);
    // Until the zone is known to agree with the C library, the answer holds for this millisecond only.
    m_from = msecsSinceEpoch;
    m_until = msecsSinceEpoch + 1;

    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC);
    // A TZ that QTimeZone reads otherwise than the C library, or not at all.
    if (!m_zone.isValid() || m_zone.offsetFromUtc(at) != m_offset)
        return;
    if (!m_zone.hasTransitions() && m_zone.hasDaylightTime())
        return;
    constexpr qint64 never = std::numeric_limits<qint64>::max();
    constexpr qint64 always = std::numeric_limits<qint64>::min();
    // previousTransition() is strictly before its argument; a transition at this very moment counts.
    const QTimeZone::OffsetData previous = m_zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = m_zone.nextTransition(at);
    const qint64 from = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : always;
    const qint64 until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : never;
    // The span's ends as the C library sees them too, so that its changes of offset are the zone's.
    if (from != always && localOffsetAt(from) != m_offset)
        return;
    if (until != never && localOffsetAt(until - 1) != m_offset)
        return;
    m_from = from;
    m_until = until;
}
