#include "displaylines.h"
#include "eventlog.h"
#include "logtext.h"

#include <QTest>

namespace {

QList<QByteArray> shownLines(const LogText &text, const DisplayLines &lines)
{
    QList<QByteArray> shown;
    for (qint64 line = 0; line < lines.count(); ++line)
        shown.append(text.mid(lines.start(line), lines.end(line) - lines.start(line)));
    return shown;
}

} // namespace

// The log's lines as the view shows them: LF ends a line, and so does a CR followed by anything else.
class TestDisplayLines : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces"); // appended one after the other
        QTest::addColumn<QList<QByteArray>>("lines");

        using L = QList<QByteArray>;
        QTest::newRow("empty log") << L{} << L{""};
        QTest::newRow("CR LF lines") << L{"ab\r\ncd"} << L{"ab", "cd"};
        QTest::newRow("a bare CR ends a line") << L{"ab\rcd\r\n"} << L{"ab", "cd", ""};
        QTest::newRow("console lines") << L{"a\rb\r\nc\rd\re"} << L{"a", "b", "c", "d", "e"};
        QTest::newRow("empty CR LF lines") << L{"ab\r\n\r\n"} << L{"ab", "", ""};
        // Several CRs in a row end one line, as on a terminal; the CRs before the last stay in the line.
        QTest::newRow("CR CR LF") << L{"ab\r\r\n"} << L{"ab\r", ""};
        QTest::newRow("CR CR text") << L{"ab\r\rcd"} << L{"ab\r", "cd"};
        QTest::newRow("CR first") << L{"\rab"} << L{"", "ab"};
        // A CR at the end of what has come waits for the next byte.
        QTest::newRow("CR at the end") << L{"ab\r"} << L{"ab\r"};
        QTest::newRow("CR, then text") << L{"ab\r", "cd"} << L{"ab", "cd"};
        QTest::newRow("CR, then LF") << L{"ab\r", "\ncd"} << L{"ab", "cd"};
        QTest::newRow("CR, then CR") << L{"ab\r", "\r", "cd"} << L{"ab\r", "cd"};
        QTest::newRow("byte by byte") << L{"a", "\r", "b", "\r", "\n", "c"} << L{"a", "b", "c"};
    }
    void lines()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, lines);
        LogText text;
        DisplayLines display(text);
        for (const QByteArray &piece : pieces) {
            text.append(piece);
            display.update();
        }
        QCOMPARE(shownLines(text, display), lines);
        // Every byte position belongs to the line whose range holds it.
        for (qint64 pos = 0; pos <= text.size(); ++pos) {
            const qint64 line = display.lineAt(pos);
            QVERIFY2(display.start(line) <= pos && pos <= display.end(line) + 2,
                     qPrintable(QString::number(pos)));
        }
        for (qint64 line = 0; line < display.count(); ++line)
            QCOMPARE(display.lineAt(display.start(line)), line);
    }

    // The console's last line, still open when the tool writes a line of its own, is ended on screen
    // before it; the log keeps the bytes as written.
    void consoleLineEndsBeforeTheNextLogLine_data()
    {
        // Each write: "c:" the console's text, "p:" a log line, "t:" text that continues the line.
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<QByteArray>>("lines");
        using L = QList<QByteArray>;
        QTest::newRow("prompt, then a line")
            << L{"c:ver> ", "p:UDP CHANNEL CLOSED"} << L{"ver> ", "UDP CHANNEL CLOSED", ""};
        QTest::newRow("lines, prompt, line") << L{"c:a\r\nb> ", "p:X"} << L{"a", "b> ", "X", ""};
        QTest::newRow("console line ended") << L{"c:ok\r\n", "p:X"} << L{"ok", "X", ""};
        QTest::newRow("bare CR") << L{"c:p\r", "p:X"} << L{"p", "X", ""};
        QTest::newRow("console in pieces") << L{"c:ab", "c:cd", "p:X", "c:e"} << L{"abcd", "X", "e"};
        QTest::newRow("CR first in the next line") << L{"c:ab", "p:\rX"} << L{"ab", "", "X", ""};
        // Progress marks are the tool's own text: the line they leave open is continued.
        QTest::newRow("not the console") << L{"t:kkk", "p:End..."} << L{"kkkEnd...", ""};
    }
    void consoleLineEndsBeforeTheNextLogLine()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<QByteArray>, lines);
        EventLog log;
        DisplayLines display(log.text());
        QByteArray written;
        for (const QByteArray &write : writes) {
            const QByteArray text = write.mid(2);
            if (write.startsWith("c:"))
                log.LogPrintConsole(text);
            else if (write.startsWith("p:"))
                log.LogPrint(text);
            else
                log.LogPrintCont(text);
            written += text + (write.startsWith("p:") ? "\r\n" : "");
            display.update(log.consoleBreaks());
        }
        QCOMPARE(log.toBytes(), written);
        QCOMPARE(shownLines(log.text(), display), lines);
        for (qint64 line = 0; line < display.count(); ++line)
            QCOMPARE(display.lineAt(display.start(line)), line);
    }

    // Long logs with CRs spread over them: the lines follow the log's own where it has no bare CR.
    void manyLines()
    {
        LogText text;
        DisplayLines display(text);
        for (int i = 0; i < 1000; ++i) {
            text.append(i % 10 == 0 ? QByteArray("x\ry\r\n") : QByteArray("line\r\n"));
            display.update();
        }
        QCOMPARE(display.count(), text.lineCount() + 100);
        // Line 0 is "x", 1 "y", 2 to 10 "line", 11 "x" ...
        for (qint64 line : {0, 1, 2, 10, 11, 12, 1098, 1099}) {
            const QByteArray shown = text.mid(display.start(line), display.end(line) - display.start(line));
            const qint64 inBlock = line % 11;
            const QByteArray wanted = inBlock == 0 ? "x" : inBlock == 1 ? "y" : "line";
            QCOMPARE(shown, wanted);
        }
        QCOMPARE(display.end(display.count() - 1), text.size());
    }
};

QTEST_GUILESS_MAIN(TestDisplayLines)

#include "tst_displaylines.moc"
