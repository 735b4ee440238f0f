/*
 * Drives the tool's configuration link through uploads, downloads and clock commands over TCP
 * against a simulator process, then judges each conversation from both ends. A Gateway holds the
 * simulator with its temporary folder, and a Tool holds the link, the device table, the tick box
 * and the log. Every test starts the simulator first, builds a Tool on its port, starts one
 * operation and waits for the link to close itself. After that it compares the tool's log, and
 * depending on the test the table rows or the simulator's transcript.
 */
#include "configlinktool.h"
#include "configmessages.h"
#include "qtwarnings.h"
#include "simprocess.h"
#include "simtranscript.h"

#include <QFile>
#include <QTest>

using namespace std::chrono_literals;
using Messages = QList<QByteArray>;

namespace {

// The window's side of the configuration link, pointed at the simulator's TCP server.
struct Tool : ConfigLinkTool
{
    // The port is read once, at construction, which is why the tests build a Tool only after
    // start() has succeeded.
    explicit Tool(const SimProcess &sim) : ConfigLinkTool(sim.tcpPort) {}
};

// A simulator with only its configuration server; it records every byte to its transcript.
struct Gateway
{
    // The installation, when given, is the device list a download serves.
    explicit Gateway(const QStringList &options = {}, const QByteArray &installation = QByteArray())
        : sim(SimProcess::Links::TcpOnly, arguments(options, installation))
    {}
    // Runs while the constructor is still initialising sim, so it may use m_dir but must not touch
    // sim. The options come by value because the list is extended here.
    QStringList arguments(QStringList options, const QByteArray &installation) const
    {
        // With no installation text the option is left out altogether, rather than pointing the
        // simulator at an empty file.
        if (!installation.isEmpty()) {
            QFile file(m_dir.filePath(QStringLiteral("installation.txt")));
            // The QFile goes out of scope at the end of this block, which flushes and closes it
            // before a test can start the simulator.
            if (file.open(QIODevice::WriteOnly))
                file.write(installation);
            options << "--installation" << file.fileName();
        }
        return options;
    }
    // Parses the transcript file afresh on each call, so the result is a snapshot of everything
    // since the simulator started, not just the last conversation.
    SimTranscript transcript() const { return SimTranscript(sim.transcriptPath()); }

    // Must stay declared before sim: members are initialised in declaration order and arguments()
    // writes into this folder. Destruction runs the other way, so the folder outlives the process
    // object.
    QTemporaryDir m_dir;
    SimProcess sim;
};

} // namespace

// The configuration link against pontebox-sim in its strict default: each message the tool sends must
// reach it alone and byte for byte, which its transcript shows.
class TestConfigLinkSim : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, not just once per test function.
    void init() { failOnQtWarnings(); }
    // Upload three rows, then download them back: a 3-character identifier, an empty maxp, and type 9
    // when the box was ticked; once record by record, once with the simulator gluing the whole download
    // (records and "#eof") into one write.
    void uploadThenDownload_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("glued");
        QTest::newRow("box not ticked") << false << false;
        QTest::newRow("box ticked") << true << false;
        QTest::newRow("box not ticked, download glued") << false << true;
        QTest::newRow("box ticked, download glued") << true << true;
    }
    void uploadThenDownload()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, glued);
        Gateway gateway(glued ? QStringList{"--tcp-glue"} : QStringList{});
        QVERIFY2(gateway.sim.start(), gateway.sim.errors().constData());

        Tool uploader(gateway.sim);
        uploader.addRow("0B", "13", "LUCE", "kitchen", "100");
        uploader.addRow("0B", "5", "TAP", "bedroom window", "");
        uploader.addRow("0C", "21", "DIM", "living, room", "80");
        // The box changes two things in the expected messages: the header, and the type of the TAP
        // row, which is 9 when ticked and 8 when not. The LUCE and DIM rows stay 1 and 3.
        uploader.box.ticked = ticked;
        uploader.link.startUpload(QStringLiteral("127.0.0.1"));
        // The macro keeps the event loop running while it polls, which the asynchronous
        // conversation needs to advance. The link closing by itself is the sign that the upload
        // has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!uploader.link.isOpen(), 10000);
        QCOMPARE(uploader.log.toBytes(), uploader.opening() + ">> send row device 0B13\r\n"
                                                              ">> send row device 0B5\r\n"
                                                              ">> send row device 0C21\r\n"
                                                              "upload complete: 3 rows\r\n");
        const Messages upload{
            ticked ? "#putdevice {}" : R"(#putdevice {"coverpct":"false"})",
            R"(#putdevice {"device":"0B13","type":"1","maxp":"100","descr":"kitchen"})",
            ticked ? R"(#putdevice {"device":"0B5","type":"9","maxp":"","descr":"bedroom window"})"
                   : R"(#putdevice {"device":"0B5","type":"8","maxp":"","descr":"bedroom window"})",
            R"(#putdevice {"device":"0C21","type":"3","maxp":"80","descr":"living, room"})"};
        // Compares lists of chunks, not joined bytes, so two messages arriving in one read would
        // fail here even with every byte right.
        QCOMPARE(gateway.transcript().received("tcp"), upload);

        // A second Tool with its own table and box, so what is checked below can only have come
        // from the download.
        Tool downloader(gateway.sim);
        downloader.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(!downloader.link.isOpen(), 10000);
        QCOMPARE(downloader.log.toBytes(), downloader.opening() + "> download...\r\n"
                                                                  ">> get row device 0B13\r\n"
                                                                  ">> get row device 0B5\r\n"
                                                                  ">> get row device 0C21\r\n"
                                                                  "download complete: 3 rows\r\n");
        // An identifier shorter than four characters is the address on line 0B.
        QCOMPARE(downloader.deviceRows(),
                 (QStringList{"0B|13||LUCE|kitchen|||||||100", "0B|0B5||TAP|bedroom window|||||||",
                              "0C|21||DIM|living, room|||||||80"}));
        // The test never sets the downloader's box; its state has to follow from the downloaded
        // data.
        QCOMPARE(downloader.box.ticked, ticked);
        QCOMPARE(downloader.link.tcpState(), ConfigLink::Idle);
        // The transcript covers both conversations with this simulator, so the upload's four
        // messages come first and the download adds exactly one request.
        QCOMPARE(gateway.transcript().received("tcp"), upload + Messages{"#getdevices {}"});
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }

    void uploadOfAnEmptyTable()
    {
        Gateway gateway;
        QVERIFY2(gateway.sim.start(), gateway.sim.errors().constData());
        Tool tool(gateway.sim);
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.isOpen(), 10000);
        QCOMPARE(tool.log.toBytes(), tool.opening() + "upload complete: 0 rows\r\n");
        // Even with no rows the header goes out, here in its form for a box that is not ticked.
        QCOMPARE(gateway.transcript().received("tcp"), Messages{R"(#putdevice {"coverpct":"false"})"});
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }

    void clockCommands_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("80Mhz") << ConfigMessages::setup80;
        QTest::newRow("160Mhz") << ConfigMessages::setup160;
    }
    void clockCommands()
    {
        QFETCH(QByteArray, command);
        Gateway gateway;
        QVERIFY2(gateway.sim.start(), gateway.sim.errors().constData());
        Tool tool(gateway.sim);
        tool.link.startSetup(QStringLiteral("127.0.0.1"), command);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.isOpen(), 10000);
        // The command is logged exactly as it is sent, so the same bytes serve for the log and for
        // the transcript check below.
        QCOMPARE(tool.log.toBytes(), tool.opening() + command + "\r\nTCP setup: the gateway replied #ok\r\n");
        QCOMPARE(gateway.transcript().received("tcp"), Messages{command});
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }

    // The gateway drops the connection after one record: what came is kept, and the log says the download
    // did not finish.
    void droppedConnection_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("record by record") << QStringList{"--tcp-drop-after", "1"};
        QTest::newRow("glued") << QStringList{"--tcp-drop-after", "1", "--tcp-glue"};
    }
    void droppedConnection()
    {
        QFETCH(QStringList, options);
        // Two entries are served but the drop comes after one, so the second, 0B/33, must show up
        // neither in the log nor in the table, glued or not.
        Gateway gateway(options, "light 0B/13 100 kitchen\nshutter% 0B/33 - bedroom window\n");
        QVERIFY2(gateway.sim.start(), gateway.sim.errors().constData());
        Tool tool(gateway.sim);
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.isOpen(), 10000);
        QCOMPARE(tool.log.toBytes(), tool.opening() +
                                         "> download...\r\n"
                                         ">> get row device 0B13\r\n"
                                         "TCP closed\r\n"
                                         "TCP download not finished: no \"#eof\" from the gateway\r\n");
        QCOMPARE(tool.deviceRows(), QStringList{"0B|13||LUCE|kitchen|||||||100"});
        QVERIFY(!tool.box.ticked);
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }

    // A gateway that stops answering, at once or in the middle of a conversation: the tool gives up after
    // its reply timeout and says so.
    void stalledGateway_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("upload");
        // Holds only the middle of the expected log; the opening and the time-out line are the
        // same for every row and are added in the comparison.
        QTest::addColumn<QByteArray>("log");
        QTest::newRow("silent, download")
            << QStringList{"--silent"} << false << QByteArray("> download...\r\n");
        QTest::newRow("stalls after a record") << QStringList{"--tcp-stall", "1"} << false
                                               << QByteArray("> download...\r\n>> get row device 0B13\r\n");
        // The same option as in the row above, but in an upload the one answer given is the one to
        // the header. The first device row is therefore sent and logged, then never answered.
        QTest::newRow("stalls after the header's reply")
            << QStringList{"--tcp-stall", "1"} << true << QByteArray(">> send row device 0B13\r\n");
    }
    void stalledGateway()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, upload);
        QFETCH(QByteArray, log);
        Gateway gateway(options, "light 0B/13 100 kitchen\nshutter% 0B/33 - bedroom window\n");
        QVERIFY2(gateway.sim.start(), gateway.sim.errors().constData());
        Tool tool(gateway.sim);
        // Needed by the upload case only; the download cases check the log and not the table.
        tool.addRow("0B", "13", "LUCE", "kitchen", "100");
        // Set before the conversation starts, and far below the 10 s wait, so the link closes
        // through its own time-out well before the test would give up.
        tool.link.setReplyTimeout(500ms);
        if (upload)
            tool.link.startUpload(QStringLiteral("127.0.0.1"));
        else
            tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.isOpen(), 10000);
        QCOMPARE(tool.log.toBytes(), tool.opening() + log + "TCP timeout: no reply from the gateway\r\n");
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }
};

// Provides a main() with a QCoreApplication, enough for sockets, timers and child processes
// without a display. The .moc include after it is required because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestConfigLinkSim)
#include "tst_configlinksim.moc"
