/*
 * Checks the log as a byte store that also reports each write. The print calls append text, hex or
 * console bytes, and the tests compare the stored bytes, the line count, the signals and the
 * colour runs. A line stays open until a call ends it with CR LF, so the order of the calls
 * decides what shares a line.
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

    // Each byte gives two digits and a blank, the last one included. An empty array still ends a
    // line, so it adds a bare CR LF.
    void hexLineEndsInBlankThenCrLf()
    {
        EventLog log;
        log.LogPrintHex(QByteArray::fromHex("A80111"));
        QCOMPARE(log.toBytes(), QByteArray("A8 01 11 \r\n"));
        log.LogPrintHex(QByteArray());
        QCOMPARE(log.toBytes(), QByteArray("A8 01 11 \r\n\r\n"));
    }

    // Zero, CR and LF are among the 256 values and must pass unchanged. Text from a QString is
    // stored with one byte per character: U+00E9 becomes E9, so "caf\xe9" and CR LF make the six
    // bytes compared.
    void everyByteValueIsKept()
    {
        EventLog log;
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(static_cast<char>(i));
        log.LogPrintContSer(all);
        QCOMPARE(log.toBytes(), all);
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
        // One signal for each call: LogPrint() adds its text and the line end but signals once.
        QCOMPARE(spy.count(), 3);
    }

    // What listens to the log can tell a frame's line and the console's bytes from the tool's text.
    void eachWriteSaysWhatItWas()
    {
        EventLog log;
        QList<EventLog::Write> kinds;
        // The slot reads lastWrite() during the signal, so the log has to set the kind before it
        // emits.
        connect(&log, &EventLog::appended, this, [&] { kinds.append(log.lastWrite()); });
        log.LogPrintContSer("@MA");
        log.LogPrintConsole("> ");
        log.LogPrintHex(QByteArray("\xBC\x11"));
        log.LogPrint("END");
        // An empty console write gives no signal and leaves lastWrite() as it was, hence four
        // kinds for five calls.
        log.LogPrintConsole("");
        using W = EventLog::Write;
        QCOMPARE(kinds, (QList<W>{W::Text, W::Console, W::Hex, W::Text}));
        QCOMPARE(log.lastWrite(), W::Text);
    }

    void coloursStayWithTheirPieces()
    {
        EventLog log;
        log.LogPrintCont("black ");
        log.LogPrintCont("red ", 0x0000FF);
        log.LogPrint("black");
        const auto runs = log.colourRuns(0, log.text().size());
        // "black " fills positions 0 to 5 and "red " 6 to 9, so the runs start at 0, 6 and 10.
        // Text printed without a colour has colour 0.
        QCOMPARE(runs.size(), size_t(3));
        QCOMPARE(runs[0].start, 0);
        QCOMPARE(runs[0].colour, 0u);
        QCOMPARE(runs[1].start, 6);
        QCOMPARE(runs[1].colour, 0x0000FFu);
        QCOMPARE(runs[2].start, 10);
        QCOMPARE(runs[2].colour, 0u);
        // A range inside the red piece starts with the run in force there.
        const auto inner = log.colourRuns(7, 9);
        QCOMPARE(inner.size(), size_t(1));
        QCOMPARE(inner[0].colour, 0x0000FFu);
    }
};

QTEST_GUILESS_MAIN(TestEventLog)

#include "tst_eventlog.moc"
