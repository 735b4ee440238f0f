// A live session against pontebox-sim with field traffic, recorded to a capture file as it runs, then
// replayed at once into a fresh log and table: the replay gives the same table (texts, colours, learned
// telegrams) and the same frame lines in the log as the session that made the recording.

#include "capturefixture.h"
#include "capturereader.h"
#include "capturereplay.h"
#include "devicecolumns.h"
#include "qtwarnings.h"
#include "simtool.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The frame lines of a log section, and nothing else written in it.
const QList<QByteArray> notFrames = {"SERIAL CHANNEL CLOSED", "UDP CHANNEL CLOSED", "recorded on "};

} // namespace

class TestCaptureSim : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void replayShowsWhatTheSessionShowed_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QString>("bus");
        QTest::newRow("KNX on the serial line") << Line::Serial << "knx";
        QTest::newRow("SCS on UDP") << Line::Udp << "scs";
    }

    void replayShowsWhatTheSessionShowed()
    {
        QFETCH(Line, channel);
        QFETCH(QString, bus);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--bus", bus, "--traffic", "field", "--rate", "150"});
        QVERIFY2(sim.start(), sim.errors().constData());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.txt"));

        Tool tool(channel, sim);
        QVERIFY(!tool.core.startRecording(path));
        int handled = 0;
        connect(&tool.loop, &ReceiveLoop::frameHandled, &tool.loop, [&] { ++handled; });
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(runUntil([&] { return handled >= 200; }, 30s));
        tool.session.closeClicked();
        tool.core.stopRecording();
        QCOMPARE(tool.core.recorder().framesRecorded(), handled);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());

        const QList<QByteArray> liveLines =
            logLinesBetween(tool.log, "START connection", "END connection", notFrames);
        QCOMPARE(liveLines.size(), handled);
        const QStringList liveTable = tableSnapshot(tool.table, tool.rowTlg);
        QVERIFY(tool.table.rows() > 3);

        // Every frame names the link and the bus it came on.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CaptureReader reader(file);
        QVERIFY(!reader.readHeader());
        const QString link = channel == Line::Udp ? QStringLiteral("UDP 127.0.0.1:%1").arg(sim.udpPort)
                                                  : QStringLiteral("COM2 ") + sim.ptyPath;
        const BusMode busMode = bus == u"knx" ? BusMode::Knx : BusMode::Scs;
        int frames = 0;
        for (auto entry = reader.next(); entry.kind != CaptureReader::Entry::Kind::End;
             entry = reader.next()) {
            if (entry.kind == CaptureReader::Entry::Kind::Ignored)
                continue; // the header's comment
            QCOMPARE(entry.kind, CaptureReader::Entry::Kind::Frame);
            QCOMPARE(entry.frame.link, link);
            QCOMPARE(entry.frame.busMode, busMode);
            ++frames;
        }
        QCOMPARE(frames, handled);

        // At the desk: no gateway, a fresh window's log and table.
        EventLog log;
        DeviceTable table;
        DeviceColumns::setUp(table);
        TelegramStore rowTlg;
        CaptureReplay replay(log, table, rowTlg);
        QVERIFY(!replay.start(path, ReplayPace::AtOnce));
        QVERIFY(runUntil([&] { return !replay.isRunning(); }, 30s));
        QCOMPARE(replay.framesReplayed(), handled);
        QCOMPARE(replay.linesSkipped(), 0);
        QCOMPARE(logLinesBetween(log, "START replay", "END replay", notFrames), liveLines);
        QCOMPARE(tableSnapshot(table, rowTlg), liveTable);
    }
};

QTEST_GUILESS_MAIN(TestCaptureSim)
#include "tst_capturesim.moc"
