/*
 * Runs a whole print job: opens the target, starts the painter, lays the source out, draws its
 * pages and closes the target. The result starts as failed and is settled only at the end, from
 * the error text and the stop flag.
 */
#include "printjob.h"

#include "pagesource.h"
#include "printtarget.h"

#include <QPagedPaintDevice>
#include <QPainter>

PrintResult printPages(PrintTarget &target, PageSource &source, const PrintProgress &progress)
{
    PrintResult result;
    if (!target.open()) {
        result.error = target.errorString();
        return result;
    }
    QPainter painter;
    if (!painter.begin(&target.device())) {
        result.error = QStringLiteral("The print job could not be started");
        return result;
    }
    source.layOut(painter);
    const int count = source.pageCount();
    bool stopped = false;
    for (int page = 0; page < count; ++page) {
        // Starting the painter already provides the first page, so only later ones are asked for.
        if (page > 0 && !target.device().newPage()) {
            result.error = QStringLiteral("Page %1 could not be started").arg(page + 1);
            break;
        }
        source.drawPage(painter, page);
        result.pages = page + 1;
        // A refusal after the last page is ignored, as the document is complete by then.
        if (progress && !progress(result.pages, count) && result.pages < count) {
            stopped = true;
            break;
        }
    }
    const bool failed = !result.error.isEmpty();
    // The order matters: discard() needs the painter still active, and finish() needs it ended,
    // since ending it completes the document.
    if (stopped || failed)
        target.discard();
    painter.end();
    // An error met while drawing is kept; one from finish() counts only if there was none before.
    if (!target.finish() && !failed)
        result.error = target.errorString();
    if (!result.error.isEmpty())
        result.outcome = PrintResult::Failed;
    else
        result.outcome = stopped ? PrintResult::Cancelled : PrintResult::Printed;
    return result;
}
