#pragma once

#include "udpchannel.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <chrono>

class ModComm;

// Asks a gateway whether it is there, without holding the window: "@q" on a serial port or to a UDP
// gateway, and an answer beginning "qk" or "k" within ReplyTime. Nothing is logged and nothing is shown;
// the port or socket is the ping's own until it finishes, so the channel must be closed meanwhile and the
// ping cancelled before anyone opens it.
class GatewayPing : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds ReplyTime{500};
    static constexpr std::chrono::milliseconds ReadInterval{20};

    explicit GatewayPing(ModComm &comm, QObject *parent = nullptr);
    ~GatewayPing() override;

    // The gateway on COMn (its device as the port module maps it), at `baud` 8N1.
    void pingSerial(qint16 port, qint32 baud);
    // The gateway at `address` (an IP address or a name), from our local port to its port.
    void pingUdp(const QString &address, UdpPorts ports);
    // Ends a ping under way, releasing its port or socket; finished() is not emitted.
    void cancel();
    bool running() const { return m_kind != Kind::None; }

    // A reply to "@q" from a gateway that is there.
    static bool isAnswer(QByteArrayView reply) { return reply.startsWith("qk") || reply.startsWith('k'); }

signals:
    // Emitted once per ping, never from inside pingSerial() or pingUdp().
    void finished(bool answered);

private:
    enum class Kind { None, Serial, Udp };

    void readSerial();
    void readUdp();
    void sendUdp(const QHostAddress &gateway);
    void finish(bool answered);
    void release();

    ModComm &m_comm;
    Kind m_kind = Kind::None;
    qint16 m_port = 0;
    UdpPorts m_ports;
    QHostAddress m_gateway;
    int m_lookupId = -1;
    QUdpSocket m_socket;
    QByteArray m_reply;
    QTimer m_deadline;
    QTimer m_reads;
};
