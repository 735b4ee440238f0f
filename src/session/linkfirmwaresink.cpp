/*
 * Forwards a transfer's calls and keeps no state: WriteBuf goes through the dispatch, the COM and
 * UDP variants straight to their own channel, and tick requests to the receive loop's timer.
 */
#include "linkfirmwaresink.h"

#include "gatewaylink.h"
#include "receiveloop.h"

void LinkFirmwareSink::WriteBuf(const QByteArray &sString)
{
    m_link.dispatch().WriteBuf(sString);
}

void LinkFirmwareSink::WriteBufCOM(const QByteArray &sString)
{
    m_link.serial().WriteBuf(sString);
}

bool LinkFirmwareSink::WriteBufUDP(const QByteArray &sString)
{
    return m_link.udp().WriteBuf(sString);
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
