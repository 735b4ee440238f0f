#pragma once

#include <QByteArray>

// Where a firmware transfer's bytes go, and the receive loop's tick that brings the gateway's replies
// back. The window implements it over the gateway link and its timer; tests record it.
class FirmwareSink
{
public:
    virtual ~FirmwareSink() = default;

    // The start request, through the channel dispatch.
    virtual void WriteBuf(const QByteArray &bytes) = 0;
    // One frame on the serial channel.
    virtual void WriteBufCOM(const QByteArray &bytes) = 0;
    // One datagram on the UDP channel; false when it could not be sent.
    virtual bool WriteBufUDP(const QByteArray &bytes) = 0;
    virtual void CloseChannel() = 0;
    // The receive loop's 2 ms timer, which hands each reply, or each silence, back to the transfer.
    virtual void startTicks() = 0;
    virtual void stopTicks() = 0;
};
