/*
 * Holds the part of a gateway channel that serial and UDP share: public operations raise the depth
 * in LinkState, then run the virtual steps of the concrete channel. receive() appends to SerBuffer
 * within the limit that admit() enforces, and the reads take bytes out again, the reply readers
 * leaving bus frames behind in arrival order. Waiting reads alternate poll() with a local event
 * loop, so other handlers can run, and change the shared state, before a read returns.
 */
#include "channel.h"

#include "appstate.h"
#include "eventlog.h"
#include "frontend.h"
#include "gatewayreply.h"
#include "linkwait.h"

#include <QDeadlineTimer>

namespace {

// Counts one operation of the link for as long as it runs, nested ones included.
class Busy
{
public:
    // A counter rather than a flag: a read started by a handler inside another read's wait takes
    // depth from 1 to 2, and its end must not mark the outer one as finished.
    explicit Busy(LinkState &link) : m_link(link) { ++m_link.depth; }
    ~Busy() { --m_link.depth; }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    LinkState &m_link;
};

} // namespace

Channel::Channel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, QObject *parent)
    : QObject(parent), m_state(state), m_link(link), m_log(log), m_frontend(frontend)
{}

qint16 Channel::TryConnect(qint32 &baudRate)
{
    const Busy busy(m_link);
    // Cleared before the attempt, so that a connect that fails does not leave the previous
    // gateway's version standing.
    m_link.firmwareVersion.clear();
    return connectChannel(baudRate);
}

void Channel::CloseChannel()
{
    const Busy busy(m_link);
    closeChannel();
}

bool Channel::WriteBuf(const QByteArray &bytes)
{
    const Busy busy(m_link);
    return writeBytes(bytes);
}

QByteArray Channel::ReadWait(qint64 length, int timeout)
{
    const Busy busy(m_link);
    // A timeout of 5 gives 500 ms; a negative one counts as 0, which leaves a single poll.
    const QDeadlineTimer deadline(WaitUnit * std::max(timeout, 0));
    for (;;) {
        // Polling comes before the deadline test, so bytes that arrive during the last wait are
        // still collected.
        const bool brought = poll();
        if (m_link.SerBuffer.size() >= length || deadline.hasExpired())
            break;
        // Waits only after a poll that brought nothing; otherwise it polls again at once, as more
        // may be queued without a new signal.
        if (!brought)
            LinkWait::untilSignal(this, &Channel::arrived, deadline);
    }
    return handOut(length);
}

QByteArray Channel::ReadNoWait(qint64 length)
{
    const Busy busy(m_link);
    poll();
    return handOut(length);
}

QByteArray Channel::ReadReply(qint64 length, int timeout)
{
    GatewayReply::Split split = GatewayReply::split(ReadWait(length, timeout));
    // These frames arrived before whatever SerBuffer still holds, hence prepend and not append.
    m_link.SerBuffer.prepend(split.frames);
    return split.reply;
}

QByteArray Channel::ReadReplyAfterFrames(qint64 length, int timeout)
{
    const Busy busy(m_link);
    QByteArray &buffer = m_link.SerBuffer;
    const QDeadlineTimer deadline(WaitUnit * std::max(timeout, 0));
    GatewayReply::Ahead ahead;
    for (;;) {
        const bool brought = poll();
        ahead = GatewayReply::framesAhead(buffer);
        // With 4 bytes of frames ahead and a length of 3, this needs 7 bytes in the buffer. At the
        // deadline a shorter reply is handed out as it is.
        if ((ahead.replyFollows && buffer.size() - ahead.frames >= length) || deadline.hasExpired())
            break;
        if (!brought)
            LinkWait::untilSignal(this, &Channel::arrived, deadline);
    }
    if (!ahead.replyFollows)
        return {};
    const QByteArray reply = buffer.mid(ahead.frames, length);
    buffer.remove(ahead.frames, reply.size());
    if (buffer.isEmpty())
        m_link.dropping = false;
    return reply;
}

void Channel::Flush()
{
    const Busy busy(m_link);
    // Must precede the dump: a channel may move its queue behind SerBuffer, and those bytes are
    // then logged and cleared too.
    flushQueues();
    dumpSerBuffer();
}

QByteArray Channel::handOut(qint64 length)
{
    QByteArray &buffer = m_link.SerBuffer;
    if (buffer.size() > length) {
        const QByteArray out = buffer.left(length);
        buffer.remove(0, length);
        return out;
    }
    m_link.dropping = false;
    return std::exchange(buffer, QByteArray());
}

qsizetype Channel::admit(qsizetype queued, qsizetype incoming)
{
    // With 1048000 bytes in SerBuffer and 500 queued, 76 fit: of 100 incoming, 76 are taken and 24
    // count as dropped.
    const qsizetype room = std::max<qsizetype>(0, ReceiveLimit - m_link.SerBuffer.size() - queued);
    const qsizetype taken = std::min(room, incoming);
    if (taken < incoming) {
        m_link.droppedBytes += incoming - taken;
        if (!m_link.dropping) {
            m_link.dropping = true;
            m_log.LogPrint(QByteArray("receive buffer full (") + QByteArray::number(ReceiveLimit) +
                           " bytes unread): received bytes dropped");
        }
    }
    return taken;
}

void Channel::receive(QByteArrayView bytes)
{
    m_link.SerBuffer.append(bytes.first(admit(0, bytes.size())));
}

void Channel::dumpSerBuffer()
{
    QByteArray &buffer = m_link.SerBuffer;
    if (buffer.isEmpty())
        return;
    m_log.LogPrint(QByteArray::number(buffer.size()) + " bytes flushed: ");
    m_log.LogPrint(buffer.toHex().toUpper());
    buffer.clear();
    m_link.dropping = false;
}

void Channel::showClosed()
{
    m_state.busMode = BusMode::Unknown;
    m_frontend.setCaption(IdleCaption);
}
