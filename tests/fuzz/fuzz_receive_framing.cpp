// The receive loop in a session, reading length-prefixed frames from whatever bytes a gateway sends, over
// a real pseudo-terminal or UDP socket (a fake gateway at the far end) and through the real channel, the
// tick, the log and the decoders.
//
// An input is one flag byte and the stream:
//   bit 0 of the flags: SCS (else KNX) decoding; bit 1: UDP (else the serial line);
//   bits 2 to 7: the stream goes out in pieces of 1 + that many bytes (datagrams, or writes to the line).
// The stream is sent whole before the loop ticks, and zero bytes complete its last frame, so no tick ever
// waits out a frame's budget; a frame of one byte follows as the end mark. Every frame must come out
// exactly as a plain split of the stream gives it, logged in hex, with the table's index still true.

#include "fuzzharness.h"
#include "hexstring.h"
#include "sessionrig.h"

#include <QDeadlineTimer>
#include <QSignalSpy>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The payloads of a stream of frames, empty ones left out (the loop reads them and hands nothing on).
QList<QByteArray> splitFrames(const QByteArray &stream)
{
    QList<QByteArray> payloads;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype length = quint8(stream[at]);
        if (length > 0)
            payloads.append(stream.mid(at + 1, length));
        at += 1 + length;
    }
    return payloads;
}

// A session on each kind of line, kept between inputs (opening one takes the probe's whole wait); made
// afresh once its log has grown large.
SessionRig &rigFor(FakeGateway::Kind kind)
{
    static std::unique_ptr<SessionRig> rigs[2];
    std::unique_ptr<SessionRig> &rig = rigs[kind == FakeGateway::Kind::Udp ? 1 : 0];
    if (!rig || rig->log.text().size() > (qint64(8) << 20)) {
        rig.reset();
        rig = std::make_unique<SessionRig>(kind);
        FuzzHarness::require(rig->gateway.isReady() && rig->sessionOn(), "no session with the fake gateway");
    }
    return *rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzHarness::ensureApplication();
    const quint8 flags = data[0];
    SessionRig &rig = rigFor(flags & 2 ? FakeGateway::Kind::Udp : FakeGateway::Kind::Serial);
    rig.state.busMode = flags & 1 ? BusMode::Scs : BusMode::Knx;
    layOut(rig.table);
    rig.newLog();

    QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    qsizetype at = 0;
    while (at < stream.size())
        at += 1 + quint8(stream[at]);
    stream.append(at - stream.size(), '\0');
    stream.append("\x01\x5A", 2);
    const QList<QByteArray> expected = splitFrames(stream);

    QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
    const qsizetype piece = 1 + (flags >> 2);
    // Each piece is polled into the receive buffer before the next goes out, so that no socket or line
    // buffer overflows on a long input (the kernel would drop datagrams, which is no fault of the tool).
    const QDeadlineTimer sending(10s);
    for (qsizetype from = 0; from < stream.size(); from += piece) {
        rig.gateway.send(stream.mid(from, piece));
        const qsizetype sent = std::min(from + piece, stream.size());
        while (rig.link.SerBuffer().size() < sent && !sending.hasExpired())
            rig.channel().ReadNoWait(0);
    }
    FuzzHarness::require(rig.link.SerBuffer().size() == stream.size(),
                         "the fake gateway's bytes did not arrive");

    const QDeadlineTimer deadline(10s);
    while (handled.size() < expected.size() && !deadline.hasExpired()) {
        rig.loop.tick();
        QCoreApplication::processEvents();
    }
    FuzzHarness::require(handled.size() == expected.size(), "frames lost or the loop hung");
    QByteArray log;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        FuzzHarness::require(handled.at(i).at(0).value<HandledFrame>().payload == expected.at(i),
                             "a frame misread", int(i));
        log += Hex::StringToHex(expected.at(i)).toLatin1() + "\r\n";
    }
    FuzzHarness::require(rig.link.SerBuffer().isEmpty(), "bytes left after the end mark");
    FuzzHarness::require(rig.newLog() == log, "the log is not the frames in hex");
    rig.table.flushChanges();
    FuzzHarness::checkInvariants(rig.table, rig.rowTlg, [](const QByteArray &, int) { return true; });
    return 0;
}
