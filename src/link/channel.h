#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QObject>
#include <QString>

#include <chrono>

struct AppState;
class EventLog;
class Frontend;

// What the gateway link keeps for both channels. Only the link writes it.
struct LinkState
{
    // Bytes received and not yet handed out: both channels append at the end and hand out from the front.
    QByteArray SerBuffer;
    // Channel operations under way. A wait or a write lets other handlers run inside it, so above 0 means
    // that such a handler interrupted the link.
    int depth = 0;
    // Received bytes dropped at the receive limit, in all; and whether a drop was logged since SerBuffer
    // last ran empty.
    qint64 droppedBytes = 0;
    bool dropping = false;
    // The firmware version the gateway reported to the last connect; empty when it reported none.
    QByteArray firmwareVersion;
    // The last version any connect reported, kept when later connects report none.
    QByteArray lastVersion;
};

// One channel to the gateway: the serial port or UDP. The six operations below are what the rest of the
// tool calls; each runs the channel's own steps (the virtual functions) and keeps LinkState::depth while
// it runs. Reads hand out from SerBuffer the same way on both channels.
class Channel : public QObject
{
    Q_OBJECT

public:
    // A read's wait budget is this much time for each unit of its `timeout`.
    static constexpr std::chrono::milliseconds WaitUnit{100};
    // The most received bytes kept unread, SerBuffer and a channel's queue together. The receive loop takes
    // only so many frames a tick, so a gateway that floods the link would otherwise grow them without end;
    // what comes beyond is dropped, and the drop logged once until SerBuffer has run empty again. Far more
    // than a gateway's normal output between two reads.
    static constexpr qsizetype ReceiveLimit = qsizetype(1) << 20;

    static constexpr QLatin1String IdleCaption{"Ponteva"};
    static constexpr QLatin1String KnxCaption{"Ponteva - KNX MODE"};
    static constexpr QLatin1String ScsCaption{"Ponteva - SCS MODE"};

    // Opens the channel and identifies the gateway: 0 when the caller may go on.
    qint16 TryConnect(qint32 &baudRate);
    // Closes the channel, forgets the bus mode and shows the idle caption. SerBuffer stays as it is.
    void CloseChannel();
    // Sends every byte, in order. False when the channel could not take them; callers other than the
    // connect do not look, as a write reports nothing to them.
    bool WriteBuf(const QByteArray &bytes);
    // At most `length` bytes: polls once, then again until SerBuffer holds `length` bytes or `timeout`
    // wait units have passed.
    QByteArray ReadWait(qint64 length, int timeout);
    // One poll, then at most `length` bytes. Never waits.
    QByteArray ReadNoWait(qint64 length);
    // A reply read as ReadWait reads it, ended by GatewayReply's rule: the frames that followed it in the
    // wait go back to the front of SerBuffer, to be read as frames.
    QByteArray ReadReply(qint64 length, int timeout);
    // A reply of at most `length` bytes that frames may come ahead of (GatewayReply::framesAhead): they stay
    // at the front of SerBuffer, in order, to be read as frames, and the reply is what follows them. Polls
    // as ReadWait does, until `length` bytes of the reply are there or `timeout` wait units have passed; an
    // empty reply when only frames, or nothing, came.
    QByteArray ReadReplyAfterFrames(qint64 length, int timeout);
    // Discards everything received so far, logging what SerBuffer (with the channel's queue) held.
    void Flush();
    // The line logged when the gateway did not answer at all: which channel was asked and what to check.
    virtual QString silenceHint() const = 0;
    // Whether the channel holds received bytes that no poll has moved to SerBuffer yet. Bytes still in the
    // system's own buffers are not counted: they signal their arrival.
    virtual bool holdsUnread() const = 0;

signals:
    // Bytes may have arrived, or the channel failed: wakes a waiting read, whose next poll tells which.
    void arrived();

protected:
    Channel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, QObject *parent);

    virtual qint16 connectChannel(qint32 &baudRate) = 0;
    virtual void closeChannel() = 0;
    virtual bool writeBytes(const QByteArray &bytes) = 0;
    // Moves what has arrived into SerBuffer; true when it brought anything.
    virtual bool poll() = 0;
    // The channel's part of a flush: its own queues are emptied (or moved behind SerBuffer).
    virtual void flushQueues() = 0;

    // busMode and the caption of a closed channel.
    void showClosed();
    // Appends received bytes to SerBuffer, as far as ReceiveLimit leaves room.
    void receive(QByteArrayView bytes);
    // How many of `incoming` bytes fit into a channel queue holding `queued`, beside SerBuffer; the rest
    // counts as dropped.
    qsizetype admit(qsizetype queued, qsizetype incoming);

    AppState &m_state;
    LinkState &m_link;
    EventLog &m_log;
    Frontend &m_frontend;

private:
    // The first `length` bytes of SerBuffer (all of it when shorter); the rest stays.
    QByteArray handOut(qint64 length);
    // Logs the count and the hex of SerBuffer (when not empty) and empties it.
    void dumpSerBuffer();
};
