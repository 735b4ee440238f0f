#include "channeldispatch.h"

#include "appstate.h"
#include "serialchannel.h"
#include "udpchannel.h"

ChannelDispatch::ChannelDispatch(AppState &state, SerialChannel &serial, UdpChannel &udp)
    : m_state(state), m_serial(serial), m_udp(udp)
{}

bool ChannelDispatch::udpChosen() const
{
    return m_state.commPort == CommPort::Udp;
}

qint16 ChannelDispatch::TryConnect(qint32 &iBaud)
{
    return udpChosen() ? m_udp.TryConnectUDP(iBaud) : m_serial.TryConnectCOM(iBaud);
}

void ChannelDispatch::CloseChannel()
{
    udpChosen() ? m_udp.CloseUDP() : m_serial.CloseCOM();
}

void ChannelDispatch::WriteBuf(const QByteArray &sString)
{
    if (udpChosen())
        m_udp.WriteBufUDP(sString);
    else
        m_serial.WriteBufCOM(sString);
}

QByteArray ChannelDispatch::ReadWait(qint64 length, int timeout)
{
    return udpChosen() ? m_udp.ReadWaitUDP(length, timeout) : m_serial.ReadWaitCOM(length, timeout);
}

QByteArray ChannelDispatch::ReadNoWait(qint64 length)
{
    return udpChosen() ? m_udp.ReadNoWaitUDP(length) : m_serial.ReadNoWaitCOM(length);
}

void ChannelDispatch::Flush()
{
    udpChosen() ? m_udp.FlushUDP() : m_serial.FlushCOM();
}
