#include "devicetable.h"
#include "eventlog.h"
#include "gridprinter.h"
#include "logprinter.h"
#include "pdfcheck.h"
#include "printarea.h"
#include "printjob.h"
#include "printtarget.h"
#include "testfont.h"

#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A PDF page that, like a printer, cannot be printed on along its edges: the painter's origin is the
// corner of the printable area, not of the sheet.
class StripPdfTarget : public PrintTarget
{
public:
    StripPdfTarget(const QString &path, const QMarginsF &strips) : m_file(path), m_strips(strips) {}
    bool open() override
    {
        if (!m_file.open(QIODevice::WriteOnly))
            return false;
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setResolution(600);
        m_writer->setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, m_strips, QPageLayout::Point));
        return true;
    }
    QPagedPaintDevice &device() override { return *m_writer; }
    void discard() override {}
    bool finish() override
    {
        m_file.close();
        return true;
    }

private:
    QFile m_file;
    QMarginsF m_strips;
    std::unique_ptr<QPdfWriter> m_writer;
};

// The box around every word of the first page, in points from the sheet's corner.
QRectF usedArea(const QString &path)
{
    QRectF used;
    for (const PdfCheck::Word &word : PdfCheck::words(path)) {
        if (word.page == 0)
            used = used.isNull() ? word.box : used.united(word.box);
    }
    return used;
}

} // namespace

class TestPrintArea : public QObject
{
    Q_OBJECT

private slots:
    void sheetAroundThePrintableArea()
    {
        QTemporaryDir dir;
        StripPdfTarget target(dir.filePath(QStringLiteral("a.pdf")), QMarginsF(18, 36, 9, 72));
        QVERIFY(target.open());
        const PrintArea area(target.device());
        // 600 dots an inch: 18 points are 150 dots, 36 are 300.
        QCOMPARE(area.sheet().topLeft(), QPointF(-150, -300));
        QCOMPARE(area.sheet().size(), QPageSize(QPageSize::A4).size(QPageSize::Inch) * 600);
        QCOMPARE(area.printable().topLeft(), QPointF(0, 0));
        QCOMPARE(area.printable().width(), qreal(target.device().width()));
        // 800 twips, 40 points, from the sheet's edges: 22 and 4 points into the printable area.
        const QRectF inside = area.sheetRectInside(800);
        QCOMPARE(inside.topLeft(), QPointF(22 * 600 / 72.0, 4 * 600 / 72.0));
        QCOMPARE(area.sheet().right() - inside.right(), 800 * 600 / 1440.0);
        // A strip wider than the margin keeps the text on what can be printed.
        QCOMPARE(area.printable().bottom(), inside.bottom());
    }

    // The log keeps its margins from the sheet's edges whatever the printer cannot reach; the table
    // stands 800 twips from the printable area's corner.
    void logFromTheSheetTableFromThePrintableArea_data()
    {
        QTest::addColumn<QMarginsF>("strips"); // in points
        QTest::newRow("a PDF page") << QMarginsF(0, 0, 0, 0);
        QTest::newRow("a laser printer") << QMarginsF(12, 12, 12, 12);
        QTest::newRow("uneven strips") << QMarginsF(18, 25, 6, 30);
    }

    void logFromTheSheetTableFromThePrintableArea()
    {
        QFETCH(QMarginsF, strips);
        QTemporaryDir dir;
        const QSizeF sheet = QPageSize(QPageSize::A4).size(QPageSize::Point);

        EventLog log;
        for (int i = 0; i < 200; ++i)
            log.LogPrint(QByteArray("word ").repeated(40));
        const QString logPdf = dir.filePath(QStringLiteral("log.pdf"));
        StripPdfTarget logTarget(logPdf, strips);
        LogPrinter logPages(log, testFont());
        QCOMPARE(printPages(logTarget, logPages).outcome, PrintResult::Printed);
        const QRectF logArea = usedArea(logPdf);
        QVERIFY2(qAbs(logArea.left() - 40) < 0.5, qPrintable(QString::number(logArea.left())));
        QVERIFY2(qAbs(logArea.top() - 40) < 1, qPrintable(QString::number(logArea.top())));
        QVERIFY(logArea.right() <= sheet.width() - 40);
        QVERIFY(logArea.bottom() <= sheet.height() - 40);

        DeviceTable table;
        table.setCols(2);
        table.setRows(1);
        table.setText(0, 0, QStringLiteral("Line"));
        const QString gridPdf = dir.filePath(QStringLiteral("grid.pdf"));
        StripPdfTarget gridTarget(gridPdf, strips);
        GridPrinter gridPages(table, {600, 600}, testFont());
        QCOMPARE(printPages(gridTarget, gridPages).outcome, PrintResult::Printed);
        const QRectF gridArea = usedArea(gridPdf);
        QVERIFY2(qAbs(gridArea.left() - (strips.left() + 43)) < 0.5,
                 qPrintable(QString::number(gridArea.left())));
    }
};

QTEST_MAIN(TestPrintArea)
#include "tst_printarea.moc"
