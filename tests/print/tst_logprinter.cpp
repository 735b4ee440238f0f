/*
 * Prints logs to PDF files and reads the files back to check pages, text, margins and colours. A
 * test fills the log of a PrintedLog and calls its print(), which runs a LogPrinter through
 * printPages into a PdfFileTarget; the PrintResult and what PdfCheck finds in the file are then
 * compared with what was logged. Margins are measured on word boxes in points, colours on a
 * rendered page. The file lies in a temporary folder owned by the PrintedLog, so it has to be read
 * while that object exists.
 */
#include "eventlog.h"
#include "logprinter.h"
#include "pdfcheck.h"
#include "printjob.h"
#include "printtarget.h"
#include "testfont.h"

#include <QFont>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A log printed to a PDF file of its own.
struct PrintedLog
{
    PrintResult print(const QFont &font = testFont(), const PrintProgress &progress = {})
    {
        LogPrinter printer(log, font);
        PdfFileTarget target(path, QStringLiteral("log"), pageSize);
        const PrintResult result = printPages(target, printer, progress);
        // The printer is gone once this returns, so the two figures that tests compare against are
        // copied out first.
        rowsPerPage = printer.pagination()->rowsPerPage();
        columns = printer.pagination()->columns();
        return result;
    }

    // Must stay declared before path, whose initialiser calls dir.filePath(): members are
    // initialised in the order of declaration.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("log.pdf"));
    QPageSize pageSize{QPageSize::A4};
    EventLog log;
    qint64 rowsPerPage = 0;
    qint64 columns = 0;
};

QString numbered(int i)
{
    return QStringLiteral("line %1 A8 01 11").arg(i, 5, 10, QLatin1Char('0'));
}

// Pixels of the word's box on a page rendered at `dpi` that satisfy `wanted`.
int pixelsIn(const QImage &page, const QRectF &boxPoints, int dpi, const std::function<bool(QColor)> &wanted)
{
    // Boxes are in points, 72 an inch: at 150 dpi, 36 points become pixel 75. toAlignedRect()
    // rounds outwards, so pixels the box covers only in part are counted too.
    const QRect box =
        QRectF(boxPoints.topLeft() * dpi / 72.0, boxPoints.bottomRight() * dpi / 72.0).toAlignedRect();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += wanted(page.pixelColor(x, y)) ? 1 : 0;
    return count;
}

} // namespace

class TestLogPrinter : public QObject
{
    Q_OBJECT

private slots:
    void emptyLogPrintsOneBlankPage()
    {
        PrintedLog printed;
        const PrintResult result = printed.print();
        QCOMPARE(result.outcome, PrintResult::Printed);
        QCOMPARE(result.pages, 1);
        QCOMPARE(PdfCheck::pageCount(printed.path), 1);
        QVERIFY(PdfCheck::words(printed.path).isEmpty());
    }

    void longLogPrintsEveryLineOnceInOrder()
    {
        PrintedLog printed;
        QStringList expected;
        for (int i = 0; i < 500; ++i) {
            expected.append(numbered(i));
            printed.log.LogPrint(expected.last());
        }
        const PrintResult result = printed.print();
        QCOMPARE(result.outcome, PrintResult::Printed);
        QVERIFY2(result.pages >= 5, qPrintable(QString::number(result.pages)));
        QCOMPARE(PdfCheck::pageCount(printed.path), result.pages);

        const QList<QStringList> pages = PdfCheck::pageLines(printed.path);
        QCOMPARE(pages.size(), result.pages);
        // The last page may be short, so it is left out.
        for (int page = 0; page + 1 < pages.size(); ++page)
            QCOMPARE(pages[page].size(), printed.rowsPerPage);
        QCOMPARE(PdfCheck::allLines(printed.path), expected);
    }

    void marginsOf800TwipsOnEverySide_data()
    {
        QTest::addColumn<QPageSize>("pageSize");
        QTest::newRow("A4") << QPageSize(QPageSize::A4);
        QTest::newRow("Letter") << QPageSize(QPageSize::Letter);
    }

    void marginsOf800TwipsOnEverySide()
    {
        QFETCH(QPageSize, pageSize);
        PrintedLog printed;
        printed.pageSize = pageSize;
        // Words of 9 cells and a blank, so that rows run up to the right margin.
        for (int i = 0; i < 300; ++i)
            printed.log.LogPrint(QByteArray("lllllllll ").repeated(30));
        const PrintResult result = printed.print();
        QVERIFY(result.pages >= 2);

        constexpr qreal margin = 40; // 800 twips in points
        const QSizeF sheet = PdfCheck::pageSize(printed.path);
        QCOMPARE(sheet.toSize(), pageSize.sizePoints());
        const qreal cell = 8.25 * 0.6; // Liberation Mono's advance is 0.6 em
        const auto words = PdfCheck::words(printed.path);
        for (int page = 0; page < result.pages; ++page) {
            QRectF used;
            for (const PdfCheck::Word &word : words) {
                if (word.page == page)
                    used = used.isNull() ? word.box : used.united(word.box);
            }
            // Left and top must meet the margin to within half a point and one point. Right and
            // bottom are limits only, since whole cells and whole rows need not fill the space
            // exactly.
            QVERIFY2(qAbs(used.left() - margin) < 0.5, qPrintable(QString::number(used.left())));
            QVERIFY2(qAbs(used.top() - margin) < 1, qPrintable(QString::number(used.top())));
            QVERIFY(used.right() <= sheet.width() - margin);
            // Eleven cells are 54.45 points: the furthest word of a page has to end within that
            // distance of the margin, which shows that the width is used.
            QVERIFY(used.right() > sheet.width() - margin - 11 * cell);
            QVERIFY(used.bottom() <= sheet.height() - margin);
        }
    }

    void longLineRunsOnOverRows()
    {
        PrintedLog printed;
        QByteArray line;
        // Digits in turn, so that a cell lost or repeated at a row break shows once the rows are
        // joined.
        for (int i = 0; i < 400; ++i)
            line += char('0' + i % 10);
        printed.log.LogPrint(line);
        printed.log.LogPrint("after");
        printed.print();

        const QStringList lines = PdfCheck::allLines(printed.path);
        // Division rounded up, plus one row for "after": at 90 columns (400 + 89) / 90 is 5, which
        // makes 6 lines.
        QCOMPARE(lines.size(), int((line.size() + printed.columns - 1) / printed.columns) + 1);
        QCOMPARE(lines.mid(0, lines.size() - 1).join(QString()), QString::fromLatin1(line));
        QCOMPARE(lines.first().size(), printed.columns);
        QCOMPARE(lines.last(), QStringLiteral("after"));
    }

    void bytesShowAsOnScreen()
    {
        PrintedLog printed;
        // The literal is split because a hex escape takes in the hex digits that follow it:
        // "\x01b" would be one character. The CR ends this call but not the line, which
        // LogPrint("e") goes on with, so it is expected as a dot.
        printed.log.LogPrintCont("a\x01"
                                 "b\tc\xE9\x7F"
                                 "d\r");
        printed.log.LogPrint("e");
        printed.print();
        // Control bytes are middle dots and a tab a blank, one cell each; the CR before the line end is
        // part of it and not shown.
        QCOMPARE(PdfCheck::allLines(printed.path),
                 QStringList{QStringLiteral("a\u00B7b c\u00E9\u00B7d\u00B7e")});
    }

    void coloursOnPaper()
    {
        PrintedLog printed;
        printed.log.LogPrint("BLACK");
        // No line end here, so PLAIN and RED share a row and the colour has to change within it.
        printed.log.LogPrintCont("PLAIN ");
        // Red sits in the lowest byte: 0x0000FF has to come out red and 0xFF0000 blue.
        printed.log.LogPrint("RED", 0x0000FF);
        printed.log.LogPrint("BLUE", 0xFF0000);
        printed.print(testFont(20));

        constexpr int dpi = 150;
        const QImage page = PdfCheck::render(printed.path, 0, dpi);
        QVERIFY(!page.isNull());
        const auto red = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
        const auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
        // Pure red or blue has a lightness of 127, and blends with white are lighter still, so
        // coloured text does not count as dark.
        const auto dark = [](QColor c) { return c.lightness() < 100; };
        QHash<QString, QRectF> boxes;
        for (const PdfCheck::Word &word : PdfCheck::words(printed.path))
            boxes.insert(word.text, word.box);
        QCOMPARE(boxes.size(), 4);

        const struct
        {
            const char *word;
            int red, blue, dark; // 1: some such pixels, 0: none
        } expected[] = {{"BLACK", 0, 0, 1}, {"PLAIN", 0, 0, 1}, {"RED", 1, 0, 0}, {"BLUE", 0, 1, 0}};
        for (const auto &e : expected) {
            const QRectF box = boxes.value(QLatin1String(e.word));
            QVERIFY2(!box.isNull(), e.word);
            QCOMPARE(pixelsIn(page, box, dpi, red) > 0, bool(e.red));
            QCOMPARE(pixelsIn(page, box, dpi, blue) > 0, bool(e.blue));
            QCOMPARE(pixelsIn(page, box, dpi, dark) > 0, bool(e.dark));
        }
    }

    // A font so large that not one line fits the page, nor more than one cell a row: each page still
    // takes the print a row further, and printing ends.
    void lineTooTallForThePageStillEnds()
    {
        PrintedLog printed;
        printed.log.LogPrint("ab");
        printed.log.LogPrint("c");
        const PrintResult result = printed.print(testFont(1000));
        QCOMPARE(result.outcome, PrintResult::Printed);
        QCOMPARE(printed.rowsPerPage, 1);
        QCOMPARE(printed.columns, 1);
        // One cell a row and one row a page: "ab" takes two pages and "c" the third.
        QCOMPARE(result.pages, 3);
        QCOMPARE(PdfCheck::pageCount(printed.path), 3);
    }

    // The session goes on while the pages are drawn; what it logs meanwhile is left for the next print.
    void printsTheLogAsItStoodWhenStarted()
    {
        PrintedLog printed;
        for (int i = 0; i < 200; ++i)
            printed.log.LogPrint(numbered(i));
        // Left without a line end, so that the print stops inside a line and the first " LATE" is
        // logged right behind it.
        printed.log.LogPrintCont("unfinished");
        int pageCount = 0;
        const PrintResult result = printed.print(testFont(), [&printed, &pageCount](int, int count) {
            pageCount = count;
            printed.log.LogPrint(" LATE");
            printed.log.LogPrint("LATE");
            return true;
        });
        QCOMPARE(result.pages, pageCount);
        const QStringList lines = PdfCheck::allLines(printed.path);
        // The 200 numbered lines and the unfinished one; a LATE that got in would lengthen the
        // last line or add more.
        QCOMPARE(lines.size(), 201);
        QCOMPARE(lines.last(), QStringLiteral("unfinished"));
    }
};

QTEST_MAIN(TestLogPrinter)
#include "tst_logprinter.moc"
