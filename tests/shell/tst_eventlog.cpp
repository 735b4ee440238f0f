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

    void hexLineEndsInBlankThenCrLf()
    {
        EventLog log;
        log.LogPrintHex(QByteArray::fromHex("A80111"));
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
        QCOMPARE(spy.count(), 3);
    }

    void coloursStayWithTheirPieces()
    {
        EventLog log;
        log.LogPrintCont("black ");
        log.LogPrintCont("red ", 0x0000FF);
        log.LogPrint("black");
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
        QCOMPARE(inner.size(), size_t(1));
        QCOMPARE(inner[0].colour, 0x0000FFu);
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
    int status = 0;
    {
        TestEventLog test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestLogText test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_eventlog.moc"
