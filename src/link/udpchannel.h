#pragma once

#include "channel.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <chrono>
#include <optional>

// Our local port and the gateway's port.
struct UdpPorts
{
    quint16 local = 6969;
    quint16 gateway = 52056;
};

// The gateway channel over UDP: datagrams to the gateway's port, replies to our local port. Received
// datagrams gather in the queue udpBufferIn and move to SerBuffer on a read. Only datagrams from the
// gateway's address are taken, from whatever port it answers; anyone else on the network is ignored.
//
// A gateway owes no answer to a keep-alive, so its silence proves nothing. What does is the network's
// word after a send: a closed port or an unreachable host sends back an error, which the socket (not
// connected, so that any port of the gateway may answer) keeps in its error queue where the system lets
// it (Linux) and wakes the socket for; the socket's handler takes it from there and reports a gateway
// unreachable.
class UdpChannel : public Channel
{
    Q_OBJECT

public:
    // A gateway given by name is looked up for at most this long.
    static constexpr std::chrono::milliseconds HostLookupTimeout{3000};
    // The most datagrams one DequeueUDP looks at.
    static constexpr int DequeueLimit = 256;
    // Room for the largest datagram UDP carries.
    static constexpr qint64 MaxDatagram = 65536;
    // Receive ticks without a send after which the keep-alive goes out (on the next one).
    static constexpr qint16 KeepAliveTicks = 400;

    UdpChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, UdpPorts ports = {},
               QObject *parent = nullptr);

    // The text of the window's address box: an IPv4 or IPv6 address, or a name. Read by the next connect.
    void setGatewayAddress(const QString &text) { m_gatewayText = text; }
    QString gatewayAddress() const { return m_gatewayText; }
    quint16 gatewayPort() const { return m_ports.gateway; }
    QString silenceHint() const override;
    bool holdsUnread() const override { return m_udpBufferLen > 0; }

    // Takes the next datagram from the gateway into udpBufferIn, if one is waiting, dropping any from other
    // addresses before it. Never waits.
    void DequeueUDP();
    // "@Keep_alive" to the gateway, when the UDP channel is the chosen one.
    void SendKeepAlive();
    // One receive tick outside a firmware transfer: counts udpTimeout up and, once it passes KeepAliveTicks,
    // starts it again and calls SendKeepAlive. Every send of this channel sets it back to 0.
    void countKeepAliveTick();
    // Receive ticks that did not run (the receive loop slept), counted as countKeepAliveTick counts, short of
    // the keep-alive: that goes out on the next tick that runs.
    void countSleptTicks(qint64 ticks);
    UdpPorts ports() const { return m_ports; }

    QByteArray udpBufferIn() const { return m_udpBufferIn; }
    qint64 udpBufferLen() const { return m_udpBufferLen; }
    qint16 udpTimeout() const { return m_udpTimeout; }
    // Sends so far, of any kind: each one starts udpTimeout again.
    quint64 sends() const { return m_sends; }

signals:
    // The network said that a datagram to the gateway cannot arrive: its port is closed ("Connection
    // refused") or its host or network cannot be reached. Emitted from the socket's handler, which may run
    // inside a read's wait.
    void gatewayUnreachable(const QString &why);

protected:
    // 0: the gateway answered; 1: no answer, or the socket could not be set up (after the box
    // "UDP connection error - restart the app"). The baud rate is not used.
    qint16 connectChannel(qint32 &baudRate) override;
    void closeChannel() override;
    // One datagram; false when the socket could not send it.
    bool writeBytes(const QByteArray &bytes) override;
    bool poll() override;
    // Moves the queue behind SerBuffer; datagrams still in the socket stay there.
    void flushQueues() override;

private:
    // The socket's handler: a datagram came, or the network reported on one of ours.
    void dataArrival();
    // Appends a datagram from the gateway to udpBufferIn; false for an invalid one or one from elsewhere.
    bool takeDatagram(const QNetworkDatagram &datagram);
    void reportNetworkErrors();
    // Moves udpBufferIn to the end of SerBuffer.
    void takeQueue();
    qint16 setUpFailed();
    bool setUpSocket();
    // Takes what the network reported about our datagrams; the reason for the first that concerns the
    // gateway, or empty.
    QString takeNetworkErrors();
    std::optional<QHostAddress> resolveGateway() const;

    UdpPorts m_ports;
    QUdpSocket m_socket;
    QString m_gatewayText;
    QHostAddress m_gateway;
    // Datagram bytes taken from the socket and not yet moved to SerBuffer. The count is wide: a busy bus
    // between two reads must not overflow it.
    QByteArray m_udpBufferIn;
    qint64 m_udpBufferLen = 0;
    qint16 m_udpTimeout = 0;
    quint64 m_sends = 0;
};
