#pragma once

#include "appstate.h"
#include "channel.h"
#include "channeldispatch.h"
#include "modcomm.h"
#include "serialchannel.h"
#include "udpchannel.h"

// The whole gateway link, owned by the window: the serial port module, the receive buffer both channels
// share, both channels and the dispatch over them. Everything goes through dispatch(), except the firmware
// transfer, which writes to a chosen channel directly, and the receive tick's keep-alive (udp()).
class GatewayLink
{
public:
    GatewayLink(AppState &state, EventLog &log, Frontend &frontend, UdpPorts ports = {});

    ModComm &modComm() { return m_modComm; }
    const ModComm &modComm() const { return m_modComm; }
    SerialChannel &serial() { return m_serial; }
    UdpChannel &udp() { return m_udp; }
    const UdpChannel &udp() const { return m_udp; }
    ChannelDispatch &dispatch() { return m_dispatch; }

    // The text of the window's address box; the UDP channel's next connect goes there.
    void setGatewayAddress(const QString &text) { m_udp.setGatewayAddress(text); }

    // True while a channel operation runs: a handler that finds it true was started from inside one of
    // the link's waits or writes, and must not read the channel (it would take a waiting caller's bytes).
    bool busy() const { return m_state.depth > 0; }
    // Bytes received and not yet handed out.
    const QByteArray &SerBuffer() const { return m_state.SerBuffer; }
    // The firmware version the gateway reported to the last connect; empty when it reported none.
    const QByteArray &firmwareVersion() const { return m_state.firmwareVersion; }
    // The bus of the last version a gateway reported, Unknown before any did.
    BusMode lastReportedBus() const
    {
        if (m_state.lastVersion.isEmpty())
            return BusMode::Unknown;
        return m_state.lastVersion.startsWith("KNX") ? BusMode::Knx : BusMode::Scs;
    }
    // Received bytes dropped because too many waited unread (Channel::ReceiveLimit).
    qint64 droppedBytes() const { return m_state.droppedBytes; }

private:
    LinkState m_state;
    ModComm m_modComm;
    SerialChannel m_serial;
    UdpChannel m_udp;
    ChannelDispatch m_dispatch;
};
