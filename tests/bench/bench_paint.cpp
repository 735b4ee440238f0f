// What the live views cost to paint, with no bus and no event loop in the way: the log and the device table
// as the window shows them (in its fonts, offscreen), each painted whole many times over. A figure is the
// median of the runs, in microseconds a paint; the session benchmark tells how often the window paints.
//
//   bench_paint [--paints N] [--runs N]
//     --paints N   paints of each kind a run (default 2,000)
//     --runs N     runs of each kind (default 5)

#include "devicetable.h"
#include "devicetablelayout.h"
#include "eventlog.h"
#include "knxtraffic.h"
#include "liveclock.h"
#include "logview.h"
#include "rowactivity.h"
#include "rowhighlighter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The median over `runs` of the microseconds one call of `paint` takes, each run `paints` calls.
double medianMicros(int runs, int paints, const std::function<void()> &paint)
{
    std::vector<double> micros;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < paints; ++i)
            paint();
        micros.push_back(double(clock.nsecsElapsed()) / 1000.0 / paints);
    }
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption paintsOption(QStringLiteral("paints"), QStringLiteral("Paints a run."),
                                          QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each kind."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({paintsOption, runsOption});
    parser.process(app);
    const int paints = std::max(1, parser.value(paintsOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());
    const DeviceTableLayout::Fonts fonts;

    // The log, with timestamps, full of a KNX line's telegrams.
    EventLog log;
    log.setTimestamps(true);
    for (qint64 i = 0; i < 5000; ++i)
        log.LogPrintHex(knxFrame(i));
    LogView logView(log, fonts.cells);
    logView.resize(320, 480);
    logView.show();
    QCoreApplication::processEvents();
    QWidget *logArea = logView.viewport();
    const int lineHeight = logView.fontMetrics().lineSpacing();
    const int linesShown = logArea->height() / std::max(1, lineHeight);
    const double logWhole = medianMicros(runs, paints, [logArea] { logArea->repaint(); });
    std::printf("log of %d lines shown, %dx%d: painted whole %.1f us (%.1f us a line)\n", linesShown,
                logArea->width(), logArea->height(), logWhole, logWhole / std::max(1, linesShown));

    // The device table of 120 KNX devices, as a session on a busy line fills it.
    DeviceTable table;
    table.setCols(DeviceTable::ColumnCount);
    table.setRows(1);
    for (int r = 0; r < 120; ++r) {
        const int row = table.findGridRow(BusKey{quint8(0x0B + r % 4), quint8(1 + r)});
        table.setText(row, DeviceTable::DeviceName, QStringLiteral("light %1").arg(r));
        table.setText(row, DeviceTable::Status, r % 2 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }
    QTableView grid;
    grid.setFont(fonts.cells);
    grid.setModel(&table);
    DeviceTableLayout::apply(grid, fonts);
    const LiveClock clock;
    RowActivity activity(clock);
    RowHighlighter highlighter(grid, table, activity);
    grid.resize(620, 480);
    grid.show();
    QCoreApplication::processEvents();
    QWidget *gridArea = grid.viewport();
    const double gridPlain = medianMicros(runs, paints, [gridArea] { gridArea->repaint(); });
    // Every row lit, as on a bus that keeps them all glowing: lit again well before the fade ends, however
    // long the runs take (lighting them takes a moment, once in a second and a half of paints).
    QElapsedTimer sinceLit;
    const auto paintLit = [&] {
        if (!sinceLit.isValid() || sinceLit.elapsed() > RowActivity::FadeTime.count() / 2) {
            for (int row = 1; row <= table.rowCount(); ++row)
                activity.telegram(row);
            highlighter.rowLit();
            sinceLit.start();
        }
        gridArea->repaint();
    };
    const double gridLit = medianMicros(runs, paints, paintLit);
    std::printf("device table of %d rows, %dx%d: painted whole %.1f us, with every row lit %.1f us\n",
                table.rowCount(), gridArea->width(), gridArea->height(), gridPlain, gridLit);
    return 0;
}
