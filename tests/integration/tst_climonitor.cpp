// ponteva monitor against pontebox-sim's console, run as a script runs it (stdin from a pipe) and as an
// installer at a terminal does (stdin a pseudo-terminal in raw input until Ctrl+], restored however the
// command ends), over UDP and the pseudo-terminal to the gateway.

#include "cliprogram.h"
#include "pseudoterminal.h"
#include "qtwarnings.h"
#include "simtranscript.h"

#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
}

} // namespace

class TestCliMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // stdin goes to the console byte for byte, the console's output comes on stdout as it is; the monitor
    // ends a moment after stdin does.
    void piped_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("udp") << "udp";
        QTest::newRow("pty") << "pty";
    }
    void piped()
    {
        QFETCH(QString, line);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        const CliResult result = ponteva.run(QStringList{"monitor"} + simChannel(line, sim), "version\r");
        QVERIFY2(result.status == 0, result.err.constData());
        // The console's echo of the line, then its answer, CR LF as it sent them.
        QVERIFY2(result.out.startsWith("version\r\n"), result.out.constData());
        QVERIFY2(result.out.contains("KNX 2.1\r\n"), result.out.constData());
        QVERIFY(!result.out.contains("START serial ascii monitor mode"));
        QVERIFY2(result.err.contains("START serial ascii monitor mode\n@MA"), result.err.constData());
        QVERIFY2(result.err.endsWith(closedLine(line) + "END serial monitor mode\n"), result.err.constData());
        QVERIFY(!result.err.contains("Ctrl+]"));
        // (On UDP the keep-alive may follow.)
        const QByteArray received = SimTranscript(sim.transcriptPath()).received(line).join();
        QVERIFY2(received.contains("@MAversion\r"), received.constData());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // At a terminal every key goes as its byte, Ctrl+C included, nothing is echoed by the terminal, and
    // Ctrl+] leaves; however the command ends, the terminal is as it was.
    void atATerminal_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("terminated"); // ended by SIGTERM instead of Ctrl+]
        QTest::newRow("udp, Ctrl+]") << "udp" << false;
        QTest::newRow("pty, Ctrl+]") << "pty" << false;
        QTest::newRow("pty, SIGTERM") << "pty" << true;
    }
    void atATerminal()
    {
        QFETCH(QString, line);
        QFETCH(bool, terminated);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        PseudoTerminal terminal;
        QVERIFY(terminal.isOpen());
        const termios before = terminal.settings();
        QVERIFY(before.c_lflag & ICANON);
        CliProgram ponteva;
        const int stdinFd = terminal.terminal();
        ponteva.process().setChildProcessModifier([stdinFd] { ::dup2(stdinFd, STDIN_FILENO); });
        ponteva.start(QStringList{"monitor"} + simChannel(line, sim));
        QVERIFY(ponteva.waitForOutput("ponteva: the gateway's console; Ctrl+] leaves it\n"));
        QVERIFY(!(terminal.settings().c_lflag & (ICANON | ECHO | ISIG)));

        QVERIFY(terminal.type("version\r"));
        QVERIFY(ponteva.waitForOutput("KNX 2.1\r\n"));
        QVERIFY(terminal.type("\x03"));
        QTRY_VERIFY(SimTranscript(sim.transcriptPath()).received(line).join().contains("version\r\x03"));
        if (terminated)
            ::kill(pid_t(ponteva.process().processId()), SIGTERM);
        else
            QVERIFY(terminal.type("\x1d"));
        const CliResult result = ponteva.finish();
        QVERIFY2(result.status == 0, result.err.constData());
        QVERIFY2(result.err.endsWith(closedLine(line) + "END serial monitor mode\n"), result.err.constData());
        QVERIFY(sameSettings(terminal.settings(), before));
        QCOMPARE(terminal.take(), QByteArray());
        // Ctrl+] itself never goes to the gateway.
        QVERIFY(!SimTranscript(sim.transcriptPath()).received(line).join().contains('\x1d'));
    }

    // The serial device goes away: the console ends with a line in the log, and the command fails.
    void deviceGoesAway()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        ponteva.start(QStringList{"monitor", "--seconds", "60"} + simChannel("pty", sim));
        QVERIFY(ponteva.waitForOutput("START serial ascii monitor mode"));
        QCOMPARE(sim.control("pty vanish"), QByteArray("ok pty vanish"));
        const CliResult result = ponteva.finish();
        QCOMPARE(result.status, 1);
        const QByteArray name = "COM1 (" + sim.ptyPath.toLatin1() + ")";
        QVERIFY2(result.err.contains(name + " lost: the serial device is gone\n"), result.err.constData());
        QVERIFY2(result.err.endsWith("END serial monitor mode\nponteva: the console on " + name + " ended\n"),
                 result.err.constData());
    }

    void unreachable()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--silent"});
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        const CliResult result = ponteva.run(QStringList{"monitor"} + simChannel("pty", sim), "version\r");
        QCOMPARE(result.status, 3);
        QCOMPARE(result.out, QByteArray());
        QVERIFY(!result.err.contains("START serial ascii monitor mode"));
        QVERIFY2(result.err.endsWith("ponteva: the gateway could not be reached on COM1 (" +
                                     sim.ptyPath.toLatin1() + ")\n"),
                 result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliMonitor)

#include "tst_climonitor.moc"
