/*
 * Checks the line store on its own: how appended bytes split into lines and how positions map to
 * lines and back, first on short texts, then on a log that spans several chunks. tst_eventlog.cpp
 * holds a test class with the same name and cases, so a changed rule needs both edited.
 */
#include "logtext.h"

#include <QTest>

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
        // text() keeps the line ends that line() leaves out.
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
        // Line lengths are counted without CR LF, hence 997 and not 999.
        QCOMPARE(log.longestLine(), 997);
        for (qint64 line : {qint64(0), qint64(1051), qint64(2999)}) {
            QCOMPARE(log.line(line), QByteArray(997, 'x'));
            QCOMPARE(log.lineAt(log.lineStart(line)), line);
            // A line's end position still maps to that line, not to the next.
            QCOMPARE(log.lineAt(log.lineEnd(line)), line);
        }
        // One past the last byte lies in the empty line opened by the last line feed, number 3000.
        QCOMPARE(log.lineAt(log.size()), 3000);
    }
};

QTEST_GUILESS_MAIN(TestLogText)

#include "tst_logtext.moc"
