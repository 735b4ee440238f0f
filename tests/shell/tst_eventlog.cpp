/*
 * Checks an event log down to its exact bytes: line ends, hex dumps, colours, timestamps and the
 * line store underneath. Timestamp cases are tables of small write scripts; `run` replays each on
 * logs with stamps off, on, and switched on and back off, and a clock that steps on each read
 * shows by its value which write a stamp belongs to. `main` runs the three test objects in turn
 * and joins their results.
 */
#include "eventlog.h"

#include <QSignalSpy>
#include <QTest>

class TestEventLog : public QObject
{
    Q_OBJECT

private slots:
    void emptyLogPrintIsAnEmptyLine()
    {
        EventLog log;
        log.LogPrint("");
        QCOMPARE(log.toBytes(), QByteArray("\r\n"));
        // A line feed closes one line and opens the next, so the two bytes CR LF alone count as
        // two empty lines.
        QCOMPARE(log.text().lineCount(), 2);
        QCOMPARE(log.text().line(0), QByteArray());
    }

    void contThenPrintShareOneLine()
    {
        EventLog log;
        log.LogPrintCont("k");
        log.LogPrintCont("k");
        log.LogPrintContSer("k");
        log.LogPrint("End...");
        QCOMPARE(log.toBytes(), QByteArray("kkkEnd...\r\n"));
        QCOMPARE(log.text().line(0), QByteArray("kkkEnd..."));
    }

    void hexLineEndsInBlankThenCrLf()
    {
        EventLog log;
        log.LogPrintHex(QByteArray::fromHex("A80111"));
        // Each byte gives two capital hex digits and a blank, the last one too: three bytes make
        // nine characters before CR LF.
        QCOMPARE(log.toBytes(), QByteArray("A8 01 11 \r\n"));
        log.LogPrintHex(QByteArray());
        QCOMPARE(log.toBytes(), QByteArray("A8 01 11 \r\n\r\n"));
    }

    void everyByteValueIsKept()
    {
        EventLog log;
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(static_cast<char>(i));
        log.LogPrintContSer(all);
        QCOMPARE(log.toBytes(), all);
        // A QString is stored as Latin-1, one byte per character: the accented e is E9, which
        // makes the tail c, a, f, E9, CR, LF, six bytes.
        log.LogPrint(QStringLiteral("caf\u00e9"));
        QCOMPARE(log.toBytes().right(6), QByteArray("caf\xe9\r\n"));
    }

    void everyWriteSignalsTheView()
    {
        EventLog log;
        QSignalSpy spy(&log, &EventLog::appended);
        log.LogPrint("a");
        log.LogPrintCont("b");
        log.LogPrintHex(QByteArray("\x01"));
        // One signal for each call: LogPrint adds its text and a CR LF yet signals once.
        QCOMPARE(spy.count(), 3);
    }

    void coloursStayWithTheirPieces()
    {
        EventLog log;
        log.LogPrintCont("black ");
        log.LogPrintCont("red ", 0x0000FF);
        log.LogPrint("black");
        // The pieces are 6, 4 and 5 bytes long, so the runs begin at 0, 6 and 10. The third write
        // names no colour and falls back to 0, not to the red before it.
        const auto runs = log.colourRuns(0, log.text().size());
        QCOMPARE(runs.size(), size_t(3));
        QCOMPARE(runs[0].start, 0);
        QCOMPARE(runs[0].colour, 0u);
        QCOMPARE(runs[1].start, 6);
        QCOMPARE(runs[1].colour, 0x0000FFu);
        QCOMPARE(runs[2].start, 10);
        QCOMPARE(runs[2].colour, 0u);
        // A range inside the red piece starts with the run in force there.
        const auto inner = log.colourRuns(7, 9);
        // Bytes 7 and 8 lie in the red run from 6 to 9, so the result is one run even though no
        // colour change falls inside the range.
        QCOMPARE(inner.size(), size_t(1));
        QCOMPARE(inner[0].colour, 0x0000FFu);
    }
};

// Writes from a small script: "P" LogPrint, "C" LogPrintCont, "S" LogPrintContSer, "H" LogPrintHex, each
// followed by the text written.
void run(EventLog &log, const QList<QByteArray> &script)
{
    for (const QByteArray &step : script) {
        // The first byte picks the call and the rest is the data, so "P" alone writes empty text.
        // A step must hold at least that one byte.
        const QByteArray data = step.mid(1);
        switch (step.at(0)) {
        case 'P':
            log.LogPrint(data);
            break;
        case 'C':
            log.LogPrintCont(data);
            break;
        case 'S':
            log.LogPrintContSer(data);
            break;
        case 'H':
            log.LogPrintHex(data);
            break;
        }
    }
}

// A clock that moves on by 1.001 s each time it is read, from 09:05:07.042.
struct SteppingClock
{
    // Post-increment makes the first read exactly 09:05:07.042 and the second 09:05:08.043.
    QTime operator()() { return QTime(9, 5, 7, 42).addMSecs(1001 * reads++); }
    int reads = 0;
};

class TestTimestamps : public QObject
{
    Q_OBJECT

private slots:
    // Each case: what is written, the log's bytes without timestamps, and with them. Stamps are numbered
    // by the clock's reads: a stamp carries the time of the write that starts its line.
    void stampsWhereLinesStart_data()
    {
        QTest::addColumn<QList<QByteArray>>("script");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("stamped");
        QTest::newRow("a line") << QList<QByteArray>{"Pcommunication on COM1:"}
                                << QByteArray("communication on COM1:\r\n")
                                << QByteArray("09:05:07.042 communication on COM1:\r\n");
        // The third write carries the second time, 08.043: "Pk" continues a line and does not read
        // the clock.
        QTest::newRow("echo and reply share one stamp")
            << QList<QByteArray>{"S@MX", "Pk", "S@F0", "Pk"} << QByteArray("@MXk\r\n@F0k\r\n")
            << QByteArray("09:05:07.042 @MXk\r\n09:05:08.043 @F0k\r\n");
        QTest::newRow("progress marks then a line")
            << QList<QByteArray>{"Ck", "Ck", "Ck", "PEnd..."} << QByteArray("kkkEnd...\r\n")
            << QByteArray("09:05:07.042 kkkEnd...\r\n");
        QTest::newRow("telegrams") << QList<QByteArray>{"H\xA8\x01\x11", "H"}
                                   << QByteArray("A8 01 11 \r\n\r\n")
                                   << QByteArray("09:05:07.042 A8 01 11 \r\n09:05:08.043 \r\n");
        QTest::newRow("an empty line")
            << QList<QByteArray>{"P"} << QByteArray("\r\n") << QByteArray("09:05:07.042 \r\n");
        // One write reads the clock once, so all three lines it starts bear the same time.
        QTest::newRow("monitor text with line ends")
            << QList<QByteArray>{"SOK\r\nREADY\r\n> "} << QByteArray("OK\r\nREADY\r\n> ")
            << QByteArray("09:05:07.042 OK\r\n09:05:07.042 READY\r\n09:05:07.042 > ");
        // No stamp follows the closing line end; it waits for the next text and takes that write's
        // time.
        QTest::newRow("a line end closing a write stamps the next write")
            << QList<QByteArray>{"SOK\r\n", "Sready"} << QByteArray("OK\r\nready")
            << QByteArray("09:05:07.042 OK\r\n09:05:08.043 ready");
        // The LF that opens the second write still ends the line of the first; only "b" after it
        // starts a line.
        QTest::newRow("CR LF split between writes")
            << QList<QByteArray>{"Sa\r", "S\nb"} << QByteArray("a\r\nb")
            << QByteArray("09:05:07.042 a\r\n09:05:08.043 b");
        QTest::newRow("a bare CR is no line end")
            << QList<QByteArray>{"Sa\rb\r"} << QByteArray("a\rb\r") << QByteArray("09:05:07.042 a\rb\r");
        // If "C" or "S" with no text read the clock, the stamp here would be later than 07.042.
        QTest::newRow("an empty write starts no line")
            << QList<QByteArray>{"C", "S", "Pk"} << QByteArray("k\r\n") << QByteArray("09:05:07.042 k\r\n");
        // Lengths are given because a NUL would end a C string early. The stamped form is 30
        // bytes: two stamps of 13 with their blanks, plus the four data bytes.
        QTest::newRow("every byte value")
            << QList<QByteArray>{QByteArray("S\x00\xFF\n\x7F", 5)} << QByteArray("\x00\xFF\n\x7F", 4)
            << QByteArray("09:05:07.042 \x00\xFF\n09:05:07.042 \x7F", 30);
    }
    void stampsWhereLinesStart()
    {
        QFETCH(QList<QByteArray>, script);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, stamped);

        EventLog off;
        run(off, script);
        QCOMPARE(off.toBytes(), plain);

        EventLog on;
        on.setClock(SteppingClock());
        // Switching on must not read the clock, or the first stamp would already be 09:05:08.043.
        on.setTimestamps(true);
        run(on, script);
        QCOMPARE(on.toBytes(), stamped);

        EventLog offAgain;
        offAgain.setClock(SteppingClock());
        offAgain.setTimestamps(true);
        offAgain.setTimestamps(false);
        run(offAgain, script);
        QCOMPARE(offAgain.toBytes(), plain);
    }

    void switchingTakesEffectAtTheNextLine()
    {
        EventLog log;
        log.setClock(SteppingClock());
        log.LogPrintContSer("@MX");
        log.setTimestamps(true);
        log.LogPrint("k"); // the line began without a stamp
        // The first stamp is 07.042 although this is the third write: the two before it belong to
        // an unstamped line and read no time.
        log.LogPrint("next");
        log.LogPrintContSer("@b");
        log.setTimestamps(false);
        log.LogPrint("k"); // the line began with one
        log.LogPrint("last");
        QCOMPARE(log.toBytes(), QByteArray("@MXk\r\n09:05:07.042 next\r\n09:05:08.043 @bk\r\nlast\r\n"));
        QCOMPARE(log.text().lineCount(), 5);
    }

    void stampTakesThePiecesColour()
    {
        EventLog log;
        log.setClock(SteppingClock());
        log.setTimestamps(true);
        log.LogPrint("black");
        log.LogPrint("red", 0x0000FF);
        const auto runs = log.colourRuns(0, log.text().size());
        QCOMPARE(runs.size(), size_t(2));
        // The red run starts at byte 20, the start of the second line, so the stamp is red too;
        // and with two runs in all, stamp, text and line end share one.
        QCOMPARE(runs[1].start, log.text().lineStart(1));
        QCOMPARE(runs[1].colour, 0x0000FFu);
    }

    void localTimeOfDayByDefault()
    {
        EventLog log;
        log.setTimestamps(true);
        // This read and the one after the write bracket it, so the stamp must fall between them.
        const QTime before = QTime::currentTime();
        log.LogPrint("x");
        const QTime after = QTime::currentTime();
        const QByteArray line = log.text().line(0);
        QCOMPARE(line.size(), 14);
        QVERIFY(line.endsWith(" x"));
        const QTime stamp =
            QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("hh:mm:ss.zzz"));
        QVERIFY2(stamp.isValid(), line.constData());
        // Around midnight the day may turn between the reads.
        QVERIFY2((stamp >= before && stamp <= after) || after < before, line.constData());
    }
};

class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void linesSplitAtLineFeed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>{""};
        QTest::newRow("crlf") << QByteArray("a\r\nbc\r\n") << QList<QByteArray>{"a", "bc", ""};
        QTest::newRow("open last line") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("lone lf") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
        // CR is dropped only right before LF; elsewhere it is part of the line.
        QTest::newRow("lone cr stays in the line") << QByteArray("a\rb\r\n") << QList<QByteArray>{"a\rb", ""};
        QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QList<QByteArray>{"", "", ""};
    }
    void linesSplitAtLineFeed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        LogText log;
        log.append(text);
        QCOMPARE(log.lineCount(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(log.line(i), lines[i]);
        QCOMPARE(log.text(), text);
    }

    void piecesAcrossChunksReadBackWhole()
    {
        // Pieces of odd sizes so that lines and CR LF pairs straddle the 1 MiB chunk boundaries.
        LogText log;
        QByteArray expected;
        // Each piece is 999 bytes, so 3000 of them make 2,997,000 bytes and pass two boundaries.
        const QByteArray piece = QByteArray(997, 'x') + "\r\n";
        for (int i = 0; i < 3000; ++i) {
            log.append(piece);
            expected += piece;
        }
        QCOMPARE(log.size(), expected.size());
        QCOMPARE(log.lineCount(), 3001);
        QCOMPARE(log.text(), expected);
        QCOMPARE(log.longestLine(), 997);
        for (qint64 line : {qint64(0), qint64(1051), qint64(2999)}) {
            QCOMPARE(log.line(line), QByteArray(997, 'x'));
            QCOMPARE(log.lineAt(log.lineStart(line)), line);
            QCOMPARE(log.lineAt(log.lineEnd(line)), line);
        }
        QCOMPARE(log.lineAt(log.size()), 3000);
    }
};

int main(int argc, char **argv)
{
    // qExec returns 0 when all tests pass; joining with |= keeps an earlier failure when a later
    // object passes.
    int status = 0;
    {
        TestEventLog test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestTimestamps test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestLogText test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_eventlog.moc"
