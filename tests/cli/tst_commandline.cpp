// Reading `ponteva COMMAND [options]`: what each command takes, what it refuses, and its help.

#include "commandline.h"

#include <QTest>

using Cli::Command;
using Cli::Invocation;

namespace {

// Splits the line at blanks and puts the program's name first, as argv[0] would be. There is no
// quoting, so no argument in these tests can hold a blank; runs of blanks give no empty arguments.
QStringList words(const char *line)
{
    return QStringList{QStringLiteral("ponteva")} + QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a whole argv, the program's name included. A first argument with a leading
    // dash leaves the start to the window; a plain word there goes to the command line, whether or
    // not it names a command.
    void commandOrWindow_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<bool>("command");
        QTest::newRow("no arguments") << QList<QByteArray>{"ponteva"} << false;
        QTest::newRow("the window's options") << QList<QByteArray>{"ponteva", "--settings", "f"} << false;
        QTest::newRow("Qt's options") << QList<QByteArray>{"ponteva", "-platform", "offscreen"} << false;
        QTest::newRow("a command") << QList<QByteArray>{"ponteva", "query", "--udp", "h"} << true;
        // Said to be unknown by the command line, rather than ignored by the window.
        QTest::newRow("a word that is no command") << QList<QByteArray>{"ponteva", "qurey"} << true;
    }
    // The pointers in argv point into the byte arrays of `arguments`, which must therefore outlive
    // the call. No null pointer follows the last one, so wantsCommand has to stop at the count it
    // is given.
    void commandOrWindow()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(bool, command);
        std::vector<const char *> argv;
        for (const QByteArray &argument : arguments)
            argv.push_back(argument.constData());
        QCOMPARE(Cli::wantsCommand(int(argv.size()), argv.data()), command);
    }

    // One line per group of options. What a line sets is checked together with some of what it
    // leaves out, so the defaults are pinned here too: 5045 for TCP, 52056 for the gateway's UDP
    // port and 6969 for the local one.
    void accepted()
    {
        Cli::Parsed parsed = Cli::parse(words("flash new.hex --udp 192.168.1.20 --udp-port 40000 "
                                              "--local-port 0 --yes --quiet --settings s.ini"));
        // A failing QVERIFY2 returns from the test, so the invocation is dereferenced below only
        // when there is one.
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        // Refers into `parsed`, which the next parse overwrites: `flash` describes the flash line
        // only up to there.
        const Invocation &flash = *parsed.invocation;
        QCOMPARE(flash.command, Command::Flash);
        QCOMPARE(flash.file, QStringLiteral("new.hex"));
        QCOMPARE(flash.udpAddress, std::optional<QString>(QStringLiteral("192.168.1.20")));
        QCOMPARE(flash.gatewayUdpPort, quint16(40000));
        // Port 0 is valid for the local end, while --udp-port refuses it: the two ranges are 0 to
        // 65535 and 1 to 65535.
        QCOMPARE(flash.localUdpPort, quint16(0));
        QVERIFY(flash.yes);
        QVERIFY(flash.quiet);
        QCOMPARE(flash.settingsFile, QStringLiteral("s.ini"));
        QCOMPARE(flash.tcpPort, quint16(5045));
        QVERIFY(!flash.comPort);

        // --com and --device go together and count as one channel, unlike --device with --udp,
        // which is refused below. The value of --seconds is joined by an equals sign here, the
        // other form an option may take.
        parsed = Cli::parse(words("record cap.txt --com 3 --device /dev/ttyUSB0 --seconds=1.5"));
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        QCOMPARE(parsed.invocation->comPort, std::optional<int>(3));
        QCOMPARE(parsed.invocation->device, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(parsed.invocation->seconds, std::optional<double>(1.5));
        QCOMPARE(parsed.invocation->gatewayUdpPort, quint16(52056));
        QCOMPARE(parsed.invocation->localUdpPort, quint16(6969));

        parsed = Cli::parse(words("upload site.txt --udp gw.local --tcp-port 6000 --tap-pct"));
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        QCOMPARE(parsed.invocation->tcpPort, quint16(6000));
        QVERIFY(parsed.invocation->tapPct);

        parsed = Cli::parse(words("replay cap.txt --table out.txt"));
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        QCOMPARE(parsed.invocation->command, Command::Replay);
        QCOMPARE(parsed.invocation->tableFile, QStringLiteral("out.txt"));

        // Naming no channel and no duration is not a usage error. The optionals stay empty, so a
        // caller can tell "not given" from any value.
        parsed = Cli::parse(words("monitor"));
        QVERIFY2(parsed.invocation, qPrintable(parsed.error));
        QVERIFY(parsed.invocation->file.isEmpty());
        QVERIFY(!parsed.invocation->udpAddress && !parsed.invocation->comPort && !parsed.invocation->seconds);
    }

    // Each usage error is told in a way that names what is wrong; nothing runs.
    void refused_data()
    {
        QTest::addColumn<QString>("line");
        // Holds a part of the message, not the whole: refused() looks for it with contains(). The
        // wording around it may change without breaking a row.
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown command") << "status"
                                         << "unknown command \"status\"";
        QTest::newRow("an option of another command") << "query --yes"
                                                      << "Unknown option 'yes'";
        QTest::newRow("an option with no value") << "query --udp"
                                                 << "Missing value after '--udp'";
        QTest::newRow("COM5") << "query --com 5"
                              << "--com takes a port number from 1 to 4, not \"5\"";
        QTest::newRow("COM not a number") << "query --com one"
                                          << "--com takes a port number from 1 to 4";
        QTest::newRow("two channels") << "query --udp 10.0.0.2 --com 1"
                                      << "choose two channels";
        QTest::newRow("a device and UDP") << "monitor --device /dev/x --udp 10.0.0.2"
                                          << "choose two channels";
        // The expected text ends after the colon, which leaves the reason that follows it open.
        QTest::newRow("an address that is none") << "query --udp 10.0.0.300"
                                                 << "--udp 10.0.0.300: ";
        QTest::newRow("port 0 for the gateway") << "query --udp h --udp-port 0"
                                                << "from 1 to 65535";
        QTest::newRow("port too high") << "query --udp h --local-port 70000"
                                       << "from 0 to 65535";
        QTest::newRow("no file") << "download"
                                 << "download needs its FILE";
        QTest::newRow("two files") << "flash a.hex b.hex"
                                   << "flash takes one FILE.hex, not a.hex b.hex";
        QTest::newRow("a file where none is taken") << "query extra"
                                                    << "query takes no file: \"extra\"";
        // Zero is a number but no duration, so it is refused with the same message as a word.
        QTest::newRow("no seconds") << "record c.txt --seconds 0"
                                    << "--seconds takes a number of seconds";
        QTest::newRow("seconds not a number") << "record c.txt --seconds soon"
                                              << "--seconds takes a number";
        // The equals sign with nothing after it gives an empty value, which is another case than
        // the missing value of "query --udp" above.
        QTest::newRow("empty table name") << "replay c.txt --table="
                                          << "--table takes the name";
    }
    // A parse has one outcome of three: an invocation, a help text or an error. Here the first two
    // must be empty, so a caller never gets a command to run together with an error.
    void refused()
    {
        QFETCH(QString, line);
        QFETCH(QString, error);
        const Cli::Parsed parsed = Cli::parse(words(line.toLatin1().constData()));
        QVERIFY(!parsed.invocation);
        QVERIFY(parsed.help.isEmpty());
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // Each command's help names its own options, and no other command's.
    void help_data()
    {
        QTest::addColumn<QString>("command");
        // Options are written with the name of their value, as the help prints them, while
        // notTaken holds bare names that must appear nowhere in the help, its example included.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("notTaken");
        const QStringList common{"--settings FILE", "--quiet", "--help"};
        const QStringList channel{"--udp ADDRESS", "--com N", "--device PATH", "--udp-port PORT",
                                  "--local-port PORT"};
        QTest::newRow("query") << "query" << channel + common
                               << QStringList{"--tcp-port", "--yes", "--seconds"};
        // "--udp-port" is spelled out because download does take --udp; a bare "--udp" would be
        // found in the help and fail the row.
        QTest::newRow("download") << "download" << QStringList{"--udp ADDRESS", "--tcp-port PORT"} + common
                                  << QStringList{"--com", "--tap-pct", "--udp-port"};
        // The common options are left out of this row and some others. That only means they are
        // not checked there.
        QTest::newRow("upload") << "upload" << QStringList{"--udp ADDRESS", "--tcp-port PORT", "--tap-pct"}
                                << QStringList{"--device", "--yes"};
        QTest::newRow("flash") << "flash" << channel + QStringList{"--yes"}
                               << QStringList{"--seconds", "--table"};
        QTest::newRow("record") << "record" << channel + QStringList{"--seconds N"} << QStringList{"--yes"};
        QTest::newRow("monitor") << "monitor" << channel + QStringList{"--seconds N"}
                                 << QStringList{"--table"};
        // A bare "--udp" rules out --udp-port as well, since contains() matches the start of the
        // longer name.
        QTest::newRow("replay") << "replay" << QStringList{"--table OUT"} + common
                                << QStringList{"--udp", "--com", "--seconds"};
    }
    void help()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        QFETCH(QStringList, notTaken);
        const Cli::Parsed parsed = Cli::parse(words((command + " --help").toLatin1().constData()));
        QVERIFY(!parsed.invocation);
        QVERIFY(parsed.error.isEmpty());
        // The blank after the command makes sure that the whole word stands there and not just the
        // beginning of a longer one.
        QVERIFY2(parsed.help.startsWith("Usage: ponteva " + command + ' '), qPrintable(parsed.help));
        // Two blanks before and one after tie the match to an entry of the option list, so a
        // mention inside a sentence does not easily pass for it.
        for (const QString &option : options)
            QVERIFY2(parsed.help.contains("  " + option + ' '), qPrintable(option));
        for (const QString &option : notTaken)
            QVERIFY2(!parsed.help.contains(option), qPrintable(option));
        QVERIFY(parsed.help.contains("Exit status: 0 done, 1 the gateway refused"));
        QVERIFY(parsed.help.contains("\nExample:\n  ponteva " + command + ' '));
        // Help is help even after a mistake elsewhere on the line.
        QVERIFY(!Cli::parse(words((command + " --help one two").toLatin1().constData())).help.isEmpty());
    }

    void summaryNamesEveryCommand()
    {
        const QString summary = Cli::commandSummary();
        // Each text starts with the indent and ends with a blank, so it matches a line of the list
        // and not a word in running text. A new command needs its entry here by hand.
        for (const char *command : {"  query ", "  download FILE ", "  upload FILE ", "  flash FILE.hex ",
                                    "  record FILE ", "  monitor ", "  replay FILE "})
            QVERIFY2(summary.contains(QLatin1String(command)), command);
        // The window's --help is checked against its man page's options: the summary names none.
        QCOMPARE(summary.count("--"), summary.count("--help"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCommandLine)

#include "tst_commandline.moc"
