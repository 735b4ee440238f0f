// A large bus capture: how fast it is written frame by frame as a recording does, and how fast File >
// "Replay bus..." at once feeds it through the log and the decoders with the table and the log on screen
// (offscreen), how long the event loop is held at most meanwhile (the window must keep repainting and
// taking clicks), and the memory it takes.
//
//   bench_replay [--frames N]
//     --frames N  frames in the capture (default 1,000,000: a day of a busy line at about 12 a second)

#include "capturereplay.h"
#include "capturewriter.h"
#include "devicetable.h"
#include "eventlog.h"
#include "knxtraffic.h"
#include "localoffsets.h"
#include "logview.h"
#include "residentmemory.h"
#include "telegramstore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames in the capture."),
                                          QStringLiteral("N"), QStringLiteral("1000000"));
    parser.addOption(framesOption);
    parser.process(app);
    const qint64 frames = std::max<qint64>(1, parser.value(framesOption).toLongLong());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.txt"));
    CaptureWriter writer;
    if (const auto failure = writer.open(path)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(*failure));
        return 1;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    LocalOffsets offsets;
    QElapsedTimer writing;
    writing.start();
    for (qint64 i = 0; i < frames; ++i) {
        // 80 ms apart on average, stamped with the local time as a recording stamps them.
        const CaptureFrame frame{offsets.localTime(start + i * 80), QStringLiteral("COM1 /dev/ttyUSB0"),
                                 BusMode::Knx, knxFrame(i)};
        if (const auto failure = writer.append(frame)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(*failure));
            return 1;
        }
    }
    writer.close();
    const double writeSeconds = double(writing.nsecsElapsed()) / 1e9;
    const qint64 fileBytes = QFileInfo(path).size();
    std::printf("recording %lld frames: %.2f s, %.1f us a frame (one unbuffered write each), %.1f MB on disk "
                "(%.0f bytes a frame)\n",
                static_cast<long long>(frames), writeSeconds, writeSeconds / double(frames) * 1e6,
                double(fileBytes) / 1e6, double(fileBytes) / double(frames));

    EventLog log;
    DeviceTable table;
    table.setCols(DeviceTable::ColumnCount);
    table.setRows(1);
    TelegramStore rowTlg;
    QTableView grid;
    grid.setModel(&table);
    grid.resize(620, 480);
    grid.show();
    LogView logView(log);
    logView.resize(320, 480);
    logView.show();
    CaptureReplay replay(log, table, rowTlg);

    // The longest the event loop went without turning, seen by a timer that asks every 5 ms.
    QElapsedTimer sinceTurn;
    std::vector<double> holdsMs;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        holdsMs.push_back(double(sinceTurn.nsecsElapsed()) / 1e6);
        sinceTurn.restart();
    });

    const qint64 memoryBefore = residentBytes();
    QEventLoop loop;
    QObject::connect(&replay, &CaptureReplay::finished, &loop, &QEventLoop::quit);
    QElapsedTimer replaying;
    replaying.start();
    if (const auto failure = replay.start(path, ReplayPace::AtOnce)) {
        std::fprintf(stderr, "cannot replay: %s\n", qPrintable(*failure));
        return 1;
    }
    sinceTurn.start();
    turn.start(5);
    loop.exec();
    turn.stop();
    const double replaySeconds = double(replaying.nsecsElapsed()) / 1e9;
    std::sort(holdsMs.begin(), holdsMs.end());
    const auto holdAt = [&holdsMs](double p) {
        return holdsMs.empty() ? 0.0 : holdsMs[std::size_t(p * double(holdsMs.size() - 1))];
    };
    std::printf(
        "replay at once of %lld frames with the table and the log on screen: %.2f s, %.0f frames/s, "
        "%.1f us a frame; between two turns of the event loop (a 5 ms timer): median %.1f ms, p99 "
        "%.1f ms, max %.1f ms (a slice is at most %lld lines or %lld ms); memory grew by %.0f MB (the "
        "log keeps every line)\n",
        static_cast<long long>(replay.framesReplayed()), replaySeconds,
        double(replay.framesReplayed()) / replaySeconds, replaySeconds / double(frames) * 1e6, holdAt(0.5),
        holdAt(0.99), holdAt(1.0), static_cast<long long>(CaptureReplay::SliceLines),
        static_cast<long long>(CaptureReplay::SliceTime.count()),
        double(residentBytes() - memoryBefore) / 1e6);
    std::printf("table rows: %d, log lines: %lld\n", table.rows() - 1,
                static_cast<long long>(log.text().lineCount()));
    return replay.framesReplayed() == frames ? 0 : 2;
}
