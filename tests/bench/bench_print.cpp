// Prints a long log to a PDF file, as "Print log" does, and reports the pages per second and what the
// file and the process's memory grew by; then the same for a large device table.
//
//   bench_print [--lines N] [--rows N]
//     --lines N  log lines (default 100,000)
//     --rows N   device table rows (default 10,000)

#include "devicetable.h"
#include "eventlog.h"
#include "gridprinter.h"
#include "logprinter.h"
#include "printjob.h"
#include "printtarget.h"
#include "residentmemory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QFont fixedFont()
{
    // Qt substitutes another family where this one is not installed, which can change the page
    // count, so compare figures only between machines with the same fonts.
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPointSizeF(8.25);
    return font;
}

// Ends the line its caller began with the log's or table's size. Memory is read here, while the
// caller's printer and target still exist, so the growth includes whatever they hold.
void report(const char *what, const QString &path, const PrintResult &result, qint64 nanos, qint64 rssBefore)
{
    const double seconds = double(nanos) / 1e9;
    std::printf("%s: %d pages in %.2f s = %.0f pages/s; PDF %.1f MB; resident memory +%.1f MB\n", what,
                result.pages, seconds, double(result.pages) / seconds, double(QFileInfo(path).size()) / 1e6,
                double(residentBytes() - rssBefore) / 1e6);
    if (result.outcome != PrintResult::Printed)
        std::printf("  NOT PRINTED: %s\n", qPrintable(result.error));
}

void benchLog(qint64 lines, const QString &path)
{
    EventLog log;
    for (qint64 i = 0; i < lines; ++i) {
        QByteArray frame = QByteArray::fromHex("BC11010B13E1008152");
        frame[4] = char(i & 0xFF);
        frame[8] = char((i >> 8) & 0xFF);
        if (i % 100 == 0)
            log.LogPrint(QByteArray("communication on UDP port:52056"), 0x0000FF);
        else
            log.LogPrintHex(frame);
    }
    // Taken once the log is filled, so that the growth is the printing's and not the log's own.
    const qint64 rssBefore = residentBytes();
    QElapsedTimer clock;
    // Started before the printer and target are made, so their setup counts in the pages per
    // second.
    clock.start();
    LogPrinter pages(log, fixedFont());
    PdfFileTarget target(path, QStringLiteral("log"), QPageSize(QPageSize::A4));
    const PrintResult result = printPages(target, pages);
    const qint64 nanos = clock.nsecsElapsed();
    std::printf("log of %lld lines (%lld bytes): ", lines, log.text().size());
    report("printed", path, result, nanos, rssBefore);
}

void benchGrid(int rows, const QString &path)
{
    DeviceTable table;
    table.setCols(DeviceTable::ColumnCount);
    table.setRows(1);
    for (int r = 0; r < rows; ++r) {
        // The row number is split over the two key bytes, so r = 300 gives 1 and 44. Keys stay
        // distinct up to 65,536 rows.
        const int row = table.findGridRow(BusKey{quint8(r >> 8), quint8(r)});
        table.setText(row, DeviceTable::DeviceName, QStringLiteral("device %1").arg(r));
        table.setText(row, DeviceTable::Status, QStringLiteral("ON"));
    }
    const qint64 rssBefore = residentBytes();
    QElapsedTimer clock;
    clock.start();
    GridPrinter pages(table, QList<qreal>(DeviceTable::ColumnCount, 700), fixedFont());
    PdfFileTarget target(path, QStringLiteral("grid"), QPageSize(QPageSize::A4));
    const PrintResult result = printPages(target, pages);
    const qint64 nanos = clock.nsecsElapsed();
    std::printf("device table of %d rows: ", rows);
    report("printed", path, result, nanos, rssBefore);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to exist before any QFont is made or page painted.
    QGuiApplication app(argc, argv);
    qint64 lines = 100000;
    int rows = 10000;
    const QStringList args = QCoreApplication::arguments();
    // Stops one short of the end because an option needs a value after it. Text that is not a
    // number reads as 0, which becomes one log line or an empty table.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = qMax<qint64>(1, args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--rows"))
            rows = qMax(0, args[i + 1].toInt());
    }
    // Deletes itself and both PDFs when main returns.
    QTemporaryDir dir;
    benchLog(lines, dir.filePath(QStringLiteral("log.pdf")));
    benchGrid(rows, dir.filePath(QStringLiteral("grid.pdf")));
    return 0;
}
