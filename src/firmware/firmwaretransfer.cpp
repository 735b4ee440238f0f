#include "firmwaretransfer.h"

#include "appstate.h"
#include "eventlog.h"
#include "firmwareframes.h"
#include "firmwaresink.h"
#include "flashimage.h"
#include "hexstring.h"
#include "transferestimate.h"

#include <QFile>

#include <algorithm>

namespace {
constexpr qint16 TransferRunning = 20;
} // namespace

FirmwareTransfer::FirmwareTransfer(AppState &state, EventLog &log, FirmwareSink &sink, QObject *parent)
    : QObject(parent), m_state(state), m_log(log), m_sink(sink)
{}

// Returns an empty text once the transfer has been started, else the reason it was not. A slot
// called directly by finished() cannot start the next one, because m_inStep is still set while
// that signal goes out.
QString FirmwareTransfer::start(const QString &imageFile)
{
    if (running() || m_inStep)
        return QStringLiteral("A firmware update is already running.");

    QFile file(imageFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open the firmware image %1: %2").arg(imageFile, file.errorString());
    // Anything but whole blocks within the gateway's memory is not an image this tool made; its block
    // addresses would not even fit their 16 bits.
    const qint64 size = file.size();
    if (size <= 0 || size > FlashImage::ImageSize || size % FlashImage::BlockSize != 0) {
        return QStringLiteral("%1 is not a firmware image: %2 bytes").arg(imageFile).arg(size);
    }
    // Read whole, so that the file changing during the transfer cannot mix two images.
    m_image = file.readAll();
    if (m_image.size() != size)
        return QStringLiteral("Cannot read the firmware image %1: %2").arg(imageFile, file.errorString());

    m_fwStep = Idle;
    m_fwTimeout = 0;
    // Set during the first call, so that input arriving from inside the sink's calls is only
    // queued; process() below then works it off.
    m_inStep = true;
    BinFlashFileRead(imageFile);
    m_inStep = false;
    process();
    return QString();
}

void FirmwareTransfer::replyReceived(const QByteArray &body)
{
    if (!running())
        return;
    m_fwTimeout = 0;
    m_inputs.push_back({false, body});
    process();
}

// Silent ticks add up until there is one more than SilentTicks. That makes one time-out, queued
// like a reply that refuses, and the count starts again.
void FirmwareTransfer::silentTick()
{
    if (!running())
        return;
    if (++m_fwTimeout <= SilentTicks)
        return;
    m_fwTimeout = 0;
    m_inputs.push_back({true, FirmwareFrames::timeoutReply()});
    process();
}

void FirmwareTransfer::cancel()
{
    if (!running())
        return;
    m_cancelRequested = true;
    process();
}

// A nested call, made by a slot or the sink during a step, returns at once and leaves its input to
// the call already running, so steps do not overlap.
void FirmwareTransfer::process()
{
    if (m_inStep)
        return;
    m_inStep = true;
    while (running() && !m_cancelRequested && !m_inputs.empty()) {
        const Input next = std::move(m_inputs.front());
        m_inputs.pop_front();
        m_event = classify(next);
        m_rxData = next.body;
        // A return of 1 means an erased block was skipped. The same event then carries on with the
        // next block, since nothing was sent that could bring a reply.
        while (running() && !m_cancelRequested && BinFlashFileRead(QString()) == 1) {
        }
    }
    m_inputs.clear();
    // A cancel made during a step is acted on only here, after the step has returned. If that step
    // ended the transfer itself, there is nothing left to abandon and finished() is not emitted
    // twice.
    if (m_cancelRequested) {
        m_cancelRequested = false;
        if (running()) {
            abandon(Outcome::Cancelled, QStringLiteral("firmware update cancelled: %1 of %2 blocks sent, "
                                                       "no end frame")
                                            .arg(m_blocksSent)
                                            .arg(m_blocksToSend));
        }
    }
    m_inStep = false;
}

// Replies are told apart by counting, the oldest debts being paid first. A block sent twice is
// owed 2 answers; the first acceptance leaves 1, settle() moves it to m_owedSettled, and the next
// reply is then Stale instead of an answer to the following block.
FirmwareTransfer::Event FirmwareTransfer::classify(const Input &input)
{
    if (input.timeout) {
        ++m_sinceSend;
        return Event::TimeOut;
    }
    if (m_owedSettled > 0) {
        --m_owedSettled;
        return Event::Stale;
    }
    if (m_owedCurrent > 0) {
        --m_owedCurrent;
        // Counted from the last copy sent: an answer after a resend may be the resend's own, and the
        // time-outs of a lost answer are no slowness.
        m_slowest = std::max(m_slowest, m_sinceSend);
        return Event::Answer;
    }
    return Event::Unsolicited;
}

int FirmwareTransfer::BinFlashFileRead(const QString &imageFile)
{
    if (m_fwStep == Idle)
        return firstCall(imageFile);

    if (m_holding) {
        if (!holdEnds())
            return 0;
    } else if (m_event == Event::Stale) {
        return 0;
    }
    // The answer to a copy of this block that came after its time-out: an acceptance is one.
    if (m_fwStep == Send && m_event == Event::Answer && !FirmwareFrames::refuses(m_rxData))
        m_fwStep = Sent;

    if (m_fwStep == AwaitStart) {
        m_log.LogPrint("Ack received...");
        m_log.LogPrint(QStringLiteral("read & send bin file...") + imageFile);
        m_log.LogPrint(" ");
        m_marksOpen = true;
        settle();
        m_fwStep = ReadNext;
    }
    if (m_fwStep == Sent && FirmwareFrames::refuses(m_rxData))
        m_fwStep = Refused;
    if (m_fwStep == Sent) {
        ++m_blocksSent;
        m_failures = 0;
        settle();
        emit progress(m_blocksSent, m_blocksToSend);
        if (m_fwBytesRead >= m_fwFileLength) {
            endSequence();
            return 0;
        }
        m_log.LogPrintCont("k");
        m_fwStep = ReadNext;
    }
    if (m_fwStep == Refused) {
        m_log.LogPrintCont("r");
        if (++m_failures >= RetryLimit) {
            abandon(Outcome::GaveUp,
                    QStringLiteral("firmware update failed: the block at offset %1 was refused or unanswered "
                                   "%2 times in a row; %3 of %4 blocks sent, no end frame")
                        .arg(m_fwBlockStart)
                        .arg(RetryLimit)
                        .arg(m_blocksSent)
                        .arg(m_blocksToSend));
            return 0;
        }
        m_fwStep = Send;
        return 0;
    }
    if (m_fwStep == ReadNext) {
        m_fwBlock = ReadBin(FlashImage::BlockSize);
        m_fwStep = Send;
        m_fwTimeout = 0;
    }
    if (m_fwStep == Send) {
        const int sum = FlashImage::byteSum(m_fwBlock);
        if (sum == FlashImage::ErasedBlockSum) {
            m_fwStep = ReadNext;
            if (m_fwBytesRead >= m_fwFileLength) {
                endSequence();
                return 0;
            }
            return 1;
        }
        if (m_owedSettled > 0) {
            m_holding = true;
            m_holdTimeouts = 0;
            return 0;
        }
        sendBlock(sum);
    }
    return 0;
}

int FirmwareTransfer::firstCall(const QString &imageFile)
{
    Q_UNUSED(imageFile);
    m_fwBlockStart = 0;
    m_fwBytesRead = 0;
    m_fwFileLength = qint32(m_image.size());
    m_blocksToSend = FlashImage::blocksToSend(m_image);
    m_blocksSent = 0;
    m_failures = 0;
    m_marksOpen = false;
    m_owedCurrent = 0;
    m_owedSettled = 0;
    m_sinceSend = 0;
    m_slowest = 0;
    m_holding = false;
    m_cancelRequested = false;
    m_inputs.clear();
    ClearFwFrames();

    m_log.LogPrint(TransferEstimate::summary(m_blocksToSend, udp(), m_state.comBaud));
    m_log.LogPrint("Open socket...");
    m_log.LogPrint("Wait for ack...");
    m_fwStep = AwaitStart;
    m_owedCurrent = 1;
    m_sink.WriteBuf(FirmwareFrames::startRequest());
    m_state.fwState = TransferRunning;
    m_sink.startTicks();
    m_fwTimeout = 0;
    emit progress(0, m_blocksToSend);
    return 0;
}

QByteArray FirmwareTransfer::ReadBin(int length)
{
    m_fwBlockStart = m_fwBytesRead;
    const QByteArray bytes = m_image.mid(m_fwBytesRead, length);
    m_fwBytesRead += length;
    return bytes;
}

void FirmwareTransfer::WriteFwFrame(const QByteArray &payload)
{
    const QByteArray frame = FirmwareFrames::frame(payload);
    if (udp())
        m_pendingFrames += frame;
    else
        m_sink.WriteBufCOM(frame);
}

void FirmwareTransfer::FlushFwFrames()
{
    if (!udp())
        return;
    // A datagram that cannot be sent gets no answer: the time-out sends the block again.
    m_sink.WriteBufUDP(m_pendingFrames);
    m_pendingFrames.clear();
}

void FirmwareTransfer::ClearFwFrames()
{
    m_pendingFrames.clear();
}

// Called when the transfer moves past what it was waiting for: answers still missing become old
// debts, which classify() reports as Stale.
void FirmwareTransfer::settle()
{
    m_owedSettled += m_owedCurrent;
    m_owedCurrent = 0;
}

// True once the waiting block may go. If the slowest answer took 3 time-outs, at least 5 must
// pass; a stale answer restarts that count, and the last one owed ends the hold, classify() having
// already taken it off m_owedSettled.
bool FirmwareTransfer::holdEnds()
{
    if (m_event == Event::TimeOut) {
        // Silent for HoldTimeOuts, or two time-outs longer than the slowest answer: what is still owed is
        // lost.
        if (++m_holdTimeouts < std::max(m_slowest + 2, HoldTimeOuts))
            return false;
        m_owedSettled = 0;
    } else if (m_event == Event::Stale) {
        m_holdTimeouts = 0;
        if (m_owedSettled > 0)
            return false;
    } else {
        return false;
    }
    m_holding = false;
    return true;
}

void FirmwareTransfer::sendBlock(int sum)
{
    m_fwBlockAddress = Hex::BinString2(quint16(m_fwBlockStart));
    m_fwBlockSum = Hex::BinString2(quint16(sum));
    m_log.LogPrintCont(".");
    m_fwStep = Sent;
    // Each copy adds a debt, even a datagram that failed to go out; holdEnds() writes off what is
    // never answered.
    ++m_owedCurrent;
    m_sinceSend = 0;
    ClearFwFrames();
    const QList<QByteArray> payloads = FirmwareFrames::blockPayloads(quint16(m_fwBlockStart), m_fwBlock);
    for (const QByteArray &payload : payloads)
        WriteFwFrame(payload);
    FlushFwFrames();
}

// The end frame goes out before the channel closes, and no answer to it is awaited: the ticks have
// already stopped.
void FirmwareTransfer::endSequence()
{
    m_image.clear();
    m_log.LogPrint(" ");
    m_log.LogPrint("End...");
    m_fwStep = Idle;
    m_fwBlockAddress.clear();
    m_state.fwState = 0;
    m_sink.stopTicks();
    ClearFwFrames();
    WriteFwFrame(FirmwareFrames::endPayload());
    FlushFwFrames();
    m_sink.CloseChannel();
    emit finished(Outcome::Completed);
}

// Sends no end frame, so the gateway is not told that the update is complete, and drops frames
// still gathered for UDP.
void FirmwareTransfer::abandon(Outcome outcome, const QString &line)
{
    m_image.clear();
    if (m_marksOpen)
        m_log.LogPrint(" ");
    m_log.LogPrint(line);
    m_fwStep = Idle;
    m_fwBlockAddress.clear();
    m_state.fwState = 0;
    m_sink.stopTicks();
    ClearFwFrames();
    m_sink.CloseChannel();
    emit finished(outcome);
}

bool FirmwareTransfer::udp() const
{
    return m_state.commPort == CommPort::Udp;
}
