#pragma once

#include "firmwaresink.h"

class GatewayLink;
class ReceiveLoop;

// A firmware transfer's way to the gateway: its frames over the link, its replies through the receive
// loop, whose tick hands each reply frame (or each silent tick) to the transfer.
class LinkFirmwareSink : public FirmwareSink
{
public:
    LinkFirmwareSink(GatewayLink &link, ReceiveLoop &loop) : m_link(link), m_loop(loop) {}

    void WriteBuf(const QByteArray &bytes) override;
    void WriteBufCOM(const QByteArray &bytes) override;
    bool WriteBufUDP(const QByteArray &bytes) override;
    void CloseChannel() override;
    void startTicks() override;
    void stopTicks() override;

private:
    GatewayLink &m_link;
    ReceiveLoop &m_loop;
};
