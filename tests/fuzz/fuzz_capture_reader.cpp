#include "capturereader.h"
#include "capturereplay.h"
#include "eventlog.h"
#include "fuzzharness.h"

#include <QBuffer>

// The capture reader and the replay on any bytes. Must hold: lines are numbered upwards; every frame read
// is within the format's limits and is written back to a line that reads as the same frame; and a replay
// at the recorded pace of the same bytes, on a clock that jumps to each wake-up asked for, ends, having
// replayed each frame and counted each malformed line that the reader gave.
namespace {

class JumpingTimer : public ReplayTimer
{
public:
    qint64 elapsed() const override { return now; }
    void wakeAfter(qint64 delayMs) override { requested = delayMs; }
    void cancel() override { requested = -1; }
    bool fire()
    {
        if (requested < 0)
            return false;
        now += requested;
        requested = -1;
        wake();
        return true;
    }
    qint64 now = 0;
    qint64 requested = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using FuzzHarness::require;
    FuzzHarness::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    CaptureReader reader(buffer);
    const bool isCapture = !reader.readHeader();
    qint64 frames = 0;
    qint64 malformed = 0;
    if (isCapture) {
        qint64 lastLine = 1;
        for (auto entry = reader.next(); entry.kind != CaptureReader::Entry::Kind::End;
             entry = reader.next()) {
            require(entry.lineNumber == lastLine + 1, "a line number skipped or repeated",
                    int(entry.lineNumber));
            lastLine = entry.lineNumber;
            if (entry.kind == CaptureReader::Entry::Kind::Malformed) {
                require(!entry.reason.isEmpty(), "a malformed line without a reason", int(entry.lineNumber));
                ++malformed;
                continue;
            }
            if (entry.kind != CaptureReader::Entry::Kind::Frame)
                continue;
            ++frames;
            const CaptureFrame &frame = entry.frame;
            require(!frame.payload.isEmpty() && frame.payload.size() <= CaptureFormat::MaxPayload,
                    "a payload out of bounds", int(entry.lineNumber));
            require(frame.time.isValid() && !frame.link.isEmpty(), "a frame without time or link",
                    int(entry.lineNumber));
            const QByteArray line = CaptureFormat::formatLine(frame);
            const CaptureFormat::Parsed again = CaptureFormat::parseLine(line.chopped(1));
            const auto *back = std::get_if<CaptureFrame>(&again);
            require(back != nullptr, "a written frame does not read back", int(entry.lineNumber));
            require(*back == frame && CaptureFormat::formatLine(*back) == line,
                    "a frame changed on a round trip", int(entry.lineNumber));
        }
    }

    EventLog log;
    DeviceTable table;
    TelegramStore rowTlg;
    layOut(table);
    CaptureReplay replay(log, table, rowTlg);
    auto timer = std::make_unique<JumpingTimer>();
    JumpingTimer *jumping = timer.get();
    replay.setTimer(std::move(timer));
    auto device = std::make_unique<QBuffer>();
    device->setData(bytes);
    const bool started = !replay.start(std::move(device), QStringLiteral("fuzz"), ReplayPace::Recorded);
    require(started == isCapture, "the replay and the reader disagree on the header");
    while (replay.isRunning())
        require(jumping->fire(), "a running replay that asks for no wake-up");
    require(replay.framesReplayed() == frames, "frames lost or added by the replay", int(frames));
    require(replay.linesSkipped() == malformed, "malformed lines miscounted by the replay", int(malformed));
    table.flushChanges();
    FuzzHarness::checkInvariants(table, rowTlg, [](const QByteArray &, int) { return true; });
    return 0;
}
