/*
 * Checks the printed device table at two levels: the layout arithmetic and text clipping by direct
 * calls, and whole prints by writing a PDF and reading back its words and rendered pixels.
 * PrintedGrid holds the table and column widths; its print() writes the file and keeps the
 * printer's geometry, rows per page and shrink. The tests work out from these where frames and
 * rules must lie, so print() has to come before any look at the pages or the geometry. Layout
 * lengths are in twips, and pixels() turns them into positions on the rendered page.
 */
#include "devicetable.h"
#include "gridprinter.h"
#include "pdfcheck.h"
#include "printjob.h"
#include "printtarget.h"
#include "tablefixture.h"
#include "testfont.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int renderDpi = 144; // ten twips a pixel

// A device table laid out as at start-up, printed to a PDF file of its own with the given column widths.
struct PrintedGrid
{
    PrintedGrid() { layOut(table); }

    // Copies the layout results out of the printer, which lives only for this call, so that tests
    // can compare them with the finished file.
    PrintResult print()
    {
        GridPrinter printer(table, widths, testFont());
        PdfFileTarget target(path, QStringLiteral("grid"), QPageSize(QPageSize::A4));
        const PrintResult result = printPages(target, printer, {});
        geometry = printer.geometry();
        rowsPerPage = printer.deviceRowsPerPage();
        shrink = printer.shrink();
        return result;
    }
    // Appends below the rows already there. Row 0 holds the titles, so the first row added to a
    // fresh grid is row 1.
    void addRow(const QString &line, const QString &adrs)
    {
        table.setRows(table.rows() + 1);
        table.setText(table.rows() - 1, DeviceTable::Line, line);
        table.setText(table.rows() - 1, DeviceTable::Adrs, adrs);
    }
    // The words of a page joined by blanks, line by line.
    QStringList lines(int page) const { return PdfCheck::pageLines(path).value(page); }

    DeviceTable table;
    // A cell is 8.25 * 0.6 = 4.95 points, or 99 twips, wide, so 600 twips hold six characters and
    // 550 hold five.
    QList<qreal> widths = QList<qreal>(DeviceTable::ColumnCount, 600); // six cells of the font each
    // Must stay declared before path, whose initializer asks it for the file name. The folder and
    // the PDF in it are removed with the object.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("grid.pdf"));
    // In twips before any shrinking; a position on the sheet is the geometry's value times shrink.
    GridGeometry geometry;
    int rowsPerPage = 0;
    qreal shrink = 0;
};

// Looks at the 3 by 3 pixels around the point, so a line that rounding or smoothing moved by one
// pixel is still found. Points outside the image count as light.
bool darkNear(const QImage &image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x + dx, y + dy) && image.pixelColor(x + dx, y + dy).lightness() < 128)
                return true;
    return false;
}

// Whether a rule runs along x = `x` pixels from y0 to y1, or along y from x0 to x1: dark at every tenth.
bool verticalRule(const QImage &image, int x, int y0, int y1)
{
    // Starts and stops two pixels inside the ends, where other rules meet this one. The step is at
    // least 1, so the loop advances on short spans too: from 80 to 112 it is 3, giving samples at
    // 82, 85 and so on up to 109.
    for (int y = y0 + 2; y <= y1 - 2; y += qMax(1, (y1 - y0) / 10))
        if (!darkNear(image, x, y))
            return false;
    return true;
}
bool horizontalRule(const QImage &image, int y, int x0, int x1)
{
    for (int x = x0 + 2; x <= x1 - 2; x += qMax(1, (x1 - x0) / 10))
        if (!darkNear(image, x, y))
            return false;
    return true;
}
// There are 1440 twips to the inch, so 800 twips become 800 * 144 / 1440 = 80 pixels.
int pixels(qreal twips)
{
    return qRound(twips * renderDpi / 1440.0);
}

} // namespace

class TestGridPrinter : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<qreal>("rightEdge");
        QTest::addColumn<QList<qreal>>("textLefts");
        QTest::addColumn<QList<qreal>>("columnRules");

        // The text starts 60 right of the frame's left edge at 800, and each column adds its width
        // plus 120: 860 + 500 + 120 = 1480. With a single column there is nothing to separate, so
        // no column rules.
        QTest::newRow("one column") << QList<qreal>{500} << 800.0 + 60 + 620 << QList<qreal>{860}
                                    << QList<qreal>{};
        // A column of width 0 takes two gaps.
        QTest::newRow("a column of width 0") << QList<qreal>{100, 0, 300} << 800.0 + 60 + 220 + 120 + 420
                                             << QList<qreal>{860, 1080, 1200} << QList<qreal>{1020, 1140};
    }

    void geometry()
    {
        QFETCH(QList<qreal>, widths);
        QFETCH(qreal, rightEdge);
        QFETCH(QList<qreal>, textLefts);
        QFETCH(QList<qreal>, columnRules);

        GridGeometry g;
        g.widths = widths;
        g.lineHeight = 200;
        QCOMPARE(g.rightEdge(), rightEdge);
        for (int col = 0; col < widths.size(); ++col)
            QCOMPARE(g.textLeft(col), textLefts[col]);
        QCOMPARE(g.columnRules(), columnRules);
        // A row is the line height with 60 above and 60 below, 200 + 120 = 320, so the text of row
        // 2 starts at 800 + 640 + 60 = 1500.
        QCOMPARE(g.rowHeight(), 320.0);
        QCOMPARE(g.rowTop(0), 800.0);
        QCOMPARE(g.textTop(2), 800.0 + 2 * 320 + 60);
    }

    void clipToWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("cells"); // the width, in cells of the fixed font
        QTest::addColumn<QString>("shown");

        // A text exactly as wide as its column counts as fitting and keeps its last character.
        QTest::newRow("fits") << "ABCDEF" << 6.0 << "ABCDEF";
        QTest::newRow("cut from the end") << "ABCDEF" << 5.5 << "ABCDE";
        QTest::newRow("blanks count") << "  COM" << 3.2 << "  C";
        QTest::newRow("width 0") << "ABC" << 0.0 << "";
        QTest::newRow("empty text") << "" << 0.0 << "";
        QTest::newRow("a long text from a file") << QString(100000, u'x') << 3.0 << "xxx";
        // The emoji takes two QChars. It does not fit in the 0.1 cell left after "ab", and the cut
        // must drop both halves together.
        QTest::newRow("a surrogate pair is not split") << QStringLiteral("ab\U0001F600c") << 2.1 << "ab";
    }

    void clipToWidth()
    {
        QFETCH(QString, text);
        QFETCH(qreal, cells);
        QFETCH(QString, shown);
        const QFontMetricsF metrics(testFont());
        // The width is built from the advance of "0" in the same metrics, so the expected cuts
        // hold whatever unit or size those metrics use.
        QCOMPARE(ClipToWidth(metrics, text, cells * metrics.horizontalAdvance(QLatin1Char('0'))), shown);
    }

    // The title row alone: one framed row with its column rules, from 800 twips right of and below the
    // printable area's corner (the sheet's, on a PDF page).
    void titleRowAlone()
    {
        PrintedGrid grid;
        const PrintResult result = grid.print();
        QCOMPARE(result.outcome, PrintResult::Printed);
        QCOMPARE(PdfCheck::pageCount(grid.path), 1);
        // Titles are cut like any cell: at six characters "Device name" becomes "Device" and "last
        // cmd" becomes "last c".
        QCOMPARE(grid.lines(0),
                 QStringList{QStringLiteral("Line Adrs Sub Tipo Device last c Status CLK COM MANDS maxP")});

        const auto words = PdfCheck::words(grid.path);
        QVERIFY(!words.isEmpty());
        QCOMPARE(words.first().text, QStringLiteral("Line"));
        // 860 twips are 43 points, at 20 twips to the point; half a point is allowed for the space
        // before the glyph.
        QVERIFY(qAbs(words.first().box.left() - (800 + 60) / 20.0) < 0.5); // in points

        const GridGeometry &g = grid.geometry;
        const QImage page = PdfCheck::render(grid.path, 0, renderDpi);
        const int left = pixels(800);
        const int top = pixels(800);
        const int right = pixels(g.rightEdge());
        const int bottom = pixels(g.rowTop(1));
        QVERIFY(verticalRule(page, left, top, bottom));
        QVERIFY(verticalRule(page, right, top, bottom));
        QVERIFY(horizontalRule(page, top, left, right));
        QVERIFY(horizontalRule(page, bottom, left, right));
        for (qreal x : g.columnRules())
            QVERIFY2(verticalRule(page, pixels(x), top, bottom), qPrintable(QString::number(x)));
        // Nothing drawn below the frame.
        QVERIFY(!horizontalRule(page, bottom + pixels(g.rowHeight()), left, right));
        // The left edge of the frame must end with the title row, not run on down the page.
        QVERIFY(!darkNear(page, left, bottom + 10));
    }

    void cellTextsAreCutToTheirColumn()
    {
        PrintedGrid grid;
        grid.widths[DeviceTable::DeviceName] = 550; // five cells and a half
        grid.widths[DeviceTable::Sub] = 0;
        grid.addRow(QStringLiteral("0B"), QStringLiteral("12"));
        grid.table.setText(1, DeviceTable::DeviceName, QStringLiteral("KITCHENLIGHT"));
        grid.table.setText(1, DeviceTable::MaxP, QStringLiteral("123456"));
        grid.table.setText(1, DeviceTable::Sub, QStringLiteral("01"));
        grid.print();

        // A column of width 0 shows neither its title nor its text, so "Sub" and "01" are both
        // missing. "123456" fills its six cells and stays whole.
        QCOMPARE(grid.lines(0),
                 (QStringList{QStringLiteral("Line Adrs Tipo Devic last c Status CLK COM MANDS maxP"),
                              QStringLiteral("0B 12 KITCH 123456")}));
    }

    void tallTableRunsOnWithTheTitlesOnEveryPage()
    {
        PrintedGrid grid;
        QStringList keys;
        for (int i = 0; i < 300; ++i) {
            // The row number as four hex digits split in two: 299 becomes "01 2B". Each key is
            // different and they rise, so a row lost, repeated or misplaced at a page break shows
            // up in the comparison with keys.
            keys.append(QStringLiteral("%1 %2")
                            .arg(i / 256, 2, 16, QLatin1Char('0'))
                            .arg(i % 256, 2, 16, QLatin1Char('0'))
                            .toUpper());
            grid.addRow(keys.last().left(2), keys.last().mid(3));
        }
        const PrintResult result = grid.print();
        // Also guards the division below, as rowsPerPage starts at 0.
        QVERIFY(grid.rowsPerPage > 10);
        // Rounds up, counting device rows only: at 40 a page, 300 rows would need 339 / 40 = 8
        // pages.
        QCOMPARE(result.pages, (300 + grid.rowsPerPage - 1) / grid.rowsPerPage);
        QVERIFY(result.pages >= 3);

        const QList<QStringList> pages = PdfCheck::pageLines(grid.path);
        QCOMPARE(pages.size(), result.pages);
        QStringList printed;
        for (const QStringList &lines : pages) {
            QCOMPARE(lines.value(0),
                     QStringLiteral("Line Adrs Sub Tipo Device last c Status CLK COM MANDS maxP"));
            printed += lines.mid(1);
        }
        QCOMPARE(printed, keys);

        // Every page is framed on its own, down to its last row; the last page is shorter.
        const GridGeometry &g = grid.geometry;
        for (int page : {0, result.pages - 1}) {
            // The leading 1 is the repeated title row. At 40 a page, the last of 8 pages would
            // have 1 + 300 - 7 * 40 = 21 rows.
            const int rows = 1 + (page + 1 < result.pages ? grid.rowsPerPage : 300 - page * grid.rowsPerPage);
            const QImage image = PdfCheck::render(grid.path, page, renderDpi);
            const int bottom = pixels(g.rowTop(rows));
            QVERIFY(horizontalRule(image, pixels(800), pixels(800), pixels(g.rightEdge())));
            QVERIFY(horizontalRule(image, bottom, pixels(800), pixels(g.rightEdge())));
            QVERIFY(verticalRule(image, pixels(800), pixels(800), bottom));
            QVERIFY(!darkNear(image, pixels(800), bottom + 10));
            // Within the sheet, with room to spare below.
            QVERIFY(bottom < image.height() - pixels(800) + 2);
        }
    }

    // Wider than the sheet: drawn smaller, so that every column is on paper.
    void wideTableIsDrawnSmaller()
    {
        PrintedGrid grid;
        // Each column takes 1500 + 120 twips, so the eleven titled ones need at least 17820, while
        // A4 is about 11906 wide.
        grid.widths = QList<qreal>(DeviceTable::ColumnCount, 1500);
        grid.print();
        QVERIFY(grid.shrink < 1);
        // The titles are whole here: texts are cut to the widths before shrinking, and 1500 twips
        // hold fifteen characters.
        QCOMPARE(grid.lines(0), QStringList{QStringLiteral(
                                    "Line Adrs Sub Tipo Device name last cmd Status CLK COM MANDS maxP")});
        const QSizeF sheet = PdfCheck::pageSize(grid.path);
        for (const PdfCheck::Word &word : PdfCheck::words(grid.path))
            QVERIFY(word.box.right() < sheet.width());
        const QImage page = PdfCheck::render(grid.path, 0, renderDpi);
        // Shrinking applies to the whole drawing, including the 800 twips before the frame, so
        // each coordinate is scaled before it becomes pixels.
        const int right = pixels(grid.geometry.rightEdge() * grid.shrink);
        QVERIFY(right < page.width());
        QVERIFY(verticalRule(page, right, pixels(800 * grid.shrink),
                             pixels(grid.geometry.rowTop(1) * grid.shrink)));
    }
};

// Unlike a guiless main, this one creates a GUI application, which fonts and their metrics need.
QTEST_MAIN(TestGridPrinter)
#include "tst_gridprinter.moc"
