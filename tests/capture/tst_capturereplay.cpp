// Replaying a capture: each frame is logged and decoded as a session frame is, by the bus it was recorded
// on; malformed lines are logged with their numbers and skipped; "at once" goes in slices that let the
// event loop turn; the recorded pace keeps the gaps between the frames (on a clock the test moves); and a
// replay can be cancelled.

#include "capturefixture.h"
#include "capturereplay.h"
#include "knxdecoder.h"
#include "scsdecoder.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two frames that differ in the on/off byte, 81 against 80, and so in the check byte, which is the
// complement of the XOR of the eight before it: for the first they XOR to D4, giving 2B, for the
// second to D5, giving 2A. A changed byte needs a new check byte, or the verdict expected below is
// no longer Right.
const QByteArray knxOn = "BC 11 01 0B 13 E1 00 81 2B";
const QByteArray knxOff = "BC 11 01 0B 13 E1 00 80 2A";
// The check byte stands next to last here: 31 ^ 00 ^ 12 ^ 00 = 23, leaving out the A8 in front and
// the A3 at the end.
const QByteArray scsOn = "A8 31 00 12 00 23 A3";

// One capture line of four fields separated by tabs. Date and UTC offset are fixed, so the gap
// between two lines follows from `time` alone; the payload goes in unchecked, which lets a test
// pass a broken one.
QByteArray line(const char *time, const char *link, const char *bus, const QByteArray &payload)
{
    return QByteArray("2026-12-16T") + time + "+01:00\t" + link + '\t' + bus + '\t' + payload + '\n';
}

std::unique_ptr<QBuffer> captureOf(const QByteArray &lines)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(CaptureFormat::header() + lines);
    return buffer;
}

// A replay with all it writes to, driven by a clock that moves when the test says so. The order of
// the members matters: the replay is built with references to the log, table and store, and the
// spies connect to the replay, so those must come first; on destruction the spies go before the
// replay, and the replay before what it refers to.
struct Replay
{
    Replay()
    {
        layOut(table);
        auto manual = std::make_unique<ManualReplayTimer>();
        // The bare pointer is taken before the move, as the replay owns the timer from then on; it
        // is valid for as long as the replay keeps that timer.
        timer = manual.get();
        replay.setTimer(std::move(manual));
    }

    // Wakes the replay until it ends; the number of slices it took.
    int runToEnd()
    {
        int slices = 0;
        // fire() returns false when no wake-up was asked for, so a replay that stalls ends this
        // loop instead of hanging the test; isRunning() is then still true, and `finished` has no
        // entry.
        while (replay.isRunning() && timer->fire())
            ++slices;
        return slices;
    }
    QByteArray logText() const { return log.toBytes(); }

    EventLog log;
    DeviceTable table;
    TelegramStore rowTlg;
    CaptureReplay replay{log, table, rowTlg};
    ManualReplayTimer *timer = nullptr;
    QSignalSpy finished{&replay, &CaptureReplay::finished};
    QSignalSpy frames{&replay, &CaptureReplay::frameReplayed};
};

} // namespace

// Qt Test runs the private slots as separate tests. They build their own Replay, so none depends
// on what another left in a log or table.
class TestCaptureReplay : public QObject
{
    Q_OBJECT

private slots:
    // Takes one capture through both buses and the unknown one, then compares the log, the table
    // and the reported frames with what the decoders make of the same bytes.
    void framesGoTheWayOfASessionFrame()
    {
        Replay r;
        const QByteArray lines = line("01:47:00.000", "COM2 /dev/ttyUSB0", "KNX", knxOn) +
                                 line("01:47:00.100", "COM2 /dev/ttyUSB0", "KNX", knxOff) +
                                 line("01:47:01.000", "UDP 10.0.0.2:52056", "SCS", scsOn) +
                                 line("01:47:02.000", "UDP 10.0.0.2:52056", "NONE", "CC");
        // start() returns the reason for a refusal, so an empty optional means the replay was
        // accepted.
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("site.txt"), ReplayPace::AtOnce));
        QVERIFY(r.replay.isRunning());
        // Starting writes the START line and no frame; the frames wait for the first wake-up.
        QCOMPARE(r.logText(), QByteArray("START replay of site.txt, at once\r\n"));
        QCOMPARE(r.runToEnd(), 1);
        QVERIFY(!r.replay.isRunning());
        QCOMPARE(r.finished.size(), 1);
        QCOMPARE(r.frames.size(), 4);
        // A "recorded on" line appears when the link or the bus differs from the frame before: the
        // second KNX frame gets none, while the last frame gets one for its bus although its link
        // is unchanged.
        QCOMPARE(r.logText(), QByteArray("START replay of site.txt, at once\r\n"
                                         "recorded on COM2 /dev/ttyUSB0, KNX bus\r\n"
                                         "BC 11 01 0B 13 E1 00 81 2B \r\n"
                                         "BC 11 01 0B 13 E1 00 80 2A \r\n"
                                         "recorded on UDP 10.0.0.2:52056, SCS bus\r\n"
                                         "A8 31 00 12 00 23 A3 \r\n"
                                         "recorded on UDP 10.0.0.2:52056, bus not known\r\n"
                                         "CC \r\n"
                                         "END replay: 4 frames, 0 malformed lines skipped\r\n"));

        // The same table as the decoders make of the same frames.
        DeviceTable expected;
        // Just the three KNX and SCS frames are decoded here, so the comparison also shows that
        // the frame of the unknown bus left the table and the store alone.
        TelegramStore expectedTlg;
        layOut(expected);
        decodeKnxTlg(QByteArray::fromHex(knxOn), expected, expectedTlg);
        decodeKnxTlg(QByteArray::fromHex(knxOff), expected, expectedTlg);
        decodeScsTlg(QByteArray::fromHex(scsOn), expected, expectedTlg);
        QCOMPARE(tableSnapshot(r.table, r.rowTlg), tableSnapshot(expected, expectedTlg));
        // Both KNX frames fall on row 1 and the SCS frame on row 2, which with row 0 makes three.
        QCOMPARE(r.table.rows(), 3);

        // Each frame is reported as the receive loop reports one: what it found, decoded once.
        const auto frame = [&r](int i) { return r.frames.at(i).at(0).value<HandledFrame>(); };
        QCOMPARE(frame(0).payload, QByteArray::fromHex(knxOn));
        QCOMPARE(frame(0).busMode, BusMode::Knx);
        // The announced length equals the nine bytes of the payload, so the frame does not count
        // as cut.
        QCOMPARE(frame(0).announced, 9);
        QVERIFY(!frame(0).isCut());
        QCOMPARE(frame(0).checkByte, CheckBytes::Verdict::Right);
        QCOMPARE(decodedText(frame(0).decoded), QStringLiteral("1 on"));
        QCOMPARE(decodedText(frame(1).decoded), QStringLiteral("1 off"));
        QCOMPARE(frame(2).busMode, BusMode::Scs);
        QCOMPARE(frame(2).checkByte, CheckBytes::Verdict::Right);
        QCOMPARE(decodedText(frame(2).decoded), QStringLiteral("2 on"));
        QCOMPARE(frame(3).busMode, BusMode::Unknown);
        QCOMPARE(frame(3).checkByte, CheckBytes::Verdict::None);
        QVERIFY(frame(3).decoded.isEmpty());
    }

    // With timestamps on, what a replayed frame writes carries the time it was recorded at; the replay's
    // own lines carry the time they are written at.
    void replayedFramesCarryTheirRecordedTime()
    {
        Replay r;
        // A fixed clock far from the recorded times shows for each log line which of the two times
        // it took.
        r.log.setClock([] { return QTime(9, 0, 0, 5); });
        r.log.setTimestamps(true);
        const QByteArray lines = line("01:47:00.250", "COM2 /dev/ttyUSB0", "KNX", knxOn) +
                                 line("01:47:03.000", "COM2 /dev/ttyUSB0", "KNX", knxOff);
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("site.txt"), ReplayPace::AtOnce));
        r.runToEnd();
        // The "recorded on" line belongs to the frame that caused it and so carries that frame's
        // time, written as the capture has it.
        QCOMPARE(r.logText(), QByteArray("09:00:00.005 START replay of site.txt, at once\r\n"
                                         "01:47:00.250 recorded on COM2 /dev/ttyUSB0, KNX bus\r\n"
                                         "01:47:00.250 BC 11 01 0B 13 E1 00 81 2B \r\n"
                                         "01:47:03.000 BC 11 01 0B 13 E1 00 80 2A \r\n"
                                         "09:00:00.005 END replay: 2 frames, 0 malformed lines skipped\r\n"));
    }

    // A file is checked before the operator is asked how to replay it.
    void fileIsCheckedFirst()
    {
        QTemporaryDir dir;
        const QString capture = dir.filePath(QStringLiteral("capture.txt"));
        const QString other = dir.filePath(QStringLiteral("data.txt"));
        for (const auto &[path, bytes] :
             {std::pair{capture, CaptureFormat::header() + line("01:47:00.000", "COM1", "KNX", knxOn)},
              std::pair{other, QByteArray("1,1\r\n")}}) {
            // The file is closed, and its bytes written out, when it leaves scope at the end of
            // each pass, before checkFile() reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(CaptureReplay::checkFile(capture), std::nullopt);
        // value_or() turns a wrongly accepted file into an empty text, which fails the check
        // instead of reading an empty optional.
        QVERIFY(CaptureReplay::checkFile(other).value_or(QString()).contains(
            QStringLiteral("not a bus capture")));
        QVERIFY(CaptureReplay::checkFile(dir.filePath(QStringLiteral("gone.txt"))).has_value());
    }

    void malformedLinesAreReportedAndSkipped_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::addColumn<QByteArray>("report");
        QTest::newRow("a field missing") << QByteArray("2026-12-16T01:47:00.000+01:00\tCOM1 x\tKNX\n")
                                         << QByteArray("capture line 4 skipped: it has 3 fields, not 4");
        QTest::newRow("a time that is none")
            << line("25:00:00.000", "COM1 x", "KNX", "CC")
            << QByteArray(
                   "capture line 4 skipped: the time is not of the form 2026-12-16T01:47:00.123+01:00");
        QTest::newRow("an unknown bus")
            << line("01:47:00.000", "COM1 x", "EIB", "CC")
            << QByteArray("capture line 4 skipped: the bus is none of KNX, SCS and NONE");
        QTest::newRow("a payload cut in a pair")
            << line("01:47:00.000", "COM1 x", "KNX", "BC 1")
            << QByteArray("capture line 4 skipped: the payload is not hex pairs separated by blanks");
        // The line also lacks its tabs, but its length is what gets reported. It must count as one
        // line: read in pieces of 4096 it would come to three (4096 + 4096 + 1808) and upset the
        // count of one skipped line.
        QTest::newRow("a line a mile long")
            << QByteArray(10000, 'A') + '\n'
            << QByteArray("capture line 4 skipped: it is longer than 4096 characters");
        // The length is given because the text starts with a zero byte, at which a plain string
        // would end, leaving it empty.
        QTest::newRow("binary") << QByteArray("\x00\xFF\x01\x02\r\n", 6)
                                << QByteArray("capture line 4 skipped: it has 1 fields, not 4");
    }

    void malformedLinesAreReportedAndSkipped()
    {
        QFETCH(QByteArray, bad);
        QFETCH(QByteArray, report);
        Replay r;
        // Lines 1 and 2 are the header, 3 a frame, 4 the bad line, 5 a frame.
        const QByteArray lines = line("01:47:00.000", "COM1 x", "KNX", knxOn) + bad +
                                 line("01:47:00.100", "COM1 x", "KNX", knxOff);
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("bad.txt"), ReplayPace::AtOnce));
        r.runToEnd();
        // The second frame has no "recorded on" line of its own: a skipped line does not make the
        // replay forget the link and bus it last named.
        QCOMPARE(r.logText(), "START replay of bad.txt, at once\r\n"
                              "recorded on COM1 x, KNX bus\r\n"
                              "BC 11 01 0B 13 E1 00 81 2B \r\n" +
                                  report +
                                  "\r\n"
                                  "BC 11 01 0B 13 E1 00 80 2A \r\n"
                                  "END replay: 2 frames, 1 malformed lines skipped\r\n");
        // OFF comes from the frame after the bad line, so that frame was decoded as well as
        // logged.
        QCOMPARE(r.table.text(1, DeviceTable::Status), QStringLiteral("OFF "));
        QCOMPARE(r.replay.linesSkipped(), 1);
    }

    void manyMalformedLinesAreCountedNotListed()
    {
        Replay r;
        QByteArray lines;
        for (int i = 0; i < 150; ++i)
            lines += "rubbish\n";
        lines += line("01:47:00.000", "COM1 x", "KNX", knxOn);
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("junk.txt"), ReplayPace::AtOnce));
        r.runToEnd();
        const QByteArray text = r.logText();
        QCOMPARE(text.count("skipped: it has 1 fields"), CaptureReplay::ListedMalformed);
        QVERIFY(text.contains("capture line 102 skipped"));
        QVERIFY(!text.contains("capture line 103 skipped"));
        QVERIFY(text.contains("further malformed lines are counted, not listed\r\n"));
        QVERIFY(text.endsWith(
            "BC 11 01 0B 13 E1 00 81 2B \r\nEND replay: 1 frames, 150 malformed lines skipped\r\n"));
    }

    // The clock stands still in the first part, so the line limit alone ends a slice there; the
    // second part lets the time limit end one.
    void atOnceGoesInSlices()
    {
        Replay r;
        QByteArray lines;
        const int count = 1234;
        for (int i = 0; i < count; ++i)
            lines += line("01:47:00.000", "COM1 x", "KNX", i % 2 ? knxOn : knxOff);
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("big.txt"), ReplayPace::AtOnce));
        // A wake-up after 0 ms, rather than none: the first slice, too, is left to the event loop.
        QCOMPARE(r.timer->requested, 0);
        qint64 before = 0;
        while (r.replay.isRunning()) {
            // Checked inside the loop so that a replay that runs without asking for a wake-up
            // fails here instead of looping for ever.
            QVERIFY(r.timer->fire());
            const qint64 slice = r.frames.size() - before;
            QVERIFY2(slice <= CaptureReplay::SliceLines, qPrintable(QString::number(slice)));
            before = r.frames.size();
            if (r.replay.isRunning())
                QCOMPARE(r.timer->requested, 0); // the next slice once the event loop has turned
        }
        QCOMPARE(r.frames.size(), count);
        QCOMPARE(r.finished.size(), 1);
        QVERIFY(!r.timer->requested);

        // A slow slice ends on time, whatever its line count: here each frame takes 6 ms of the clock.
        Replay slow;
        // Each reading of the clock now moves it on by 6 ms, standing in for the work on a frame.
        slow.timer->step = 6;
        QVERIFY(!slow.replay.start(captureOf(lines), QStringLiteral("big.txt"), ReplayPace::AtOnce));
        QVERIFY(slow.timer->fire());
        QCOMPARE(slow.frames.size(), 4); // 6, 12, 18, 24 ms: past the 20 ms of a slice
    }

    void recordedPaceKeepsTheGaps()
    {
        Replay r;
        const QByteArray lines = line("01:47:00.000", "COM1 x", "KNX", knxOn) +  // due at 0
                                 line("01:47:00.000", "COM1 x", "KNX", knxOff) + // 0
                                 line("01:47:00.250", "COM1 x", "KNX", knxOn) +  // 250
                                 line("01:47:01.000", "COM1 x", "KNX", knxOff) + // 1000
                                 // the recorder's clock went back: no gap, and the pace goes on from here
                                 line("01:47:00.900", "COM1 x", "KNX", knxOn) + // 1000
                                 line("01:47:01.100", "COM1 x", "KNX", knxOff); // 1200
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("paced.txt"), ReplayPace::Recorded));
        QVERIFY(r.logText().endsWith(", at the recorded pace\r\n"));
        // Starting has not moved the clock, so the due times in the comments above count from
        // here.
        const qint64 start = r.timer->now;
        // Pairs of the time since the start and the frames handled by then, in total. The last
        // pair shows the pace after the clock went back: 01.100 is 200 ms after 00.900, so it is
        // due at 1000 + 200 = 1200, not at the 1100 it lies after the first frame.
        const QList<std::pair<qint64, int>> steps = {{0, 2}, {250, 3}, {1000, 5}, {1200, 6}};
        for (const auto &[at, handled] : steps) {
            QVERIFY(r.timer->fire());
            QCOMPARE(r.timer->now - start, at);
            QCOMPARE(r.frames.size(), handled);
        }
        // The last frame's slice read on to the end of the file.
        QVERIFY(!r.replay.isRunning());
        QCOMPARE(r.finished.size(), 1);

        // A window that was busy for a while catches up with what fell due meanwhile, in one slice.
        Replay late;
        QVERIFY(!late.replay.start(captureOf(lines), QStringLiteral("paced.txt"), ReplayPace::Recorded));
        // The wake-up asked for was after 0 ms, so fire() adds nothing and the slice runs at 1100.
        // The five frames due by 1000 are handled, and the sixth, due at 1200, is left 100 ms
        // away.
        late.timer->now += 1100;
        QVERIFY(late.timer->fire());
        QCOMPARE(late.frames.size(), 5);
        QCOMPARE(late.timer->requested, 100);
    }

    void cancelEndsAtOnce()
    {
        Replay r;
        const QByteArray lines = line("01:47:00.000", "COM1 x", "KNX", knxOn) +
                                 line("02:47:00.000", "COM1 x", "KNX", knxOff); // an hour later
        QVERIFY(!r.replay.start(captureOf(lines), QStringLiteral("slow.txt"), ReplayPace::Recorded));
        QVERIFY(r.timer->fire());
        QCOMPARE(r.frames.size(), 1);
        QCOMPARE(r.timer->requested, 3600 * 1000);
        // Cancelling has to withdraw the wake-up still an hour off, end the replay and report it
        // finished, all within the call.
        r.replay.cancel();
        QVERIFY(!r.replay.isRunning());
        QVERIFY(!r.timer->requested);
        QCOMPARE(r.finished.size(), 1);
        QVERIFY(r.logText().endsWith("END replay (cancelled): 1 frames, 0 malformed lines skipped\r\n"));
        // With nothing running, a second cancel() must not send `finished` again.
        r.replay.cancel();
        QCOMPARE(r.finished.size(), 1);

        // Cancelled from a handler of a frame, in the middle of a slice.
        Replay again;
        // Sender and receiver are the same object, so cancel() runs inside the signal, with the
        // slice still under way. The spy was connected earlier and has recorded the frame by then.
        connect(&again.replay, &CaptureReplay::frameReplayed, &again.replay, &CaptureReplay::cancel);
        // At once, both frames would fit in one slice, so a count of one shows that the slice
        // stopped right after the cancelling frame and asked for no further wake-up.
        QVERIFY(!again.replay.start(captureOf(lines), QStringLiteral("slow.txt"), ReplayPace::AtOnce));
        QVERIFY(again.timer->fire());
        QCOMPARE(again.frames.size(), 1);
        QVERIFY(!again.replay.isRunning());
        QVERIFY(!again.timer->requested);
    }

    void whatCannotBeReplayedIsRefused()
    {
        Replay r;
        auto notCapture = std::make_unique<QBuffer>();
        notCapture->setData("\"Line\",\"Adrs\"\r\n");
        const std::optional<QString> refusal =
            r.replay.start(std::move(notCapture), QStringLiteral("data.txt"), ReplayPace::AtOnce);
        // A failed QVERIFY leaves the test function, so the optional is not read below unless it
        // holds a text.
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(u"not a bus capture"), qPrintable(*refusal));
        QVERIFY(!r.replay.isRunning());
        QVERIFY(!r.timer->requested);

        QTemporaryDir dir;
        // Here a result is what the test wants: the path leads to no file, so start() must give a
        // reason.
        QVERIFY(r.replay.start(dir.filePath(QStringLiteral("missing.txt")), ReplayPace::AtOnce));
        QVERIFY(!r.replay.isRunning());
        QCOMPARE(r.logText(), QByteArray()); // a refusal is the caller's to report
        QCOMPARE(r.finished.size(), 0);

        // A second replay does not start over a running one.
        QVERIFY(!r.replay.start(captureOf({}), QStringLiteral("a.txt"), ReplayPace::AtOnce));
        // The refused start must leave the running replay as it was: a.txt still runs to its end
        // below, and b.txt does not show in the log. Both captures are a bare header, which is
        // accepted and ends with 0 frames.
        QVERIFY(r.replay.start(captureOf({}), QStringLiteral("b.txt"), ReplayPace::AtOnce));
        r.runToEnd();
        QCOMPARE(r.logText(), QByteArray("START replay of a.txt, at once\r\n"
                                         "END replay: 0 frames, 0 malformed lines skipped\r\n"));
    }
};

// Runs the tests under a QCoreApplication, so they need no display; the event loop is not needed
// for the wake-ups, which come from fire().
QTEST_GUILESS_MAIN(TestCaptureReplay)
#include "tst_capturereplay.moc"
