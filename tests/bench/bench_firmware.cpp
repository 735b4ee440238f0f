// A firmware update of a full image (every block holds data) against pontebox-sim, the tool's own code
// from the HEX file to the end frame: over UDP on 127.0.0.1 and over the simulator's pseudo-terminal, with
// a gateway that answers at once and with one that takes 10 and 60 ms to write each block. For each: the
// time from the start request to the end frame, the time the version query after it adds ("+query": a
// connect whose probe waits out its whole budget), the receive loop's ticks, the blocks sent again and the
// time-outs, whether the simulator's image equals "temp.bin", and the figure to hold the first time against:
// on UDP one block a tick (2 ms) with 20 % to spare, on the serial line the time the bytes take on the wire.
//
//   bench_firmware [--blocks N] [--flash-times MS,MS,...] [--wire-time]
//     --blocks N       blocks with data, from the start of the image (default 992, the whole image)
//     --flash-times    the simulator's flash write times to run besides 0 (default 10,60)
//     --wire-time      the simulator's serial line carries its bytes at the line's rate, not at once
//
// With --wire-time, lines "target: NAME VALUE LIMIT" give the updates with a gateway that answers at once
// beside their limits (1.2 x the figure beside them), for scripts/bench.sh.

#include "core.h"
#include "firmwareframes.h"
#include "flashimage.h"
#include "hexrecords.h"
#include "quietfrontend.h"
#include "simprocess.h"
#include "testfiles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The first `blocks` blocks filled with bytes that are never 0xFF.
QByteArray imageOf(int blocks)
{
    QByteArray image(FlashImage::ImageSize, FlashImage::Erased);
    for (int i = 0; i < blocks * FlashImage::BlockSize; ++i)
        image[i] = char(i * 13 % 251);
    return image;
}

struct Figures
{
    bool ok = false;
    double seconds = 0;      // start request to end frame
    double checkSeconds = 0; // the version query after the end frame
    quint64 ticks = 0;
    qsizetype sent = 0;     // blocks sent, copies included
    qsizetype timeouts = 0; // "r" marks: refusals and time-outs
    bool imageMatches = false;
};

Figures runUpdate(bool udp, int flashTime, bool wireTime, const QString &hex, const QString &imageFile)
{
    Figures figures;
    QTemporaryDir dir;
    const QString imageOut = dir.filePath(QStringLiteral("image-out.bin"));
    QStringList simArguments{"--flash-time", QString::number(flashTime), "--firmware-out", imageOut};
    // The simulator times its serial line unless told otherwise.
    if (!wireTime)
        simArguments.append(QStringLiteral("--no-wire-time"));
    SimProcess sim(SimProcess::Links::UdpAndPty, simArguments);
    if (!sim.start()) {
        std::fprintf(stderr, "pontebox-sim did not start: %s\n", sim.errors().constData());
        return figures;
    }
    QuietFrontend frontend;
    Core::Options options;
    options.udpPorts = UdpPorts{0, sim.udpPort};
    options.firmwareImage = imageFile;
    Core core(frontend, options);
    core.setGatewayAddress(QStringLiteral("127.0.0.1"));
    core.setSerialDevice(2, sim.ptyPath);
    core.state().commPort = udp ? CommPort::Udp : 2;
    EventLog &log = core.log();
    ReceiveLoop &loop = core.receiveLoop();
    FirmwareUpdate &update = core.firmwareUpdate();

    std::optional<FirmwareTransfer::Outcome> outcome;
    QEventLoop events;
    QElapsedTimer clock;
    qint64 endFrameNs = 0;
    QObject::connect(&update.transfer(), &FirmwareTransfer::finished, &events,
                     [&] { endFrameNs = clock.nsecsElapsed(); });
    QObject::connect(&update, &FirmwareUpdate::finished, &events, [&](FirmwareTransfer::Outcome o) {
        outcome = o;
        events.quit();
    });
    if (update.run(hex, {}) != FirmwareUpdate::Result::Started) {
        std::fprintf(stderr, "the update did not start:\n%s\n", log.toBytes().constData());
        return figures;
    }
    // From the start request on (the connect before it is the probe's own wait).
    clock.start();
    const quint64 ticksBefore = loop.ticks();
    QTimer::singleShot(std::chrono::minutes(10), &events, &QEventLoop::quit);
    events.exec();
    figures.seconds = endFrameNs / 1e9;
    figures.checkSeconds = (clock.nsecsElapsed() - endFrameNs) / 1e9;
    figures.ticks = loop.ticks() - ticksBefore;
    if (outcome != FirmwareTransfer::Outcome::Completed) {
        std::fprintf(stderr, "the update did not complete:\n%s\n", log.toBytes().right(2000).constData());
        return figures;
    }
    const QByteArray text = log.toBytes();
    const qsizetype marksAt = text.indexOf("read & send bin file...\r\n \r\n") + 28;
    const QByteArray marks = text.mid(marksAt, text.indexOf("\r\n", marksAt) - marksAt);
    figures.sent = marks.count('.');
    figures.timeouts = marks.count('r');
    QElapsedTimer written;
    written.start();
    while (QFile(imageOut).size() != FlashImage::ImageSize && written.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    figures.imageMatches =
        TestFiles::read(imageOut) == TestFiles::read(imageFile) && !TestFiles::read(imageFile).isEmpty();
    figures.ok = true;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A full firmware update against pontebox-sim."));
    parser.addHelpOption();
    const QCommandLineOption blocksOption(QStringLiteral("blocks"), QStringLiteral("Blocks with data."),
                                          QStringLiteral("N"), QString::number(FlashImage::BlockCount));
    const QCommandLineOption flashOption(QStringLiteral("flash-times"),
                                         QStringLiteral("Flash write times in ms besides 0."),
                                         QStringLiteral("MS,MS"), QStringLiteral("10,60"));
    const QCommandLineOption wireTimeOption(QStringLiteral("wire-time"),
                                            QStringLiteral("Serial bytes cross at the line's rate."));
    parser.addOptions({blocksOption, flashOption, wireTimeOption});
    parser.process(app);
    const bool wireTime = parser.isSet(wireTimeOption);
    const int blocks = std::clamp(parser.value(blocksOption).toInt(), 1, int(FlashImage::BlockCount));
    QList<int> flashTimes{0};
    for (const QString &ms : parser.value(flashOption).split(u',', Qt::SkipEmptyParts))
        flashTimes.append(ms.toInt());

    QTemporaryDir dir;
    const QString hex = dir.filePath(QStringLiteral("firmware.hex"));
    if (!TestFiles::write(hex, HexRecords::fromImage(imageOf(blocks))))
        return 1;
    const QString imageFile = dir.filePath(QStringLiteral("temp.bin"));

    constexpr double tickSeconds = 0.002;
    const double udpTarget = 1.2 * blocks * tickSeconds;
    const double lineLimit = blocks * double(FirmwareFrames::BlockBytes) * 10 / 115200;
    std::printf("firmware update of %d blocks with data against pontebox-sim%s\n", blocks,
                wireTime ? ", its serial line wire-timed" : "");
    std::printf("%-7s %8s %9s %9s %7s %7s %9s %6s  %s\n", "link", "flash ms", "time s", "+query s", "ticks",
                "resent", "time-outs", "image", "beside");
    bool allOk = true;
    for (int flashTime : std::as_const(flashTimes)) {
        for (bool udp : {true, false}) {
            const Figures f = runUpdate(udp, flashTime, wireTime, hex, imageFile);
            allOk = allOk && f.ok && f.imageMatches;
            QByteArray beside;
            if (flashTime == 0 && udp)
                beside = QByteArray("target 1.2 x one block a tick: ") +
                         QByteArray::number(udpTarget, 'f', 2) + " s";
            else if (flashTime == 0)
                beside = QByteArray("serial line's limit (101 bytes a block at 115200 baud): ") +
                         QByteArray::number(lineLimit, 'f', 2) + " s";
            else
                beside = QByteArray("the flash writes alone: ") +
                         QByteArray::number(blocks * flashTime / 1000.0, 'f', 2) + " s";
            std::printf("%-7s %8d %9.2f %9.2f %7llu %7lld %9lld %6s  %s\n", udp ? "udp" : "serial", flashTime,
                        f.seconds, f.checkSeconds, static_cast<unsigned long long>(f.ticks),
                        static_cast<long long>(f.sent - blocks), static_cast<long long>(f.timeouts),
                        !f.ok ? "FAILED" : (f.imageMatches ? "same" : "DIFFERS"), beside.constData());
            if (wireTime && flashTime == 0 && f.ok)
                std::printf("target: firmware_%s_s %.2f %.2f\n", udp ? "udp" : "serial", f.seconds,
                            udp ? udpTarget : 1.2 * lineLimit);
            std::fflush(stdout);
        }
    }
    return allOk ? 0 : 1;
}
