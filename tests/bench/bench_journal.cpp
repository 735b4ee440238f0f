// The journal of the run's frames on a day of a busy line: the bytes it keeps a frame, the time it adds
// to a frame, and on a log of a million frame lines the time to switch the log's filter on, change it and
// clear it (shown and painted), to open a device's history, to find in the filtered log, and to export
// every frame.
//
//   bench_journal [--frames N] [--runs N]
//     --frames N  frames fed through the log, the decoders and the journal (default 1,000,000)
//     --runs N    switches timed for each filter; the median and the slowest are printed (default 5)

#include "core.h"
#include "devicehistory.h"
#include "framefilter.h"
#include "logfilter.h"
#include "logview.h"
#include "quietfrontend.h"
#include "residentmemory.h"
#include "telegramexport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double filterLimitMs = 100;

// A KNX line's traffic: 4 lines of 16 devices switched on and off (on line 0E now and then on the even
// neighbour of their address too: shutters), with a bus acknowledgement after every fourth telegram.
QByteArray frameOf(qint64 i)
{
    if (i % 5 == 4)
        return QByteArray(1, '\xCC');
    QByteArray frame = QByteArray::fromHex("BC11010B13E1008100");
    frame[3] = char(0x0B + i % 4);
    frame[4] = char(1 + 2 * ((i / 4) % 16) + (i % 4 == 3 && i % 9 == 0 ? 1 : 0));
    frame[7] = char((i / 64) % 2 ? 0x81 : 0x80);
    quint8 check = 0;
    for (int b = 0; b < 8; ++b)
        check ^= quint8(frame[b]);
    frame[8] = char(~check);
    return frame;
}

struct Times
{
    double median;
    double slowest;
};

// `work` timed `runs` times, each after `before`, which is not timed.
Times timed(int runs, const std::function<void()> &work, const std::function<void()> &before = {})
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (before) {
            before();
            QCoreApplication::processEvents();
        }
        QElapsedTimer clock;
        clock.start();
        work();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

FrameFilter filterOf(const char *patterns, std::optional<BusReading> reading = std::nullopt)
{
    return {std::get<QList<AddressPattern>>(FrameFilter::parsePatterns(QString::fromLatin1(patterns))),
            reading};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames fed."),
                                          QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Switches timed."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    parser.addOptions({framesOption, runsOption});
    parser.process(app);
    const qint64 frames = std::max<qint64>(100, parser.value(framesOption).toLongLong());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    // The journal alone: what it keeps, and costs, a frame.
    {
        HandledFrame frame;
        frame.payload = frameOf(0);
        frame.busMode = BusMode::Knx;
        frame.decoded.add({1, BusReading::On, 0});
        frame.status[0] = QStringLiteral("ON  ");
        const QDateTime start(QDate(2026, 12, 16), QTime(8, 0), QTimeZone(3600));
        const QString link = QStringLiteral("UDP 192.168.1.50:52056");
        const qint64 rssBefore = residentBytes();
        FrameJournal journal;
        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0; i < frames; ++i) {
            frame.logAt = 29 * i;
            journal.add(frame, start.addMSecs(80 * i), link);
        }
        const double ns = double(clock.nsecsElapsed()) / double(frames);
        std::printf("journal alone, %lld frames: %.1f bytes a frame held (an entry is %zu bytes), resident "
                    "memory +%.1f bytes a frame, %.0f ns to add a frame (its time made outside)\n",
                    frames, double(journal.capacityBytes()) / double(frames), sizeof(JournalEntry),
                    double(residentBytes() - rssBefore) / double(frames), ns);
    }

    QuietFrontend frontend;
    Core core(frontend);
    const QDateTime start(QDate(2026, 12, 16), QTime(8, 0), QTimeZone(3600));
    const QString link = QStringLiteral("COM1 /dev/ttyS0");
    const qint64 rssBefore = residentBytes();
    QElapsedTimer fill;
    fill.start();
    for (qint64 i = 0; i < frames; ++i) {
        const QByteArray payload = frameOf(i);
        HandledFrame handled = handleSessionFrame(payload, payload.size(), BusMode::Knx, core.log(),
                                                  core.table(), core.rowTlg());
        handled.recorded = start.addMSecs(80 * i);
        handled.recordedLink = link;
        core.liveFeed().replayedFrame(handled);
    }
    const double fillMs = double(fill.nsecsElapsed()) / 1e6;
    const LogText &text = core.log().text();
    std::printf("log: %lld lines, %.1f MB; journal: %lld frames, %.1f MB (%.1f bytes a frame); logged, "
                "decoded, shown and journalled in %.0f ms (%.2f us a frame); resident memory +%.0f MB\n",
                text.lineCount() - 1, double(text.size()) / 1e6, core.journal().size(),
                double(core.journal().capacityBytes()) / 1e6,
                double(core.journal().capacityBytes()) / double(core.journal().size()), fillMs,
                1000 * fillMs / double(frames), double(residentBytes() - rssBefore) / 1e6);

    LogFilter filter(core.journal());
    LogView view(core.log());
    view.setFilter(&filter);
    view.resize(480, 800);
    view.show();
    QCoreApplication::processEvents();
    const struct
    {
        const char *what;
        FrameFilter filter;
    } cases[] = {{"one device (0B/13)", filterOf("0B/13")},
                 {"a line (0B/*)", filterOf("0B/*")},
                 {"three devices, command off", filterOf("0B/13, 0C/15, 0E/1F", BusReading::Off)},
                 {"every device (*/*)", filterOf("*/*")}};
    std::printf("switching the log's filter, shown and painted (median and slowest of %d):\n", runs);
    double worst = 0;
    for (const auto &c : cases) {
        qint64 shown = 0;
        const Times on = timed(
            runs,
            [&] {
                filter.setFilter(c.filter);
                view.viewport()->repaint();
                shown = view.shown().count();
            },
            [&] { filter.clear(); });
        const Times off = timed(
            runs,
            [&] {
                filter.clear();
                view.viewport()->repaint();
            },
            [&] { filter.setFilter(c.filter); });
        worst = std::max({worst, on.slowest, off.slowest});
        std::printf("  %-28s on %7.2f ms (slowest %.2f), %9lld lines shown; then off %7.2f ms (slowest %.2f)"
                    " (limit %.0f)\n",
                    c.what, on.median, on.slowest, shown, off.median, off.slowest, filterLimitMs);
    }
    std::printf("target: filter_switch_ms %.2f %.0f\n", worst, filterLimitMs);

    filter.setFilter(filterOf("*/*"));
    const LogSearch absent("not in the log", Qt::CaseSensitive);
    const Times find = timed(runs, [&] { (void)view.shown().next(absent, 0); });
    std::printf("find in the filtered log (every device), no match: %.1f ms\n", find.median);
    filter.clear();

    qint64 rows = 0;
    const Times history = timed(runs, [&] {
        const DeviceHistory opened(core.journal(), text, BusKey{0x0B, 0x13});
        rows = opened.rowCount();
    });
    std::printf("a device's history opened: %.1f ms (%lld telegrams)\n", history.median, rows);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("telegrams.csv"));
    QElapsedTimer exportClock;
    exportClock.start();
    const auto failure = TelegramExport::write(path, core.journal(), text);
    const double exportMs = double(exportClock.nsecsElapsed()) / 1e6;
    std::printf("export of every frame: %.0f ms (%.2f us a frame, %.0f frames/s), %.1f MB%s\n", exportMs,
                1000 * exportMs / double(frames), double(frames) / exportMs * 1000,
                double(QFileInfo(path).size()) / 1e6,
                failure ? qPrintable(QStringLiteral(", FAILED: ") + *failure) : "");
    return 0;
}
