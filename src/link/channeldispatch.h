#pragma once

#include <QByteArray>

struct AppState;
class Channel;

// The six channel operations the rest of the tool uses. Each call goes to the channel chosen at that
// moment: commPort 99 is UDP, every other value the serial port of that number (which refuses anything
// but 1 to 4). Keeps no state of its own.
class ChannelDispatch
{
public:
    ChannelDispatch(const AppState &state, Channel &serial, Channel &udp);

    // The channel that commPort chooses now.
    Channel &chosen() const;

    // Opens the channel and identifies the gateway: 0 when the caller may go on.
    qint16 TryConnect(qint32 &baudRate);
    void CloseChannel();
    void WriteBuf(const QByteArray &bytes);
    // At most `length` bytes, once `length` are there or after `timeout` wait units.
    QByteArray ReadWait(qint64 length, int timeout);
    // One poll, then at most `length` bytes. Never waits.
    QByteArray ReadNoWait(qint64 length);
    // A reply, the frames after it left for the receive loop (Channel::ReadReply).
    QByteArray ReadReply(qint64 length, int timeout);
    // A reply behind the frames that came ahead of it, left for the receive loop
    // (Channel::ReadReplyAfterFrames).
    QByteArray ReadReplyAfterFrames(qint64 length, int timeout);
    void Flush();

private:
    const AppState &m_state;
    Channel &m_serial;
    Channel &m_udp;
};
