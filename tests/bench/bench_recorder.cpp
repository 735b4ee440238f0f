// Recording the bus as a session over UDP does: each frame stamped with the local time of the moment it
// is recorded, its line formatted and written to the capture file in one unbuffered write. Run with TZ
// unset (the machine's own zone, as the tool usually starts), with TZ naming that same zone, and with TZ in
// a zone that has daylight-saving time; the first is the figure held against the limit.
//
//   bench_recorder [--frames N]
//     --frames N  frames recorded in each run (default 200,000)

#include "core.h"
#include "knxtraffic.h"
#include "localzone.h"
#include "quietfrontend.h"
#include "sessionframe.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr double limitUsPerFrame = 12;

// Microseconds a frame, or nothing when the recording failed.
std::optional<double> record(Core &core, const QString &path, qint64 frames)
{
    if (const auto failure = core.startRecording(path)) {
        std::fprintf(stderr, "cannot record to %s: %s\n", qPrintable(path), qPrintable(*failure));
        return std::nullopt;
    }
    // Made beforehand, so that only the recording is timed.
    std::vector<HandledFrame> handled;
    for (int i = 0; i < 1155; ++i) {
        HandledFrame frame;
        frame.payload = knxFrame(i);
        frame.busMode = BusMode::Knx;
        frame.announced = frame.payload.size();
        handled.push_back(frame);
    }
    CaptureRecorder &recorder = core.recorder();
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0; i < frames; ++i) {
        if (const auto failure = recorder.record(handled[std::size_t(i) % handled.size()])) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(*failure));
            return std::nullopt;
        }
    }
    const double us = double(clock.nsecsElapsed()) / 1e3 / double(frames);
    core.stopRecording();
    return us;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The cost of recording the bus, a frame at a time."));
    parser.addHelpOption();
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames in each run."),
                                          QStringLiteral("N"), QStringLiteral("200000"));
    parser.addOption(framesOption);
    parser.process(app);
    const qint64 frames = std::max<qint64>(1, parser.value(framesOption).toLongLong());

    QTemporaryDir dir;
    QuietFrontend frontend;
    Core core(frontend);
    core.chooseChannel(CommPort::Udp);
    core.setGatewayAddress(QStringLiteral("192.168.1.50"));

    const LocalZoneKeeper keeper;
    setLocalZone(std::nullopt);
    const QByteArray machineZone = QTimeZone::systemTimeZoneId();

    struct Run
    {
        QByteArray name;
        std::optional<QByteArray> tz;
    };
    const Run runs[] = {{"TZ unset (the machine's zone, " + machineZone + ")", std::nullopt},
                        {"TZ=" + machineZone, machineZone},
                        {"TZ=Europe/Rome", QByteArray("Europe/Rome")}};
    std::printf("recording %lld frames as a session over UDP does (the local time of each, its line, one "
                "unbuffered write)\n",
                static_cast<long long>(frames));
    std::optional<double> headline;
    int index = 0;
    for (const Run &run : runs) {
        setLocalZone(run.tz);
        const QString path = dir.filePath(QStringLiteral("capture-%1.txt").arg(index++));
        const std::optional<double> us = record(core, path, frames);
        if (!us)
            return 1;
        if (!headline)
            headline = us;
        std::printf("  %-48s %6.2f us a frame (limit %.0f us), %.0f bytes a frame\n", run.name.constData(),
                    *us, limitUsPerFrame, double(QFileInfo(path).size()) / double(frames));
        std::fflush(stdout);
    }
    std::printf("target: recorder_us_per_frame %.2f %.0f\n", *headline, limitUsPerFrame);
    return 0;
}
