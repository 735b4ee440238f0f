/*
 * Forwards each operation to the serial or the UDP channel, as chosen() picks it from commPort in
 * the shared AppState. The choice is made anew on every call, so commPort has to stay the same
 * from connect to close for the close to reach the channel that was opened.
 */
#include "channeldispatch.h"

#include "appstate.h"
#include "channel.h"

ChannelDispatch::ChannelDispatch(const AppState &state, Channel &serial, Channel &udp)
    : m_state(state), m_serial(serial), m_udp(udp)
{}

Channel &ChannelDispatch::chosen() const
{
    return m_state.commPort == CommPort::Udp ? m_udp : m_serial;
}

qint16 ChannelDispatch::TryConnect(qint32 &baudRate)
{
    return chosen().TryConnect(baudRate);
}

void ChannelDispatch::CloseChannel()
{
    chosen().CloseChannel();
}

void ChannelDispatch::WriteBuf(const QByteArray &bytes)
{
    // The channel's result ends here; only a call on the channel itself can see it.
    chosen().WriteBuf(bytes);
}

QByteArray ChannelDispatch::ReadWait(qint64 length, int timeout)
{
    return chosen().ReadWait(length, timeout);
}

QByteArray ChannelDispatch::ReadNoWait(qint64 length)
{
    return chosen().ReadNoWait(length);
}

QByteArray ChannelDispatch::ReadReply(qint64 length, int timeout)
{
    return chosen().ReadReply(length, timeout);
}

QByteArray ChannelDispatch::ReadReplyAfterFrames(qint64 length, int timeout)
{
    return chosen().ReadReplyAfterFrames(length, timeout);
}

void ChannelDispatch::Flush()
{
    chosen().Flush();
}
