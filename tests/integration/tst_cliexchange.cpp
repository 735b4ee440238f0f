// ponteva download and upload against pontebox-sim's configuration server, run as a script runs them: the
// data file written, the gateway's table replaced, and the gateway that drops the connection, stalls or
// cannot be reached.

#include "cliprogram.h"
#include "qtwarnings.h"
#include "simprocess.h"
#include "simtranscript.h"
#include "testfiles.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

const QByteArray titleRow = R"("Line","Adrs","Sub","Tipo ","Device name","last cmd","Status","CLK ","  COM",)"
                            R"("MANDS","    ","maxP",)"
                            "\r\n";

// A data file row with the cells the configuration link carries; the others empty.
QByteArray dataRow(const char *line, const char *adrs, const char *type, const char *name, const char *maxp)
{
    return QByteArray(R"(")") + line + R"(",")" + adrs + R"(","",")" + type + R"(",")" + name +
           R"(","","","","","","",")" + maxp + "\",\r\n";
}

// The devices the simulated gateway starts with, and the data file a download of them gives.
const QByteArray installation = "light    0B/13  100  kitchen\n"
                                "dimmer   0B/21  -    living room\n"
                                "shutter% 0B/31  50   window\n";
const QByteArray installationFile = "3,11\r\n" + titleRow + dataRow("0B", "13", "LUCE", "kitchen", "100") +
                                    dataRow("0B", "21", "DIM", "living room", "") +
                                    dataRow("0B", "31", "TAP", "window", "50");

} // namespace

// The simulator's configuration server alone, serving the devices above, with `options`.
class ExchangeSim
{
public:
    explicit ExchangeSim(const QStringList &options = {})
        : m_written(TestFiles::write(m_dir.filePath("installation.txt"), installation)),
          sim(SimProcess::Links::TcpOnly,
              QStringList{"--installation", m_dir.filePath("installation.txt")} + options)
    {}
    bool start() { return m_written && sim.start(); }
    QStringList address() const { return {"--udp", "127.0.0.1", "--tcp-port", QString::number(sim.tcpPort)}; }

private:
    QTemporaryDir m_dir;
    bool m_written;

public:
    SimProcess sim;
};

class TestCliExchange : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // Download writes the file that "Save data" writes after "Download data"; an upload replaces the
    // gateway's table, which the next download brings back as it went up.
    void downloadAndUpload()
    {
        ExchangeSim gateway;
        QVERIFY2(gateway.start(), gateway.sim.errors().constData());
        CliProgram ponteva;

        const CliResult downloaded = ponteva.run(QStringList{"download", "site.txt"} + gateway.address());
        QVERIFY2(downloaded.status == 0, downloaded.err.constData());
        QCOMPARE(TestFiles::read(ponteva.filePath("site.txt")), installationFile);
        QCOMPARE(downloaded.out, QByteArray());
        QCOMPARE(downloaded.err, "Open TCP socket on 127.0.0.1 port " +
                                     QByteArray::number(gateway.sim.tcpPort) +
                                     "\nTCP opened\n> download...\n>> get row device 0B13\n"
                                     ">> get row device 0B21\n>> get row device 0B31\n"
                                     "download complete: 3 rows\ndata saved to site.txt\n");

        const QByteArray changed = "2,11\r\n" + titleRow + dataRow("0C", "01", "LUCE", "porch", "") +
                                   dataRow("0C", "05", "TAP", "garage door", "100");
        QVERIFY(TestFiles::write(ponteva.filePath("changed.txt"), changed));
        const CliResult uploaded =
            ponteva.run(QStringList{"upload", "changed.txt", "--tap-pct"} + gateway.address());
        QVERIFY2(uploaded.status == 0, uploaded.err.constData());
        QVERIFY2(uploaded.err.endsWith("TCP opened\n>> send row device 0C01\n>> send row device 0C05\n"
                                       "upload complete: 2 rows\n"),
                 uploaded.err.constData());

        const CliResult again =
            ponteva.run(QStringList{"download", "again.txt", "--quiet"} + gateway.address());
        QCOMPARE(again.status, 0);
        QCOMPARE(again.err, QByteArray());
        QCOMPARE(TestFiles::read(ponteva.filePath("again.txt")), changed);

        // "tapparelle %" ticked: the shutter went up in percent.
        const QList<QByteArray> received = SimTranscript(gateway.sim.transcriptPath()).received("tcp");
        QVERIFY(received.contains("#putdevice {}"));
        QVERIFY(received.contains(
            R"(#putdevice {"device":"0C05","type":"9","maxp":"100","descr":"garage door"})"));
        QVERIFY2(gateway.sim.protocolErrors() == 0, gateway.sim.errors().constData());
    }

    // A download that does not end as it should writes no file: a half table is not the gateway's.
    void downloadNotComplete_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("connection dropped")
            << QStringList{"--tcp-drop-after", "1"} << QByteArray("TCP closed\nTCP download not finished");
        QTest::newRow("gateway stalls")
            << QStringList{"--tcp-stall", "2"} << QByteArray(">> get row device 0B21\nTCP timeout: no reply");
    }
    void downloadNotComplete()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QByteArray, logged);
        ExchangeSim gateway(simOptions);
        QVERIFY2(gateway.start(), gateway.sim.errors().constData());
        CliProgram ponteva;
        QVERIFY(TestFiles::write(ponteva.filePath("site.txt"), "kept"));
        const CliResult result = ponteva.run(QStringList{"download", "site.txt"} + gateway.address());
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(logged), result.err.constData());
        QVERIFY2(result.err.endsWith("ponteva: the download did not complete; site.txt was not written\n"),
                 result.err.constData());
        QCOMPARE(TestFiles::read(ponteva.filePath("site.txt")), QByteArray("kept"));
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("download") << "download" << QByteArray("; out.txt was not written\n");
        QTest::newRow("upload") << "upload" << QByteArray("\n");
    }
    void unreachable()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, error);
        quint16 closedPort = 0;
        {
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            closedPort = server.serverPort();
        }
        CliProgram ponteva;
        QVERIFY(TestFiles::write(ponteva.filePath("out.txt"),
                                 "1,11\r\n" + titleRow + dataRow("0B", "13", "", "", "")));
        // The address the window saved serves when the command line gives none.
        ponteva.setSetting("UDP_IP4", "127.0.0.1");
        const CliResult result = ponteva.run({command, "out.txt", "--tcp-port", QString::number(closedPort)});
        QCOMPARE(result.status, 3);
        QVERIFY2(result.err.startsWith("Open TCP socket on 127.0.0.1 port " + QByteArray::number(closedPort) +
                                       "\nTCP error: Connection refused\n"),
                 result.err.constData());
        QVERIFY2(result.err.endsWith("ponteva: the gateway could not be reached at 127.0.0.1 port " +
                                     QByteArray::number(closedPort) + error),
                 result.err.constData());
    }

    // A file that cannot be read sends nothing: the gateway's table stays as it was.
    void uploadOfAFileThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: no file at all
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("short of its rows")
            << "3,11\r\n" + titleRow + dataRow("0B", "13", "LUCE", "kitchen", "");
    }
    void uploadOfAFileThatCannotBeRead()
    {
        QFETCH(QByteArray, contents);
        ExchangeSim gateway;
        QVERIFY2(gateway.start(), gateway.sim.errors().constData());
        CliProgram ponteva;
        if (!contents.isEmpty())
            QVERIFY(TestFiles::write(ponteva.filePath("missing.txt"), contents));
        const CliResult result = ponteva.run(QStringList{"upload", "missing.txt"} + gateway.address());
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.startsWith("ponteva: Could not load the data file missing.txt: "),
                 result.err.constData());
        QVERIFY2(result.err.endsWith(". Nothing was sent.\n"), result.err.constData());
        QVERIFY(!result.err.contains("TCP"));
        QVERIFY(SimTranscript(gateway.sim.transcriptPath()).received("tcp").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliExchange)

#include "tst_cliexchange.moc"
