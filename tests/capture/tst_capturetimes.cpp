// The times a recording writes, across Rome's changes of daylight-saving time in 2026 (clocks forward at
// 01:00 UTC on 29 March, back at 01:00 UTC on 25 October): each frame with its wall clock and offset of
// that moment, the capture's bytes as they have always been; and the recorder's own clock.

#include "captureformat.h"
#include "capturerecorder.h"
#include "capturewriter.h"
#include "eventlog.h"
#include "gatewaylink.h"
#include "localoffsets.h"
#include "localzone.h"
#include "recordingfrontend.h"
#include "sessionframe.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

// One test feeds chosen UTC moments through LocalOffsets into a CaptureWriter and compares the
// whole file byte for byte. The other lets a CaptureRecorder stamp frames by its own clock and
// checks each stamp against the clock read just before and after. Both depend on the local zone,
// which is state of the whole process, so m_keeper spans each run and the zone is set afresh
// before it.
class TestCaptureTimes : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and, for the data-driven one, before each row.
    void init()
    {
        // The keeper has to exist before the zone changes; in the other order it would start out
        // with Rome already set.
        m_keeper.emplace();
        setLocalZone(QByteArray("Europe/Rome"));
    }
    void cleanup() { m_keeper.reset(); }

    void writtenAcrossDaylightSavingChanges_data()
    {
        QTest::addColumn<QStringList>("moments"); // in UTC, in the order recorded
        QTest::addColumn<QByteArray>("times");    // the time fields written, one a line
        // The middle two moments are a millisecond apart: 00:59:59.999Z plus one hour gives
        // 01:59:59.999, 01:00Z plus two gives 03:00, so no wall clock from 02:00 up to 03:00 is
        // written.
        QTest::newRow("clocks forward") << QStringList{"2026-03-29T00:00:00.000Z", "2026-03-29T00:59:59.999Z",
                                                       "2026-03-29T01:00:00.000Z", "2026-03-29T02:30:00.250Z"}
                                        << QByteArray("2026-03-29T01:00:00.000+01:00\n"
                                                      "2026-03-29T01:59:59.999+01:00\n"
                                                      "2026-03-29T03:00:00.000+02:00\n"
                                                      "2026-03-29T04:30:00.250+02:00\n");
        // The hour from 02:00 to 03:00 comes twice, first in summer time.
        QTest::newRow("clocks back") << QStringList{"2026-10-25T00:30:00.000Z", "2026-10-25T00:59:59.999Z",
                                                    "2026-10-25T01:00:00.000Z", "2026-10-25T01:30:00.000Z"}
                                     << QByteArray("2026-10-25T02:30:00.000+02:00\n"
                                                   "2026-10-25T02:59:59.999+02:00\n"
                                                   "2026-10-25T02:00:00.000+01:00\n"
                                                   "2026-10-25T02:30:00.000+01:00\n");
        // An offset kept from the moment before would be wrong at the second and fourth moments.
        // The third also moves the date: 23:00Z on 31 December is midnight of the new year in
        // Rome.
        QTest::newRow("the computer's clock set back over a change, then on over two")
            << QStringList{"2026-03-29T01:00:00.500Z", "2026-03-29T00:59:59.000Z", "2025-12-31T23:00:00.000Z",
                           "2027-07-01T10:00:00.000Z"}
            << QByteArray("2026-03-29T03:00:00.500+02:00\n"
                          "2026-03-29T01:59:59.000+01:00\n"
                          "2026-01-01T00:00:00.000+01:00\n"
                          "2027-07-01T12:00:00.000+02:00\n");
    }
    void writtenAcrossDaylightSavingChanges()
    {
        QFETCH(QStringList, moments);
        QFETCH(QByteArray, times);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rome.txt"));
        const QString link = QStringLiteral("UDP 192.168.1.50:52056");
        CaptureWriter writer;
        QVERIFY(!writer.open(path));
        // One instance serves the whole row, so whatever it remembers from one moment is put to
        // the test by the next.
        LocalOffsets offsets;
        QByteArray expected = CaptureFormat::header();
        for (const QByteArray &time : times.split('\n')) {
            // The text ends in LF, so split gives an empty last piece, which would otherwise add a
            // line that is never written.
            if (!time.isEmpty())
                expected += time + "\tUDP 192.168.1.50:52056\tKNX\tCC\n";
        }
        for (const QString &moment : moments) {
            // The Z makes the parsed time UTC, so the count of milliseconds does not depend on the
            // zone set in init.
            const qint64 ms = QDateTime::fromString(moment, Qt::ISODateWithMs).toMSecsSinceEpoch();
            QVERIFY(!writer.append({offsets.localTime(ms), link, BusMode::Knx, "\xCC"}));
        }
        writer.close();
        QCOMPARE(TestFiles::read(path), expected);
    }

    // Each frame gets the local time of the moment it is recorded, in the zone of the moment the
    // recording started.
    void recorderStampsTheLocalTimeOfTheMoment()
    {
        QTemporaryDir dir;
        AppState state;
        state.commPort = CommPort::Udp;
        EventLog log;
        RecordingFrontend frontend;
        GatewayLink link(state, log, frontend, UdpPorts{0, 52056});
        link.setGatewayAddress(QStringLiteral("192.168.7.9"));
        CaptureRecorder recorder(state, link);

        // Offsets are in seconds east of UTC. Rome has two because the test runs at today's date,
        // in winter or summer; Kolkata is 19800 (+05:30) all year.
        const std::pair<QByteArray, QList<int>> zones[] = {{"Europe/Rome", {3600, 7200}},
                                                           {"Asia/Kolkata", {5 * 3600 + 1800}}};
        // The same recorder is started once per zone, so an offset left over from Rome would show
        // up in the second recording.
        for (const auto &[zone, offsets] : zones) {
            setLocalZone(zone);
            // A slash in the zone's name would point into a directory that does not exist, so
            // Europe/Rome becomes Europe-Rome.
            const QString path = dir.filePath(QString::fromLatin1(zone).replace(u'/', u'-'));
            QVERIFY(!recorder.start(path));
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            HandledFrame frame;
            frame.payload = "\xA5";
            frame.busMode = BusMode::Scs;
            // Equal to the payload's one byte, so the frame counts as whole.
            frame.announced = 1;
            QVERIFY(!recorder.record(frame));
            const qint64 after = QDateTime::currentMSecsSinceEpoch();
            recorder.stop();

            const QList<QByteArray> lines = TestFiles::read(path).split('\n');
            QCOMPARE(lines.size(), 4); // the header's two lines, the frame's, and nothing after its LF
            const auto parsed = CaptureFormat::parseLine(lines[2]);
            QVERIFY(std::holds_alternative<CaptureFrame>(parsed));
            const QDateTime time = std::get<CaptureFrame>(parsed).time;
            QVERIFY2(time.toMSecsSinceEpoch() >= before && time.toMSecsSinceEpoch() <= after, lines[2]);
            // The same instant converted again by Qt: a stamp with the right instant but the wrong
            // offset passes the check above and fails the next.
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(time.toMSecsSinceEpoch(), Qt::LocalTime);
            QCOMPARE(time.offsetFromUtc(), local.offsetFromUtc());
            // If setting the zone had no effect, stamp and conversion would still agree with each
            // other; the fixed list catches that.
            QVERIFY2(offsets.contains(time.offsetFromUtc()), lines[2]);
            // split removed the LF, so it is put back before comparing with a full formatted line.
            QCOMPARE(lines[2] + '\n',
                     CaptureFormat::formatLine(
                         {local, QStringLiteral("UDP 192.168.7.9:52056"), BusMode::Scs, "\xA5"}));
        }
    }

private:
    std::optional<LocalZoneKeeper> m_keeper;
};

QTEST_GUILESS_MAIN(TestCaptureTimes)
#include "tst_capturetimes.moc"
