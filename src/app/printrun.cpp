/*
 * Runs one print from the choice of target to the report of its outcome. print() lets
 * chooseTarget() pick the target and note its readable name in m_destination, then hands
 * printPages() the target, the pages wrapped in MarginNotes, and a callback that drives the
 * progress dialog. That callback turns the event loop between pages, so other code of the window
 * runs during a print, and m_printing keeps a second one from starting.
 */
#include "printrun.h"

#include "marginnotes.h"
#include "printtarget.h"
#include "prompts.h"
#include "savefileprompt.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProgressDialog>
#include <QScopedValueRollback>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A short print is over before a dialog would be worth showing.
constexpr std::chrono::milliseconds progressDelay = 400ms;

// "Ponteva log" is proposed as ponteva-log.pdf.
QString pdfFileName(const QString &title)
{
    return title.toLower().replace(u' ', u'-') + QStringLiteral(".pdf");
}

} // namespace

PrintRun::PrintRun(Settings &settings, Prompts &prompts) : m_settings(settings), m_prompts(prompts) {}

std::unique_ptr<PrintTarget> PrintRun::chooseTarget(QWidget *parent, const QString &title)
{
    if (!m_pdfFile.isEmpty()) {
        m_destination = QDir::toNativeSeparators(m_pdfFile);
        return std::make_unique<PdfFileTarget>(m_pdfFile, title);
    }
    const QPrinterInfo printer = m_printerLookup();
    if (!printer.isNull()) {
        m_destination = QStringLiteral("the printer ") + printer.printerName();
        return std::make_unique<PrinterTarget>(printer, title);
    }

    // Reached only with neither a PDF file set nor a default printer. On cancel the null target
    // makes print() return its preset Cancelled result, with no message.
    const QString path = askSaveFile(parent, m_settings, m_prompts, Folder::Pdf,
                                     {QStringLiteral("Print to PDF file"),
                                      {},
                                      QStringLiteral("pdf"),
                                      QStringLiteral("PDF files (*.pdf)"),
                                      pdfFileName(title)});
    if (path.isEmpty())
        return nullptr;
    m_destination = QDir::toNativeSeparators(path);
    return std::make_unique<PdfFileTarget>(path, title);
}

PrintResult PrintRun::print(QWidget *parent, const QString &title, PageSource &pages)
{
    PrintResult result;
    result.outcome = PrintResult::Cancelled;
    if (m_printing)
        return result;
    // Set before the target is chosen, because the file dialog may also let events through; the
    // rollback clears it on every way out.
    const QScopedValueRollback<bool> busy(m_printing, true);
    const std::unique_ptr<PrintTarget> target = chooseTarget(parent, title);
    if (!target)
        return result;

    // The range stays 0 to 0 until the first progress call brings the page count.
    QProgressDialog dialog(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(int(progressDelay.count()));
    // Otherwise reaching the maximum on the last page would reset the dialog while printPages() is
    // still at work.
    dialog.setAutoReset(false);
    dialog.setValue(0);
    const auto progress = [&dialog](int done, int count) {
        dialog.setMaximum(count);
        dialog.setLabelText(QStringLiteral("Printing page %1 of %2").arg(done).arg(count));
        dialog.setValue(done);
        // The session goes on while the pages are drawn; the operator's clicks wait for the dialog,
        // which blocks the window once it shows.
        QCoreApplication::processEvents(dialog.isVisible() ? QEventLoop::AllEvents
                                                           : QEventLoop::ExcludeUserInputEvents);
        return !dialog.wasCanceled();
    };
    MarginNotes noted(pages, title, QDateTime::currentDateTime());
    result = printPages(*target, noted, progress);
    // Filled in only now, since the assignment above replaces the whole result.
    result.destination = m_destination;
    dialog.close();
    if (result.outcome == PrintResult::Failed)
        m_prompts.message(parent, QStringLiteral("Printing failed: ") + result.error);
    return result;
}
