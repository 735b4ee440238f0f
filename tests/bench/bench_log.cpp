// Appends telegram lines to the log, with its view on screen, and prints what a line costs in time and
// memory at the start of a long session and at its end. The log is never trimmed, so the cost of the
// last lines must stay that of the first.
//
// It also times the store alone, without a view, with timestamps off and on.
//
//   bench_log [--lines N] [--plain N] [--timestamps]
//     --lines N      lines to append (default 1,000,000)
//     --plain N      also time N lines in a plain QPlainTextEdit, for comparison (default 0: skipped)
//     --timestamps   each line in the view's run starts with the time, as with View > Timestamps

#include "eventlog.h"
#include "logview.h"
#include "residentmemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdio>

namespace {

// A telegram as the receive loop logs it, varied a little so that no two lines are alike.
QByteArray telegram(qint64 i)
{
    QByteArray frame = QByteArray::fromHex("BC11010B13E1008152");
    frame[4] = char(i & 0xFF);
    frame[8] = char((i >> 8) & 0xFF);
    return frame;
}

void benchLog(qint64 lines, bool timestamps)
{
    const qint64 window = qMin<qint64>(100000, lines / 10);
    EventLog log;
    log.setTimestamps(timestamps);
    LogView view(log);
    view.resize(320, 500);
    view.show();
    QCoreApplication::processEvents();

    const qint64 rssBefore = residentBytes();
    QElapsedTimer clock;
    double firstMicros = 0;
    double lastMicros = 0;
    clock.start();
    for (qint64 i = 0; i < lines; ++i) {
        if (i == window)
            firstMicros = double(clock.nsecsElapsed()) / 1000.0 / double(window);
        if (i == lines - window)
            clock.restart();
        log.LogPrintHex(telegram(i));
        // The event loop turns between telegrams in a real session; let it paint now and then.
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    lastMicros = double(clock.nsecsElapsed()) / 1000.0 / double(window);
    QCoreApplication::processEvents();
    const qint64 rssAfter = residentBytes();

    const double perLine = double(rssAfter - rssBefore) / double(lines);
    std::printf("log: %lld lines of %lld bytes%s\n", lines, qint64(log.text().size() / lines),
                timestamps ? ", timestamps on" : "");
    std::printf("  first %lld lines: %.2f us/line\n", window, firstMicros);
    std::printf("  last  %lld lines: %.2f us/line (%.2f x the first; target <= 1.2)\n", window, lastMicros,
                lastMicros / firstMicros);
    std::printf("  resident memory: %.1f bytes/line (target <= 100; store holds %.1f bytes/line)\n", perLine,
                double(log.text().capacityBytes()) / double(lines));
    std::printf("  view follows the end: %s\n",
                view.verticalScrollBar()->value() == view.verticalScrollBar()->maximum() ? "yes" : "NO");
}

// The store alone, without a view: what a write costs with and without the time at the start of its line.
void benchStore(qint64 lines)
{
    for (const bool timestamps : {false, true}) {
        EventLog log;
        log.setTimestamps(timestamps);
        QElapsedTimer clock;
        clock.start();
        for (qint64 i = 0; i < lines; ++i)
            log.LogPrintHex(telegram(i));
        std::printf("store alone, timestamps %s %.3f us/line\n",
                    timestamps ? "on: " : "off:", double(clock.nsecsElapsed()) / 1000.0 / double(lines));
    }
}

void benchPlain(qint64 lines)
{
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(320, 500);
    edit.show();
    QCoreApplication::processEvents();
    const qint64 rssBefore = residentBytes();
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0; i < lines; ++i) {
        edit.appendPlainText(QString::fromLatin1(telegram(i).toHex(' ').toUpper() + ' '));
        if (i % 50 == 0)
            QCoreApplication::processEvents();
    }
    const double micros = double(clock.nsecsElapsed()) / 1000.0 / double(lines);
    QCoreApplication::processEvents();
    std::printf("plain QPlainTextEdit, for comparison: %lld lines, %.2f us/line, %.1f bytes/line\n", lines,
                micros, double(residentBytes() - rssBefore) / double(lines));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qint64 lines = 1000000;
    qint64 plain = 0;
    const QStringList args = QCoreApplication::arguments();
    const bool timestamps = args.contains(QLatin1String("--timestamps"));
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lines"))
            lines = qMax<qint64>(10, args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--plain"))
            plain = args[i + 1].toLongLong();
    }
    benchLog(lines, timestamps);
    benchStore(lines);
    if (plain > 0)
        benchPlain(plain);
    return 0;
}
