// ponteva record against pontebox-sim, run as a script runs it, over UDP and the pseudo-terminal: the
// capture file and the frames on stdout, stopped by --seconds or Ctrl+C; an opening refused or
// unanswered; a serial device that goes away, with and without reconnecting.

#include "cliprogram.h"
#include "qtwarnings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

struct Capture
{
    QByteArray header;
    QList<QByteArray> links;
    QList<QByteArray> frames; // as the log shows them: hex pairs, each followed by a blank
};

Capture readCapture(const QString &path)
{
    Capture capture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return capture;
    const QList<QByteArray> lines = file.readAll().split('\n');
    capture.header = lines.value(0);
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split('\t');
        if (line.startsWith('#') || fields.size() != 4)
            continue;
        capture.links.append(fields[1]);
        capture.frames.append(fields[3] + ' ');
    }
    return capture;
}

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> all = text.split('\n');
    if (!all.isEmpty() && all.constLast().isEmpty())
        all.removeLast();
    return all;
}

// A frame's line in the log.
bool isFrameLine(const QByteArray &line)
{
    static const QRegularExpression hex(QStringLiteral("^([0-9A-F]{2} )+$"));
    return hex.match(QString::fromLatin1(line)).hasMatch();
}

QByteArray captureLink(const QString &line, const SimProcess &sim)
{
    return line == u"udp" ? "UDP 127.0.0.1:" + QByteArray::number(sim.udpPort)
                          : "COM1 " + sim.ptyPath.toLatin1();
}

} // namespace

class TestCliRecord : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // Every frame of the session is in the file and on stdout, in the same order; stderr has the log's
    // other lines, ending with the close and the count.
    void record_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("udp") << "udp";
        QTest::newRow("pty") << "pty";
    }
    void record()
    {
        QFETCH(QString, line);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        const CliResult result =
            ponteva.run(QStringList{"record", "site.txt", "--seconds", "2"} + simChannel(line, sim));
        QVERIFY2(result.status == 0, result.err.constData());

        const Capture capture = readCapture(ponteva.filePath("site.txt"));
        QCOMPARE(capture.header, QByteArray("ponteva-bus-capture 1"));
        QVERIFY2(capture.frames.size() >= 10, result.out.constData());
        QCOMPARE(lines(result.out), capture.frames);
        for (const QByteArray &link : capture.links)
            QCOMPARE(link, captureLink(line, sim));

        const QList<QByteArray> logged = lines(result.err);
        QVERIFY(std::none_of(logged.begin(), logged.end(), isFrameLine));
        QVERIFY2(logged.contains("START recording the bus to site.txt"), result.err.constData());
        QVERIFY2(logged.contains("START connection"), result.err.constData());
        QVERIFY2(result.err.endsWith(closedLine(line) + "END connection\nEND recording the bus: " +
                                     QByteArray::number(capture.frames.size()) + " frames\n"),
                 result.err.constData());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Ctrl+C ends the recording as the window's "Record bus..." ends it: the session closed, the file
    // complete.
    // (During the opening, once the opening is over.)
    void interrupted_data()
    {
        QTest::addColumn<bool>("opening");
        QTest::newRow("in the session") << false;
        QTest::newRow("during the opening") << true;
    }
    void interrupted()
    {
        QFETCH(bool, opening);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        ponteva.start(QStringList{"record", "site.txt"} + simChannel("udp", sim));
        QVERIFY(opening ? ponteva.waitForOutput("@MX") : ponteva.waitForLines(3));
        ::kill(pid_t(ponteva.process().processId()), SIGINT);
        const CliResult result = ponteva.finish();
        QCOMPARE(result.status, 0);
        const Capture capture = readCapture(ponteva.filePath("site.txt"));
        QVERIFY(opening || capture.frames.size() >= 3);
        QCOMPARE(lines(result.out), capture.frames);
        // The opening goes to its end, then the session closes as "Close channel" closes it.
        QVERIFY2(result.err.endsWith("START connection\n" + closedLine("udp") +
                                     "END connection\nEND recording the bus: " +
                                     QByteArray::number(capture.frames.size()) + " frames\n"),
                 result.err.constData());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("opening refused") << QStringList{"--refuse-command", "F0"} << "site.txt" << 1
                                         << QByteArray("@F0e\nK.O. - communication failed...\n");
        QTest::newRow("silent gateway") << QStringList{"--silent"} << "site.txt" << 3
                                        << QByteArray("ponteva: the gateway could not be reached on UDP");
        QTest::newRow("file cannot be written") << QStringList{} << "no/such/folder/site.txt" << 1
                                                << QByteArray("ponteva: The bus cannot be recorded to ");
    }
    void failures()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        SimProcess sim(SimProcess::Links::UdpAndPty, QStringList{"--rate", "20"} + simOptions);
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        const CliResult result =
            ponteva.run(QStringList{"record", file, "--seconds", "1"} + simChannel("udp", sim));
        QCOMPARE(result.status, status);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.contains(error), result.err.constData());
        QVERIFY(!result.err.contains("START connection"));
        if (status == 1 && file == u"site.txt") {
            QVERIFY2(
                result.err.endsWith("ponteva: the gateway refused the session on UDP gateway 127.0.0.1\n"),
                result.err.constData());
        }
    }

    // The serial device goes away in the middle of a recording: with "Reconnect automatically" off in the
    // window's settings the recording ends there and fails; on, the session comes back when the device
    // does, and the recording goes on in the same file.
    void deviceGoesAway_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::newRow("reconnect off") << false;
        QTest::newRow("reconnect on") << true;
    }
    void deviceGoesAway()
    {
        QFETCH(bool, reconnect);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "20", "--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        ponteva.setSetting("Reconnect", reconnect ? "1" : "0");
        ponteva.start(QStringList{"record", "site.txt"} + simChannel("pty", sim));
        QVERIFY(ponteva.waitForLines(1));
        QCOMPARE(sim.control("pty vanish"), QByteArray("ok pty vanish"));
        QVERIFY(ponteva.waitForOutput("lost: the serial device is gone"));
        qsizetype framesBack = 0;
        if (reconnect) {
            QCOMPARE(sim.control("pty return"), QByteArray("ok pty return"));
            QVERIFY(ponteva.waitForOutput("link back after"));
            // Frames come after the link is back, into the same file.
            framesBack = ponteva.outSoFar().count('\n');
            QVERIFY(ponteva.waitForLines(framesBack + 3));
            ::kill(pid_t(ponteva.process().processId()), SIGINT);
        }
        const CliResult result = ponteva.finish();
        const Capture capture = readCapture(ponteva.filePath("site.txt"));
        QCOMPARE(lines(result.out), capture.frames);
        if (!reconnect) {
            QCOMPARE(result.status, 1);
            QVERIFY2(result.err.endsWith(
                         "END recording the bus: " + QByteArray::number(capture.frames.size()) + " frames\n"),
                     result.err.constData());
            QVERIFY(result.err.contains("ponteva: the session on COM1 (" + sim.ptyPath.toLatin1() +
                                        ") was lost"));
            return;
        }
        QVERIFY2(result.status == 0, result.err.constData());
        QCOMPARE(result.err.count("START connection"), 2);
        QVERIFY(capture.frames.size() >= framesBack + 3);
        QVERIFY(result.err.endsWith("END connection\nEND recording the bus: " +
                                    QByteArray::number(capture.frames.size()) + " frames\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliRecord)

#include "tst_clirecord.moc"
