// Finds a word near the start of a long log, searching backwards from its end: the worst case for
// "Previous" in the find bar on a day-long session. Prints the time of the search in the store alone and
// through the find bar and the view, and the memory a search takes (the log is searched in place).
//
//   bench_logsearch [--lines N] [--runs N]
//     --lines N  telegram lines after the start-up lines (default 1,000,000)
//     --runs N   searches timed; the median is printed (default 9)

#include "eventlog.h"
#include "findbar.h"
#include "logsearch.h"
#include "logview.h"
#include "residentmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A session as the log shows it: the query's lines and a telegram first, then one telegram a line.
void fillLog(EventLog &log, qint64 lines)
{
    log.LogPrint("communication on COM1:");
    log.LogPrint("COM port initialize");
    log.LogPrint("TRYING communication");
    log.LogPrint("response: qkKNX 2.1");
    log.LogPrint("OK!! - firmware version is KNX 2.1");
    log.LogPrintHex(QByteArray::fromHex("BC11010B15E1008000")); // the one "E1 00 80" of the log
    QByteArray frame = QByteArray::fromHex("BC11010B13E1008152");
    for (qint64 i = 0; i < lines; ++i) {
        frame[4] = char(i & 0xFF);
        frame[8] = char((i >> 8) & 0xFF);
        log.LogPrintHex(frame);
    }
}

double medianMillis(int runs, const std::function<void()> &search)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        search();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void benchStore(const EventLog &log, int runs)
{
    const LogText &text = log.text();
    const struct
    {
        const char *what;
        const char *needle;
        Qt::CaseSensitivity cs;
    } cases[] = {{"\"firmware version\", case ignored", "FIRMWARE VERSION", Qt::CaseInsensitive},
                 {"\"firmware version\", case kept", "firmware version", Qt::CaseSensitive},
                 {"\"KNX\", case ignored", "knx", Qt::CaseInsensitive},
                 {"\"q\" (one letter), case kept", "q", Qt::CaseSensitive},
                 {"\"e1 00 80\" (hex digits), case ignored", "e1 00 80", Qt::CaseInsensitive}};
    std::printf("previous match from the end of the log, in the store (median of %d):\n", runs);
    for (const auto &c : cases) {
        const LogSearch search(c.needle, c.cs);
        qint64 found = -1;
        const qint64 rssBefore = residentBytes();
        const double ms = medianMillis(runs, [&] { found = search.previous(text, text.size())->start; });
        const qint64 grown = residentBytes() - rssBefore;
        std::printf("  %-36s %7.2f ms (target < 50), found at line %lld, memory +%lld KiB\n", c.what, ms,
                    text.lineAt(found), grown / 1024);
    }
    const LogSearch blanks("  ", Qt::CaseInsensitive);
    const double msb = medianMillis(runs, [&] { (void)blanks.next(text, 0); });
    std::printf("  %-36s %7.2f ms (the whole log, %.1f MB)\n", "two blanks (none in the log)", msb,
                double(text.size()) / 1e6);
    const LogSearch absent("not in the log", Qt::CaseInsensitive);
    const double ms = medianMillis(runs, [&] { (void)absent.next(text, 0); });
    std::printf("  %-36s %7.2f ms (the whole log, %.1f MB)\n", "no match, case ignored", ms,
                double(text.size()) / 1e6);
}

void benchFindBar(const EventLog &log, int runs)
{
    LogView view(log);
    FindBar bar(log, view);
    view.resize(320, 500);
    view.show();
    bar.show();
    QCoreApplication::processEvents();
    auto *text = bar.findChild<QLineEdit *>(QStringLiteral("FindText"));
    auto *previous = bar.findChild<QToolButton *>(QStringLiteral("FindPrevious"));
    text->setText(QStringLiteral("firmware version"));
    const double ms = medianMillis(runs, [&] {
        // Nothing selected and the end in sight: Previous searches the whole log upwards.
        view.setSelection(0, 0);
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        previous->click();
        view.viewport()->repaint();
    });
    std::printf("find bar: Previous from the end, found, shown and painted: %.2f ms (target < 50), "
                "line %lld in sight: %s\n",
                ms, log.text().lineAt(view.selectionStart()), view.firstVisibleLine() <= 4 ? "yes" : "NO");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qint64 lines = 1000000;
    int runs = 9;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = qMax<qint64>(10, args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
    }
    EventLog log;
    fillLog(log, lines);
    std::printf("log: %lld lines, %.1f MB\n", log.text().lineCount() - 1, double(log.text().size()) / 1e6);
    benchStore(log, runs);
    benchFindBar(log, runs);
    return 0;
}
