// The bus load's series: a count a second over ten minutes, live on the clock and replayed on the recorded
// times, its peaks, its words, and the series a replay of a known rate gives through the core.

#include "busloadseries.h"

#include "capturefixture.h"
#include "core.h"
#include "manualclock.h"
#include "qtwarnings.h"
#include "recordingfrontend.h"
#include "sessionframe.h"

#include <QTemporaryDir>
#include <QTest>

#include <numeric>

namespace {

using Source = BusLoadSeries::Source;

// 01:40:00 local time on a site one hour east of UTC.
const QDateTime siteStart(QDate(2026, 12, 16), QTime(1, 40), Qt::OffsetFromUTC, 3600);

HandledFrame liveFrame(BusMode bus = BusMode::Knx)
{
    HandledFrame frame;
    frame.payload = QByteArray::fromHex("BC11010B13E100812B");
    frame.busMode = bus;
    return frame;
}

HandledFrame recordedFrame(const QDateTime &time, BusMode bus = BusMode::Knx)
{
    HandledFrame frame = liveFrame(bus);
    frame.recorded = time;
    return frame;
}

// A replayed series with counts[i] telegrams in second i from siteStart.
void replayCounts(BusLoadSeries &series, const QList<int> &counts)
{
    for (int i = 0; i < counts.size(); ++i)
        for (int n = 0; n < counts[i]; ++n)
            series.frame(recordedFrame(siteStart.addMSecs(i * 1000 + n)));
}

// The last `n` counts of a snapshot.
QList<int> tail(const BusLoadSeries::Snapshot &shot, int n)
{
    return shot.counts.mid(shot.counts.size() - n);
}

QString peakTexts(const BusLoadSeries::Snapshot &shot)
{
    QStringList texts;
    for (const BusLoadSeries::Peak &peak : shot.peaks)
        texts.append(QStringLiteral("%1@%2").arg(peak.telegrams).arg(siteStart.secsTo(peak.time)));
    return texts.join(u' ');
}

// A capture at a known rate: 4 a second for five minutes from 01:40:00, 20 a second for ten seconds
// from 01:45:00, then 2 a second up to 01:49:59.5.
QByteArray knownRateCapture()
{
    QByteArray text = CaptureFormat::header();
    const auto add = [&text](const QDateTime &at) {
        text += at.toString(Qt::ISODateWithMs).toLatin1() + "\tUDP 192.168.1.20:52056\tKNX\t" +
                "BC 11 01 0B 13 E1 00 81 2B\n";
    };
    for (int ms = 0; ms < 300'000; ms += 250)
        add(siteStart.addMSecs(ms));
    for (int ms = 300'000; ms < 310'000; ms += 50)
        add(siteStart.addMSecs(ms));
    for (int ms = 310'000; ms < 600'000; ms += 500)
        add(siteStart.addMSecs(ms));
    return text;
}

} // namespace

class TestBusLoadSeries : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    // Live frames count in the clock's second; the series ends at the clock's second, quiet or not.
    void liveSecondsFollowTheClock()
    {
        ManualClock clock;
        BusLoadSeries series(clock);
        QCOMPARE(series.snapshot().counted, 0);
        QCOMPARE(series.snapshot().counts.size(), BusLoadSeries::Seconds);
        for (int i = 0; i < 3; ++i)
            series.frame(liveFrame());
        clock.advance(1000);
        series.frame(liveFrame());
        HandledFrame empty = liveFrame();
        empty.payload.clear(); // cut before its first byte: no telegram
        series.frame(empty);
        BusLoadSeries::Snapshot shot = series.snapshot();
        QCOMPARE(tail(shot, 3), (QList<int>{0, 3, 1}));
        QCOMPARE(shot.counted, 2);
        QCOMPARE(shot.mean, 2.0);
        QCOMPARE(shot.end, clock.wallTime().addMSecs(-clock.wallTime().time().msec()));
        QCOMPARE(shot.source, Source::Live);

        // Quiet for five seconds: the series moves on with the clock.
        clock.advance(5000);
        shot = series.snapshot();
        QCOMPARE(tail(shot, 7), (QList<int>{3, 1, 0, 0, 0, 0, 0}));
        QCOMPARE(shot.counted, 7);
        // Ten minutes on, the first second has left the window; eleven, both have.
        clock.advance(594'000);
        shot = series.snapshot();
        QCOMPARE(std::accumulate(shot.counts.cbegin(), shot.counts.cend(), 0), 1);
        clock.advance(60'000);
        QCOMPARE(series.snapshot().highest, 0);
        QCOMPARE(series.snapshot().counted, BusLoadSeries::Seconds);
    }

    // A clock put back within the window counts in its own second; further back, the series starts again.
    void aClockPutBack()
    {
        ManualClock clock;
        BusLoadSeries series(clock);
        series.frame(liveFrame());
        clock.advance(10'000);
        series.frame(liveFrame());
        clock.advance(-5000);
        series.frame(liveFrame());
        BusLoadSeries::Snapshot shot = series.snapshot();
        // It ends at the newest second counted, not before.
        QCOMPARE(tail(shot, 11), (QList<int>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
        clock.advance(-3'600'000);
        series.frame(liveFrame());
        shot = series.snapshot();
        QCOMPARE(shot.counted, 1);
        QCOMPARE(std::accumulate(shot.counts.cbegin(), shot.counts.cend(), 0), 1);
    }

    // Replayed frames count on their recorded times, whatever the clock does meanwhile.
    void replayedFramesCountWhenRecorded()
    {
        ManualClock clock;
        BusLoadSeries series(clock);
        series.frame(liveFrame());
        series.restart(Source::Replay);
        replayCounts(series, {2, 0, 5});
        clock.advance(3'600'000);
        const BusLoadSeries::Snapshot shot = series.snapshot();
        QCOMPARE(shot.source, Source::Replay);
        QCOMPARE(tail(shot, 4), (QList<int>{0, 2, 0, 5}));
        QCOMPARE(shot.counted, 3);
        QCOMPARE(shot.end, siteStart.addSecs(2));
        QCOMPARE(shot.end.offsetFromUtc(), 3600);
        // A live frame after them starts the series anew, and a replayed one after that again.
        series.frame(liveFrame());
        QCOMPARE(series.source(), Source::Live);
        QCOMPARE(series.snapshot().counted, 1);
        series.frame(recordedFrame(siteStart));
        QCOMPARE(series.source(), Source::Replay);
        QCOMPARE(tail(series.snapshot(), 1), QList<int>{1});
    }

    void peaks_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("peaks"); // "count@second", highest first
        QTest::newRow("one spike") << QList<int>{1, 1, 9, 1, 1} << "9@2";
        QTest::newRow("a plateau is marked at its start") << QList<int>{1, 6, 6, 6, 1} << "6@1";
        QList<int> apart(200, 1);
        apart[10] = 5;
        apart[100] = 8;
        apart[170] = 7;
        QTest::newRow("spikes more than a minute apart, highest first") << apart << "8@100 7@170 5@10";
        QList<int> near = apart;
        near[130] = 6;
        QTest::newRow("within a minute of a higher one, not a peak") << near << "8@100 7@170 5@10";
        QList<int> four(320, 1);
        four[10] = 5;
        four[100] = 8;
        four[170] = 7;
        four[250] = 5;
        QTest::newRow("three at most; of equal ones the earlier") << four << "8@100 7@170 5@10";
        QTest::newRow("equal spikes within a minute: the earlier") << QList<int>{2, 0, 2, 0, 2, 0} << "2@0";
        QTest::newRow("a flat series has none") << QList<int>(50, 3) << "";
    }
    void peaks()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QString, peaks);
        ManualClock clock;
        BusLoadSeries series(clock);
        series.restart(Source::Replay);
        replayCounts(series, counts);
        QCOMPARE(peakTexts(series.snapshot()), peaks);
    }

    void words_data()
    {
        QTest::addColumn<BusMode>("bus");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("summary");
        QTest::newRow("live, nothing")
            << BusMode::Knx << false << QList<int>{} << "Live bus: no telegram in the last 10 minutes";
        QTest::newRow("replay, nothing")
            << BusMode::Knx << true << QList<int>{} << "Replayed capture: no telegram yet";
        QTest::newRow("replayed KNX")
            << BusMode::Knx << true << QList<int>{10, 30, 5}
            << "Replayed capture, the last 3 s to 2026-12-16 01:40:02 as recorded: 15.0 telegrams/s (30 % of "
               "50/s) on average, at most 30/s (60 %) at 01:40:01";
        QList<int> longer(150, 1);
        longer[0] = 4;
        QTest::newRow("replayed SCS, minutes")
            << BusMode::Scs << true << longer
            << "Replayed capture, the last 2 min 30 s to 2026-12-16 01:42:29 as recorded: 1.0 telegrams/s on "
               "average, at most 4/s at 01:40:00";
    }
    void words()
    {
        QFETCH(BusMode, bus);
        QFETCH(bool, replay);
        QFETCH(QList<int>, counts);
        QFETCH(QString, summary);
        ManualClock clock;
        BusLoadSeries series(clock);
        series.restart(replay ? Source::Replay : Source::Live);
        for (int i = 0; i < counts.size(); ++i)
            for (int n = 0; n < counts[i]; ++n)
                series.frame(recordedFrame(siteStart.addSecs(i), bus));
        QCOMPARE(BusLoadText::summary(series.snapshot()), summary);
    }

    // The whole road: a capture of a known rate replayed by the core, at once and at the recorded pace.
    void aReplayOfAKnownRate_data()
    {
        QTest::addColumn<ReplayPace>("pace");
        QTest::newRow("at once") << ReplayPace::AtOnce;
        QTest::newRow("at the recorded pace") << ReplayPace::Recorded;
    }
    void aReplayOfAKnownRate()
    {
        QFETCH(ReplayPace, pace);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(knownRateCapture());
        file.close();

        RecordingFrontend frontend;
        Core core(frontend);
        auto timer = std::make_unique<ManualReplayTimer>();
        ManualReplayTimer *clock = timer.get();
        core.replay().setTimer(std::move(timer));
        QVERIFY(!core.startReplay(path, pace));
        // Halfway through the capture at its pace, the series ends at the newest frame replayed.
        if (pace == ReplayPace::Recorded) {
            while (clock->now < 1000 + 150'000 && clock->fire()) {
            }
            const BusLoadSeries::Snapshot half = core.busLoad().snapshot();
            QCOMPARE(half.end, siteStart.addSecs(150));
            QCOMPARE(half.counted, 151);
            // Of its newest second only the first frame has come.
            QCOMPARE(tail(half, 2), (QList<int>{4, 1}));
        }
        while (clock->fire()) {
        }
        QVERIFY(!core.replay().isRunning());
        QCOMPARE(core.replay().framesReplayed(), 1200 + 200 + 580);

        const BusLoadSeries::Snapshot shot = core.busLoad().snapshot();
        QList<int> expected(300, 4);
        expected += QList<int>(10, 20);
        expected += QList<int>(290, 2);
        QCOMPARE(shot.counts, expected);
        QCOMPARE(shot.end, siteStart.addSecs(599));
        QCOMPARE(shot.counted, 600);
        QCOMPARE(shot.mean, 3.3);
        QCOMPARE(peakTexts(shot), u"20@300 4@0"_qs);
        QCOMPARE(BusLoadText::summary(shot),
                 u"Replayed capture, the last 10 minutes to 2026-12-16 01:49:59 as recorded: 3.3 telegrams/s "
                 "(7 % of 50/s) on average, at most 20/s (40 %) at 01:45:00"_qs);

        // Opening a session gives the chart back to the live bus.
        core.openChannel();
        QCOMPARE(core.busLoad().source(), Source::Live);
        QCOMPARE(core.busLoad().snapshot().counted, 0);
        core.closeChannel();
    }
};

QTEST_GUILESS_MAIN(TestBusLoadSeries)
#include "tst_busloadseries.moc"
