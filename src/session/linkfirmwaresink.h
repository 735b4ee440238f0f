#pragma once

#include "firmwaresink.h"

#include <QMetaObject>

class GatewayLink;
class ReceiveLoop;

// A firmware transfer's way to the gateway: its frames over the link, its replies through the receive
// loop, whose tick hands each reply frame (or each silent tick) to the transfer.
//
// On a serial port the line sets the pace: a block takes about 9 ms to cross at 115200 baud, and a reply
// left for the timer's next tick would wait another millisecond on average, a tenth more. So while the
// ticks run, bytes reaching a serial port also run a tick as soon as the event loop gets to them; bytes
// that come inside a wait or write of the link, or inside a tick, are left to the timer's next tick, as
// ever. Over UDP a reply comes back well within the tick that sent the block.
class LinkFirmwareSink : public FirmwareSink
{
public:
    LinkFirmwareSink(GatewayLink &link, ReceiveLoop &loop) : m_link(link), m_loop(loop) {}
    ~LinkFirmwareSink() override;
    LinkFirmwareSink(const LinkFirmwareSink &) = delete;
    LinkFirmwareSink &operator=(const LinkFirmwareSink &) = delete;

    void WriteBuf(const QByteArray &bytes) override;
    void WriteBufCOM(const QByteArray &bytes) override;
    bool WriteBufUDP(const QByteArray &bytes) override;
    void CloseChannel() override;
    void startTicks() override;
    void stopTicks() override;

private:
    void arrived(qint16 port);

    GatewayLink &m_link;
    ReceiveLoop &m_loop;
    QMetaObject::Connection m_arrivals;
};
