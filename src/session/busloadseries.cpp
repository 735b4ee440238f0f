#include "busloadseries.h"

#include "bushealth.h"
#include "liveclock.h"
#include "sessionframe.h"

#include <algorithm>

namespace {

qint64 secondOf(qint64 ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

} // namespace

BusLoadSeries::BusLoadSeries(const LiveClock &clock) : m_clock(clock) {}

std::size_t BusLoadSeries::slot(qint64 second)
{
    return std::size_t(((second % Seconds) + Seconds) % Seconds);
}

void BusLoadSeries::restart(Source source)
{
    m_source = source;
    m_counting = false;
    m_counts.fill(0);
    m_bus = BusMode::Unknown;
}

void BusLoadSeries::begin(qint64 second)
{
    m_counts.fill(0);
    m_counting = true;
    m_firstSecond = second;
    m_lastSecond = second;
}

void BusLoadSeries::frame(const HandledFrame &frame)
{
    if (frame.payload.isEmpty())
        return;
    const Source source = frame.recorded.isValid() ? Source::Replay : Source::Live;
    if (source != m_source)
        restart(source);
    const qint64 ms = source == Source::Replay ? frame.recorded.toMSecsSinceEpoch()
                                               : m_clock.wallTime().toMSecsSinceEpoch();
    const qint64 second = secondOf(ms);
    if (source == Source::Replay)
        m_offset = frame.recorded.offsetFromUtc();
    if (!m_counting || second <= m_lastSecond - Seconds) {
        begin(second);
    } else if (second > m_lastSecond) {
        const qint64 passed = std::min<qint64>(second - m_lastSecond, Seconds);
        for (qint64 s = 1; s <= passed; ++s)
            m_counts[slot(m_lastSecond + s)] = 0;
        m_lastSecond = second;
    }
    m_firstSecond = std::min(m_firstSecond, second);
    ++m_counts[slot(second)];
    m_bus = frame.busMode;
}

BusLoadSeries::Snapshot BusLoadSeries::snapshot() const
{
    Snapshot shot;
    shot.source = m_source;
    shot.bus = m_bus;
    const qint64 now = secondOf(m_clock.wallTime().toMSecsSinceEpoch());
    qint64 end = now;
    if (m_counting)
        end = m_source == Source::Replay ? m_lastSecond : std::max(now, m_lastSecond);
    shot.end = m_source == Source::Replay && m_counting
                   ? QDateTime::fromSecsSinceEpoch(end, Qt::OffsetFromUTC, m_offset)
                   : QDateTime::fromSecsSinceEpoch(end);

    const qint64 start = end - Seconds + 1;
    shot.counts.resize(Seconds);
    qint64 sum = 0;
    for (int i = 0; i < Seconds; ++i) {
        const qint64 s = start + i;
        const bool kept = m_counting && s > m_lastSecond - Seconds && s <= m_lastSecond;
        shot.counts[i] = kept ? m_counts[slot(s)] : 0;
        sum += shot.counts[i];
        shot.highest = std::max(shot.highest, shot.counts[i]);
    }
    shot.counted = m_counting ? int(std::clamp<qint64>(end - m_firstSecond + 1, 1, Seconds)) : 0;
    shot.mean = shot.counted > 0 ? double(sum) / shot.counted : 0;

    for (int i = 0; i < Seconds; ++i) {
        const int c = shot.counts[i];
        if (c <= shot.mean)
            continue;
        bool peak = true;
        for (int j = std::max(0, i - PeakSpacing); j <= std::min(Seconds - 1, i + PeakSpacing) && peak; ++j)
            peak = j < i ? shot.counts[j] < c : shot.counts[j] <= c;
        if (peak)
            shot.peaks.append({shot.end.addSecs(i - (Seconds - 1)), c});
    }
    std::stable_sort(shot.peaks.begin(), shot.peaks.end(),
                     [](const Peak &a, const Peak &b) { return a.telegrams > b.telegrams; });
    if (shot.peaks.size() > MaxPeaks)
        shot.peaks.resize(MaxPeaks);
    return shot;
}

namespace BusLoadText {

QString peak(const BusLoadSeries::Peak &peak, BusMode bus)
{
    QString text = QStringLiteral("%1/s").arg(peak.telegrams);
    if (bus == BusMode::Knx)
        text += QStringLiteral(" (%1 %)").arg(qRound(100.0 * peak.telegrams / BusHealth::KnxLineCapacity));
    return text + QStringLiteral(" at ") + peak.time.toString(QStringLiteral("HH:mm:ss"));
}

QString summary(const BusLoadSeries::Snapshot &shot)
{
    const bool replay = shot.source == BusLoadSeries::Source::Replay;
    if (shot.counted == 0)
        return replay ? QStringLiteral("Replayed capture: no telegram yet")
                      : QStringLiteral("Live bus: no telegram in the last 10 minutes");
    const int s = shot.counted;
    const QString span = s >= BusLoadSeries::Seconds ? QStringLiteral("the last 10 minutes")
                         : s < 60                    ? QStringLiteral("the last %1 s").arg(s)
                         : s % 60 ? QStringLiteral("the last %1 min %2 s").arg(s / 60).arg(s % 60)
                                  : QStringLiteral("the last %1 min").arg(s / 60);
    QString text = replay ? QStringLiteral("Replayed capture, %1 to %2 as recorded")
                                .arg(span, shot.end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                          : QStringLiteral("Live bus, %1").arg(span);
    text += QStringLiteral(": %1 on average").arg(BusStatusText::rate(shot.mean, shot.bus));
    if (!shot.peaks.isEmpty())
        text += QStringLiteral(", at most ") + peak(shot.peaks.first(), shot.bus);
    return text;
}

} // namespace BusLoadText
