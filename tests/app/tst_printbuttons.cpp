/*
 * Clicks the window's two print buttons and reads the resulting PDFs back to check their text,
 * margins, column widths and page counts, along with the file question, cancelling and failure.
 * Output goes to the file given to setPdfFile or, without one, to the scripted answer of the save
 * prompt. A click returns only when the print is over, so a test can read the PDF on the next
 * line, and body() strips the margin notes where contents are compared. The last test runs the
 * program itself as a separate process instead of a window in the test.
 */
#include "devicetable.h"
#include "mainwindow.h"
#include "pdfcheck.h"
#include "qtwarnings.h"
#include "settings.h"
#include "windowrig.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The lines the pages themselves hold, without the notes in the margins (title, time, page number).
QStringList body(const QStringList &lines)
{
    // Anchored at both ends, so only a line that is entirely a note is dropped; a log line that
    // merely contains "page 1 of 2" stays.
    static const QRegularExpression note(QStringLiteral(
        "^(Ponteva (log|device table), printed \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d|page \\d+ of \\d+)$"));
    QStringList kept;
    for (const QString &line : lines) {
        if (!note.match(line).hasMatch())
            kept.append(line);
    }
    return kept;
}

// The window on a system without printers, so that no test reaches a real one.
struct Fixture : WindowRig
{
    Fixture()
    {
        // A default-constructed QPrinterInfo is null, which stands for "no printer".
        window->printRun().setPrinterLookup([] { return QPrinterInfo(); });
    }
    void click(const char *name) const { button(name)->click(); }
    QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }
};

} // namespace

class TestPrintButtons : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() before each test function, and again before each data row.
    void init() { failOnQtWarnings(); }
    void printLogPrintsTheLog()
    {
        Fixture f;
        // With the file set beforehand no save question comes up, which the check of saveQuestions
        // below relies on.
        f.window->printRun().setPdfFile(f.file("log.pdf"));
        f.window->core().log().LogPrint("communication on COM2:");
        f.window->core().log().LogPrintHex(QByteArray::fromHex("A80111"));
        f.click("PrintLog");

        QCOMPARE(body(PdfCheck::allLines(f.file("log.pdf"))),
                 (QStringList{QStringLiteral("communication on COM2:"), QStringLiteral("A8 01 11")}));
        QVERIFY(f.prompts.saveQuestions.isEmpty());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The time that starts each line is part of the log: the paper shows it as the pane does.
    void printedLogCarriesTheTimestamps()
    {
        Fixture f;
        f.window->printRun().setPdfFile(f.file("log.pdf"));
        // A fixed clock makes the expected text exact: 9, 5, 7, 42 prints as 09:05:07.042. Clock
        // and timestamps are both set before anything is logged, since the time belongs to the
        // start of a line.
        f.window->core().log().setClock([] { return QTime(9, 5, 7, 42); });
        f.window->findChild<QAction *>(QStringLiteral("TimestampsMenu"))->trigger();
        // Both calls land on one line, so the time must appear once, before "@MX", and not again
        // before "k".
        f.window->core().log().LogPrintContSer("@MX");
        f.window->core().log().LogPrint("k");
        f.click("PrintLog");
        QCOMPARE(body(PdfCheck::allLines(f.file("log.pdf"))),
                 QStringList{QStringLiteral("09:05:07.042 @MXk")});
    }

    // The widths are the view's as laid out at the moment of printing.
    void printGridTakesTheViewsColumnWidths()
    {
        Fixture f;
        f.window->printRun().setPdfFile(f.file("grid.pdf"));
        DeviceTable &table = f.window->core().table();
        // The row is created here, and setText below addresses it as row 1.
        table.findGridRow(QStringLiteral("0B"), QStringLiteral("12"));
        table.setText(1, DeviceTable::DeviceName, QStringLiteral("LIVINGROOMLAMPNUMBER"));
        auto *grid = f.window->findChild<QTableView *>(QStringLiteral("Griglia1"));

        grid->setColumnWidth(DeviceTable::DeviceName, 30);
        // The widths are in twips, 1440 to the inch: at 96 dpi, 30 pixels are 30 * 1440 / 96 = 450
        // twips.
        QCOMPARE(f.window->gridColumnWidths().value(DeviceTable::DeviceName),
                 30 * 1440.0 / grid->logicalDpiX());
        f.click("Print");
        // The device row is the second line of the page body. value() gives an empty string when
        // the page or line is absent, so the check below fails with a message instead of crashing.
        const QString cut = body(PdfCheck::pageLines(f.file("grid.pdf")).value(0)).value(1);
        QVERIFY2(cut.startsWith(QStringLiteral("0B 12 LIV")) &&
                     !cut.contains(QStringLiteral("LIVINGROOMLAMPNUMBER")),
                 qPrintable(cut));

        // The second print goes to the same file and replaces the narrow one, so the full name can
        // only come from the new width.
        grid->setColumnWidth(DeviceTable::DeviceName, 400);
        f.click("Print");
        QCOMPARE(body(PdfCheck::pageLines(f.file("grid.pdf")).value(0)).value(1),
                 QStringLiteral("0B 12 LIVINGROOMLAMPNUMBER"));
    }

    // Each sheet says what it is, when it was printed and where it goes, in the margins outside the area
    // the log and the table are laid out in (800 twips, 40 points, from the edges).
    void pagesCarryNotesInTheMargins()
    {
        Fixture f;
        const QString pdf = f.file("log.pdf");
        f.window->printRun().setPdfFile(pdf);
        // Enough lines to need a second page, which the page count check below insists on.
        for (int i = 0; i < 150; ++i)
            f.window->core().log().LogPrint(QByteArray("line ") + QByteArray::number(i));
        const QDateTime before = QDateTime::currentDateTime();
        f.click("PrintLog");
        const int pages = PdfCheck::pageCount(pdf);
        QVERIFY(pages >= 2);
        const QList<QStringList> text = PdfCheck::pageLines(pdf);
        for (int page = 0; page < pages; ++page) {
            const QStringList lines = text.value(page);
            const QStringList headers =
                lines.filter(QRegularExpression(QStringLiteral("^Ponteva log, printed ")));
            QCOMPARE(headers.size(), 1);
            // Section 3 to the end drops the words "Ponteva log, printed" and keeps date and time,
            // which have a space between them.
            const QDateTime printed =
                QDateTime::fromString(headers[0].section(u' ', 3), QStringLiteral("yyyy-MM-dd HH:mm"));
            QVERIFY2(printed.isValid(), qPrintable(headers[0]));
            // The header has no seconds, so the parsed time can lie up to a minute before the
            // moment of the click; 120 seconds leave room for that and for a slow print.
            QVERIFY(qAbs(printed.secsTo(before)) < 120);
            QCOMPARE(lines.count(QStringLiteral("page %1 of %2").arg(page + 1).arg(pages)), 1);
        }
        const QSizeF sheet = PdfCheck::pageSize(pdf);
        for (const PdfCheck::Word &word : PdfCheck::words(pdf)) {
            // The logged lines hold only "line" and a number, so these three words can come from
            // nothing but the notes.
            const bool note = word.text == QStringLiteral("Ponteva") ||
                              word.text == QStringLiteral("printed") || word.text == QStringLiteral("page");
            if (!note)
                continue;
            // Positions count in points from the top edge: on a sheet 842 points high a note must
            // end by 40 or start at 802 or below.
            QVERIFY2(word.box.bottom() <= 40 || word.box.top() >= sheet.height() - 40, qPrintable(word.text));
        }
        // Index 149 is the 150th line; it is found there only if the pages together hold each
        // earlier line once.
        QCOMPARE(body(PdfCheck::allLines(pdf)).value(149), QStringLiteral("line 149"));
    }

    void withoutAPrinterAPdfFileIsAskedFor_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pdfName");
        QTest::newRow("Print log") << "PrintLog"
                                   << "ponteva-log.pdf";
        QTest::newRow("Print grid") << "Print"
                                    << "ponteva-device-table.pdf";
    }

    void withoutAPrinterAPdfFileIsAskedFor()
    {
        QFETCH(QString, button);
        QFETCH(QString, pdfName);
        Fixture f;
        // A folder other than the one offered at first, so that the last question can show that
        // the choice was remembered.
        QDir(f.dir.path()).mkdir(QStringLiteral("prints"));
        const QString chosen = f.dir.filePath(QStringLiteral("prints/chosen.pdf"));

        // Cancelled: nothing printed.
        f.click(qPrintable(button));
        // An empty saveAnswer acts as Cancel. Each click asks once, so the count goes 1
        // (cancelled), 2 (chosen), 3 (cancelled again).
        QCOMPARE(f.prompts.saveQuestions.size(), 1);
        const Prompts::FileQuestion asked = f.prompts.saveQuestions.first();
        QVERIFY(asked.title.contains(QStringLiteral("PDF")));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("pdf"));
        QVERIFY(asked.filter.contains(QStringLiteral("*.pdf")));
        QCOMPARE(asked.fileName, pdfName);
        QVERIFY(QFileInfo(asked.folder).isDir());
        QVERIFY(!QFile::exists(chosen));
        QVERIFY(f.prompts.messages.isEmpty());

        // Chosen: printed there, and the folder is offered the next time.
        f.prompts.saveAnswer = chosen;
        f.click(qPrintable(button));
        QCOMPARE(PdfCheck::pageCount(chosen), 1);
        // The log names the file printed to.
        const QByteArray what = button == QStringLiteral("Print") ? "device table" : "log";
        QVERIFY2(f.window->core().log().toBytes().endsWith(what + " printed to " + chosen.toLatin1() +
                                                           ": 1 page\r\n"),
                 f.window->core().log().toBytes().right(200).constData());
        QCOMPARE(f.stored()->folder(Folder::Pdf), QFileInfo(chosen).absolutePath());
        f.prompts.saveAnswer.clear();
        f.click(qPrintable(button));
        QCOMPARE(f.prompts.saveQuestions.size(), 3);
        QCOMPARE(f.prompts.saveQuestions.last().folder, QFileInfo(chosen).absolutePath());
    }

    // A long log: the window's events go on while it prints, a dialog shows the pages done, and its
    // Cancel stops the print with nothing written.
    void longPrintShowsProgressAndCancels()
    {
        Fixture f;
        const QString pdf = f.file("log.pdf");
        f.window->printRun().setPdfFile(pdf);
        for (int i = 0; i < 100000; ++i)
            f.window->core().log().LogPrintHex(QByteArray::fromHex("BC11010B13E1008152"));

        // Stays empty if the dialog never gets to page 2, and the match below then fails.
        QString shown;
        QTimer watch;
        // Runs inside click(), while the print lets events through, so the timer has to be started
        // before the click. The label is read before cancel() because the dialog may be gone
        // afterwards.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *dialog = f.window->findChild<QProgressDialog *>();
            if (!dialog || !dialog->isVisible() || dialog->value() < 2)
                return;
            shown = dialog->labelText();
            dialog->cancel();
        });
        watch.start(20);
        f.click("PrintLog");
        watch.stop();

        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Printing page (\\d+) of (\\d+)$")).match(shown);
        QVERIFY2(match.hasMatch(), qPrintable(shown));
        // Fewer pages done than there are in total shows that the print was stopped midway.
        QVERIFY(match.captured(1).toInt() < match.captured(2).toInt());
        QVERIFY(match.captured(2).toInt() > 1000); // a hundred lines or less a page
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(f.prompts.messages.isEmpty());
        QVERIFY(!f.window->printRun().printing());
    }

    void aFailedPrintIsTold()
    {
        Fixture f;
        // The folder is never created, so the file cannot be opened for writing.
        f.prompts.saveAnswer = f.dir.filePath(QStringLiteral("no such folder/log.pdf"));
        f.click("PrintLog");
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.first().startsWith(QStringLiteral("Printing failed: ")),
                 qPrintable(f.prompts.messages.first()));
    }

    // The program itself, as a demonstration runs it: printing goes to the file named on its command line.
    void commandLineSendsPrintingToAFile()
    {
        QTemporaryDir dir;
        // The temporary Settings object is destroyed at the end of this statement, before the
        // program starts and reads the file. Channel 3 is what makes the printed line say COM3.
        Settings(dir.filePath(QStringLiteral("settings.ini"))).setChannel(3);
        const QString pdf = dir.filePath(QStringLiteral("log.pdf"));
        QProcess ponteva;
        // PONTEVA_PATH has to be defined by the build as a string literal, as QStringLiteral
        // accepts nothing else.
        ponteva.start(QStringLiteral(PONTEVA_PATH),
                      {QStringLiteral("--settings"), dir.filePath(QStringLiteral("settings.ini")),
                       QStringLiteral("--print-to"), pdf, QStringLiteral("--click"),
                       QStringLiteral("PrintLog"), QStringLiteral("--quit-after"), QStringLiteral("2")});
        QVERIFY(ponteva.waitForFinished(60000));
        QCOMPARE(ponteva.exitCode(), 0);
        QCOMPARE(body(PdfCheck::allLines(pdf)), QStringList{QStringLiteral("communication on COM3:")});
    }
};

// The tests need widgets, hence QTEST_MAIN with its application object; the moc file is included
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPrintButtons)
#include "tst_printbuttons.moc"
