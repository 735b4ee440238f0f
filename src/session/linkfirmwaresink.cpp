#include "linkfirmwaresink.h"

#include "gatewaylink.h"
#include "receiveloop.h"

void LinkFirmwareSink::WriteBuf(const QByteArray &bytes)
{
    m_link.dispatch().WriteBuf(bytes);
}

void LinkFirmwareSink::WriteBufCOM(const QByteArray &bytes)
{
    m_link.serial().WriteBuf(bytes);
}

bool LinkFirmwareSink::WriteBufUDP(const QByteArray &bytes)
{
    return m_link.udp().WriteBuf(bytes);
}

void LinkFirmwareSink::CloseChannel()
{
    m_link.dispatch().CloseChannel();
}

void LinkFirmwareSink::startTicks()
{
    m_loop.start();
}

void LinkFirmwareSink::stopTicks()
{
    m_loop.stop();
}
