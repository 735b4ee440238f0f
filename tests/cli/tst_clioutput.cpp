// The command line's output: the log as the window shows it, split between stdout and stderr; the status
// line on a terminal; the firmware update's progress; a terminal in raw input and back.

#include "clioutput.h"
#include "eventlog.h"
#include "flashprogress.h"
#include "logstream.h"
#include "outputpipes.h"
#include "rawterminal.h"

#include <QTest>

class TestCliOutput : public QObject
{
    Q_OBJECT

private slots:
    // Text lines go to stderr once complete, with a plain line end; frames to stdout as the log shows
    // them; the console's bytes to stdout as they came, CR LF and all.
    void logIsSplitAsAScriptWantsIt()
    {
        Pipe out;
        Pipe err;
        QVERIFY(out.isOpen() && err.isOpen());
        CliOutput output(out.writeEnd(), err.writeEnd());
        EventLog log;
        log.LogPrint("before the stream");
        LogStream stream(log, output);

        log.LogPrint("COM port initialize");
        log.LogPrintContSer("@0x16");
        QCOMPARE(err.take(), QByteArray("COM port initialize\n"));
        log.LogPrint("k");
        QCOMPARE(err.take(), QByteArray("@0x16k\n"));
        log.LogPrintHex(QByteArray::fromHex("BC11010B13E100812B"));
        log.LogPrintConsole("help\r\npontebox> ");
        log.LogPrint("k\r\n");
        log.LogPrint(QStringLiteral("caf\u00e9"));
        log.LogPrintCont(".k.k");
        QCOMPARE(out.take(), QByteArray("BC 11 01 0B 13 E1 00 81 2B \nhelp\r\npontebox> "));
        QCOMPARE(err.take(), QByteArray("k\n\n") + QStringLiteral("caf\u00e9\n").toLocal8Bit());
        stream.finish();
        QCOMPARE(err.take(), QByteArray(".k.k\n"));
        stream.finish();
        QCOMPARE(err.take(), QByteArray());
    }

    void quietLeavesOnlyErrorsAndResults()
    {
        Pipe out;
        Pipe err;
        CliOutput output(out.writeEnd(), err.writeEnd());
        output.setQuiet(true);
        EventLog log;
        LogStream stream(log, output);
        log.LogPrint("TCP opened");
        log.LogPrintHex(QByteArray("\x01\x02"));
        output.note(QStringLiteral("firmware update: 10%"));
        output.setStatus(QStringLiteral("[=>   ]"));
        output.error(QStringLiteral("the gateway could not be reached"));
        // A message of several lines, as a box shows it: each line is known for the error's.
        output.error(QStringLiteral("COM Error: Error (2)\nDevice: /dev/ttyS9"));
        QCOMPARE(out.take(), QByteArray("01 02 \n"));
        QCOMPARE(err.take(), QByteArray("ponteva: the gateway could not be reached\n"
                                        "ponteva: COM Error: Error (2)\nponteva: Device: /dev/ttyS9\n"));
    }

    // On a terminal the status line stays at the bottom: a line written meanwhile takes its place and the
    // status comes back below it; an empty status clears it. Elsewhere there is none.
    void statusLine()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isOpen());
        Pipe out;
        CliOutput output(out.writeEnd(), terminal.terminal());
        QVERIFY(output.errorIsTerminal());
        output.setStatus(QStringLiteral("[=>  ] 10%"));
        output.setStatus(QStringLiteral("[=>  ] 10%"));
        output.note(QStringLiteral("a line"));
        output.setStatus(QStringLiteral("[==> ] 50%"));
        output.setStatus({});
        output.error(QStringLiteral("done"));
        // The terminal turns each LF into CR LF.
        QCOMPARE(terminal.take(), QByteArray("\r\x1b[K[=>  ] 10%"
                                             "\r\x1b[Ka line\r\n[=>  ] 10%"
                                             "\r\x1b[K[==> ] 50%"
                                             "\r\x1b[K"
                                             "ponteva: done\r\n"));

        Pipe err;
        CliOutput plain(out.writeEnd(), err.writeEnd());
        QVERIFY(!plain.errorIsTerminal());
        plain.setStatus(QStringLiteral("[=>  ] 10%"));
        plain.note(QStringLiteral("a line"));
        QCOMPARE(err.take(), QByteArray("a line\n"));
    }

    void progressTexts_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("toSend");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("line");
        QTest::newRow("start") << 0 << 992 << "[>         ]   0%  0 of 992 blocks"
                               << "firmware update: 0% (0 of 992 blocks sent)";
        QTest::newRow("under half") << 446 << 992 << "[====>     ]  44%  446 of 992 blocks"
                                    << "firmware update: 44% (446 of 992 blocks sent)";
        QTest::newRow("one block of three") << 1 << 3 << "[===>      ]  33%  1 of 3 blocks"
                                            << "firmware update: 33% (1 of 3 blocks sent)";
        QTest::newRow("done") << 992 << 992 << "[==========] 100%  992 of 992 blocks"
                              << "firmware update: 100% (992 of 992 blocks sent)";
        // A block sent again counts once; a count past the end does not overrun the bar.
        QTest::newRow("past the end") << 5 << 3 << "[==========] 166%  5 of 3 blocks"
                                      << "firmware update: 166% (5 of 3 blocks sent)";
    }
    void progressTexts()
    {
        QFETCH(int, sent);
        QFETCH(int, toSend);
        QFETCH(QString, bar);
        QFETCH(QString, line);
        QCOMPARE(FlashProgress::bar(sent, toSend, 10), bar);
        QCOMPARE(FlashProgress::line(sent, toSend), line);
    }

    // Raw input: no echo, no line editing, no signal keys, every byte as it is; output still translates
    // line ends. The settings come back exactly.
    void rawTerminal()
    {
        PseudoTerminal terminal;
        QVERIFY(terminal.isOpen());
        termios before;
        QCOMPARE(::tcgetattr(terminal.terminal(), &before), 0);
        QVERIFY(before.c_lflag & ICANON);
        {
            RawTerminal raw(terminal.terminal());
            QVERIFY(raw.isRaw());
            termios now;
            QCOMPARE(::tcgetattr(terminal.terminal(), &now), 0);
            QCOMPARE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
            QCOMPARE(now.c_iflag & (ICRNL | IXON | ISTRIP), tcflag_t(0));
            QCOMPARE(now.c_oflag, before.c_oflag);
            QCOMPARE(now.c_cc[VMIN], cc_t(1));

            // Ctrl+C and CR arrive as bytes; nothing is echoed.
            QCOMPARE(::write(terminal.controller(), "\x03\r", 2), ssize_t(2));
            char typed[2] = {};
            QCOMPARE(::read(terminal.terminal(), typed, 2), ssize_t(2));
            QCOMPARE(QByteArray(typed, 2), QByteArray("\x03\r"));
            QCOMPARE(terminal.take(), QByteArray());
        }
        termios after;
        QCOMPARE(::tcgetattr(terminal.terminal(), &after), 0);
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
        QCOMPARE(after.c_oflag, before.c_oflag);
        QCOMPARE(after.c_cflag, before.c_cflag);

        Pipe pipe;
        RawTerminal notATerminal(pipe.writeEnd());
        QVERIFY(!notATerminal.isRaw());
    }
};

QTEST_GUILESS_MAIN(TestCliOutput)

#include "tst_clioutput.moc"
