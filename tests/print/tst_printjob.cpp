/*
 * Checks what printPages reports and what it leaves on disk when a print succeeds, is stopped or
 * cannot start. NumberedPages supplies a given number of pages, each showing only its number, and
 * a PdfFileTarget takes them to a file in a temporary folder. After a page is drawn the progress
 * callback is told the pages done and the total, and its return value says whether to go on. The
 * outcome, the page count and the file are then compared.
 */
#include "pagesource.h"
#include "pdfcheck.h"
#include "printjob.h"
#include "printtarget.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Pages that say their number.
class NumberedPages : public PageSource
{
public:
    explicit NumberedPages(int count) : m_count(count) {}
    // Counted so that a test can tell the pages are laid out once per print, not once per page.
    void layOut(QPainter &) override { ++layOuts; }
    int pageCount() const override { return m_count; }
    void drawPage(QPainter &painter, int page) override
    {
        painter.drawText(QPointF(1000, 1000), QStringLiteral("page%1").arg(page + 1));
    }

    int layOuts = 0;

private:
    int m_count;
};

QByteArray contents(const QString &path)
{
    // The marker keeps a missing file apart from an empty one; a file that cannot be opened gives
    // it too.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT

private slots:
    void everyPageIsToldAndSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        PdfFileTarget target(path, QStringLiteral("Ponteva log"));
        NumberedPages pages(4);
        QList<QPair<int, int>> told;
        const PrintResult result = printPages(target, pages, [&told](int done, int count) {
            told.append({done, count});
            return true;
        });
        QCOMPARE(result.outcome, PrintResult::Printed);
        QCOMPARE(result.pages, 4);
        QCOMPARE(pages.layOuts, 1);
        QCOMPARE(told, (QList<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
        QCOMPARE(PdfCheck::pageCount(path), 4);
        QCOMPARE(PdfCheck::allLines(path), (QStringList{QStringLiteral("page1"), QStringLiteral("page2"),
                                                        QStringLiteral("page3"), QStringLiteral("page4")}));
    }

    void cancelLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("a file of that name") << true;
        QTest::newRow("no file yet") << false;
    }

    void cancelLeavesTheFileAsItWas()
    {
        QFETCH(bool, existed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        if (existed) {
            // Closed by its destructor at the end of this block, so the old bytes are written out
            // before the print starts.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the previous print");
        }
        PdfFileTarget target(path, QStringLiteral("log"));
        NumberedPages pages(5);
        // True after page 1, false after page 2: the print stops with two of the five pages done,
        // and the result counts both.
        const PrintResult result = printPages(target, pages, [](int done, int) { return done < 2; });
        QCOMPARE(result.outcome, PrintResult::Cancelled);
        QCOMPARE(result.pages, 2);
        QCOMPARE(contents(path), existed ? QByteArray("the previous print") : QByteArray("<missing>"));
        // Hidden files are listed as well, so a temporary file left beside the target would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existed ? 1 : 0);
    }

    // A stop asked for once the last page is drawn comes too late to stop anything: the document is whole.
    void stopAfterTheLastPageStillPrints()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        PdfFileTarget target(path, QStringLiteral("log"));
        NumberedPages pages(2);
        // True after page 1; after page 2, 2 < 2 is false, so the stop comes with the last page.
        const PrintResult result =
            printPages(target, pages, [](int done, int count) { return done < count; });
        QCOMPARE(result.outcome, PrintResult::Printed);
        QCOMPARE(result.pages, 2);
        QCOMPARE(PdfCheck::pageCount(path), 2);
    }

    void unwritableFileFails()
    {
        QTemporaryDir dir;
        // The folder in this path is not created, so the target has nowhere to write.
        const QString path = dir.filePath(QStringLiteral("no such folder/out.pdf"));
        PdfFileTarget target(path, QStringLiteral("log"));
        NumberedPages pages(3);
        int told = 0;
        // Always true, since told is raised before the comparison: the callback counts its calls
        // and never cancels.
        const PrintResult result = printPages(target, pages, [&told](int, int) { return ++told > 0; });
        QCOMPARE(result.outcome, PrintResult::Failed);
        QCOMPARE(result.pages, 0);
        QCOMPARE(told, 0);
        QVERIFY2(result.error.contains(path), qPrintable(result.error));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
