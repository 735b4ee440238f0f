// ponteva query against pontebox-sim, run as a script runs it, over UDP and the pseudo-terminal: the
// channel from the options or from the window's settings, the gateway silent or missing, and the usage
// errors and help of every command.

#include "cliprogram.h"
#include "qtwarnings.h"
#include "simprocess.h"

#include <QTest>

namespace {

// The whole stderr of a query that succeeds over UDP, first line to last, so it can be compared
// for equality. The version is repeated: "KNX 2.1" gives "response: qkKNX 2.1" and then the OK
// line.
QByteArray udpQuery(quint16 port, const QByteArray &version)
{
    return "communication on UDP port:" + QByteArray::number(port) + "\nUDP port initialize\nresponse: qk" +
           version + "\nOK!! - firmware version is " + version + "\nUDP CHANNEL CLOSED\n";
}

// The serial counterpart, with the extra "TRYING communication" line; the port is the number after
// COM, not the device's path.
QByteArray serialQuery(int port, const QByteArray &version)
{
    return "communication on COM" + QByteArray::number(port) +
           ":\nCOM port initialize\nTRYING communication\nresponse: qk" + version +
           "\nOK!! - firmware version is " + version + "\nSERIAL CHANNEL CLOSED\n";
}

// The placeholders {udp} and {pty} in the arguments and settings, filled in from the running simulator.
QString filled(QString text, const SimProcess &sim)
{
    // The text is taken by value, so the caller's copy keeps its placeholders; text without any
    // comes back unchanged.
    return text.replace(QStringLiteral("{udp}"), QString::number(sim.udpPort))
        .replace(QStringLiteral("{pty}"), sim.ptyPath);
}

using Settings = QList<QPair<QString, QString>>;

} // namespace

// Each test fetches a row, fills it in where a simulator runs, runs the command to its end and
// compares exit status, stdout and stderr. The statuses told apart are 0 for success, 2 for a
// usage error and 3 for a gateway that could not be reached.
class TestCliQuery : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void query_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<int>("com"); // 0 for UDP

        // The port stays a placeholder here: Qt Test runs the data function before query(), which
        // is where the simulator starts and its port becomes known.
        const QStringList udp{"--udp", "127.0.0.1", "--udp-port", "{udp}", "--local-port", "0"};
        QTest::newRow("udp") << "knx" << udp << Settings{} << 0;
        QTest::newRow("scs over udp") << "scs" << udp << Settings{} << 0;
        // A device given without a COM number is logged as COM1, hence the 1 expected.
        QTest::newRow("pty as --device") << "knx" << QStringList{"--device", "{pty}"} << Settings{} << 1;
        QTest::newRow("--com 2 on the window's device for it")
            << "knx" << QStringList{"--com", "2"} << Settings{{"Com2Device", "{pty}"}} << 2;
        QTest::newRow("the window's channel, COM3")
            << "scs" << QStringList{} << Settings{{"ComPort", "3"}, {"Com3Device", "{pty}"}} << 3;
        // With ComPort 99 the address comes from UDP_IP4; the ports are still given as options,
        // because the simulator's port is known only at run time.
        QTest::newRow("the window's channel, UDP")
            << "knx" << QStringList{"--udp-port", "{udp}", "--local-port", "0"}
            << Settings{{"ComPort", "99"}, {"UDP_IP4", "127.0.0.1"}} << 0;
        // The options choose over the window's choice.
        QTest::newRow("--udp over the window's COM1")
            << "knx" << udp << Settings{{"ComPort", "1"}, {"Com1Device", "/dev/null/none"}} << 0;
    }
    void query()
    {
        QFETCH(QString, bus);
        QFETCH(QStringList, arguments);
        // The alias is needed in this macro: the comma inside QPair<QString, QString> would split
        // its arguments.
        QFETCH(Settings, settings);
        QFETCH(int, com);
        SimProcess sim(SimProcess::Links::UdpAndPty, {QStringLiteral("--bus"), bus});
        // The simulator must run before filled() is called, which reads its port and
        // pseudo-terminal path.
        QVERIFY2(sim.start(), sim.errors().constData());
        CliProgram ponteva;
        for (const auto &[key, value] : settings)
            ponteva.setSetting(key, filled(value, sim));
        for (QString &argument : arguments)
            argument = filled(argument, sim);

        const CliResult result = ponteva.run(QStringList{"query"} + arguments);
        QVERIFY2(result.status == 0, result.err.constData());
        // The bus name goes into the version in capitals: "scs" gives "SCS 2.1".
        const QByteArray version = bus.toUpper().toLatin1() + " 2.1";
        QCOMPARE(result.out, "firmware: " + version + "\nbus: " + bus.toUpper().toLatin1() + "\n");
        // The whole log is compared, so one line more, less or out of order fails the row.
        QCOMPARE(result.err, com == 0 ? udpQuery(sim.udpPort, version) : serialQuery(com, version));
        // Asked before the quiet run, so it speaks of the first query alone.
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());

        // Quiet: the result alone.
        const CliResult quiet = ponteva.run(QStringList{"query", "--quiet"} + arguments);
        QCOMPARE(quiet.status, 0);
        QCOMPARE(quiet.out, result.out);
        QCOMPARE(quiet.err, QByteArray());
    }

    void unreachable_data()
    {
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QStringList>("arguments");
        // Pieces of the log that must each appear; their order and what stands between them are
        // not checked.
        QTest::addColumn<QByteArrayList>("logged");
        QTest::addColumn<QByteArray>("error");

        const QStringList udp{"--udp", "127.0.0.1", "--udp-port", "{udp}", "--local-port", "0"};
        const QByteArray onUdp = "ponteva: the gateway could not be reached on UDP gateway 127.0.0.1\n";
        QTest::newRow("silent, udp") << QStringList{"--silent"} << udp
                                     << QByteArrayList{"response: \nK.O. - communication failed...\n",
                                                       "UDP CHANNEL CLOSED\n"}
                                     << onUdp;
        // The expected error holds a placeholder too, since the message names the device's path.
        QTest::newRow("silent, pty") << QStringList{"--silent"} << QStringList{"--device", "{pty}"}
                                     << QByteArrayList{"response: \nK.O. - communication failed...\n"}
                                     << QByteArray(
                                            "ponteva: the gateway could not be reached on COM1 ({pty})\n");
        // Opening the device fails here, so the log has a COM error in place of a response; the
        // reason after it is left unchecked.
        QTest::newRow("no such device")
            << QStringList{} << QStringList{"--device", "/dev/no-such-tty"}
            << QByteArrayList{"COM port initialize\nponteva: COM Error: "}
            << QByteArray("ponteva: the gateway could not be reached on COM1 (/dev/no-such-tty)\n");
        // An answer does arrive and is logged, but it is no version, so the query ends with the
        // same error and status as silence does.
        QTest::newRow("an answer that is none")
            << QStringList{"--q-reply", "hello"} << udp << QByteArrayList{"response: hello\nK.O."} << onUdp;
    }
    void unreachable()
    {
        QFETCH(QStringList, simOptions);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArrayList, logged);
        QFETCH(QByteArray, error);
        SimProcess sim(SimProcess::Links::UdpAndPty, simOptions);
        QVERIFY2(sim.start(), sim.errors().constData());
        for (QString &argument : arguments)
            argument = filled(argument, sim);
        // The way through QString and back is there only because filled() works on QString.
        error = filled(QString::fromLatin1(error), sim).toLatin1();

        CliProgram ponteva;
        const CliResult result = ponteva.run(QStringList{"query"} + arguments);
        QCOMPARE(result.status, 3);
        QCOMPARE(result.out, QByteArray());
        for (const QByteArray &text : logged)
            QVERIFY2(result.err.contains(text), result.err.constData());
        QVERIFY2(result.err.endsWith(error), result.err.constData());

        // Below, the quiet stderr is split at its newlines. Text ending in a newline leaves an
        // empty last piece, "a\nb\n" giving three for two newlines, so only as many pieces as
        // newlines are checked.
        const CliResult quiet = ponteva.run(QStringList{"query", "--quiet"} + arguments);
        QCOMPARE(quiet.status, 3);
        // Only the errors: a message the window would show in a box, and the end.
        for (const QByteArray &line : quiet.err.split('\n').mid(0, quiet.err.count('\n')))
            QVERIFY2(line.startsWith("ponteva: "), line.constData());
        // This also catches an empty stderr, for which the loop above would have nothing to check.
        QVERIFY(quiet.err.endsWith(error));
    }

    // A usage error is told, with where to look, and nothing runs: no log, nothing on stdout.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("no channel anywhere")
            << QStringList{"query"} << Settings{} << QByteArray("ponteva: no channel: give --udp ADDRESS");
        QTest::newRow("UDP in the window, no address")
            << QStringList{"monitor"} << Settings{{"ComPort", "99"}}
            << QByteArray("ponteva: no gateway address: give --udp ADDRESS");
        // The window's channel is COM1, yet download still asks for an address: a serial channel
        // does not serve it.
        QTest::newRow("no address to download from")
            << QStringList{"download", "out.txt"} << Settings{{"ComPort", "1"}}
            << QByteArray("ponteva: no gateway address");
        QTest::newRow("unknown command")
            << QStringList{"flsh", "a.hex"} << Settings{} << QByteArray("ponteva: unknown command \"flsh\"");
        // The channel options are not shared by every command: replay does not know --udp, and the
        // message names the command.
        QTest::newRow("unknown option") << QStringList{"replay", "c.txt", "--udp", "h"} << Settings{}
                                        << QByteArray("ponteva: replay: Unknown option 'udp'.");
        QTest::newRow("no file") << QStringList{"upload"} << Settings{}
                                 << QByteArray("ponteva: upload needs its FILE");
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Settings, settings);
        QFETCH(QByteArray, error);
        CliProgram ponteva;
        // No simulator runs in this test, so the settings go in as written, without filled().
        for (const auto &[key, value] : settings)
            ponteva.setSetting(key, value);
        const CliResult result = ponteva.run(arguments);
        QCOMPARE(result.status, 2);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.startsWith(error), result.err.constData());
        // Where the message has the hint about --help, stderr is two lines, otherwise one; a
        // further line would fail.
        QCOMPARE(result.err.count('\n'), result.err.contains("(ponteva --help") ? 2 : 1);
        // Both channels' logs open with these words, so their absence shows that no channel was
        // tried.
        QVERIFY(!result.err.contains("communication on"));
    }

    void help()
    {
        CliProgram ponteva;
        for (const char *command : {"query", "download", "upload", "flash", "record", "monitor", "replay"}) {
            const CliResult result = ponteva.run({QLatin1String(command), QStringLiteral("--help")});
            QCOMPARE(result.status, 0);
            // The space after the name makes sure that the whole command name was printed.
            QVERIFY2(result.out.startsWith("Usage: ponteva " + QByteArray(command) + ' '),
                     result.out.constData());
            QCOMPARE(result.err, QByteArray());
        }
        // The window's own help (the window needs a platform, offscreen here) lists the commands.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The environment set on a process replaces the inherited one, so this starts from a copy
        // of the test's own and adds one variable.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        ponteva.process().setProcessEnvironment(environment);
        const CliResult window = ponteva.run({QStringLiteral("--help")});
        QCOMPARE(window.status, 0);
        // The spaces around each name match its entry in the list rather than the word in running
        // text.
        for (const char *command : {"  query ", "  download FILE ", "  upload FILE ", "  flash FILE.hex ",
                                    "  record FILE ", "  monitor ", "  replay FILE "})
            QVERIFY2(window.out.contains(command), window.out.constData());
        QVERIFY(window.out.contains("--screenshot <file>"));
    }
};

// The test itself needs no display; only the program it starts for the window's help does.
QTEST_GUILESS_MAIN(TestCliQuery)

#include "tst_cliquery.moc"
