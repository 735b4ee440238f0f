/*
 * Sends "@q" over a serial port or a UDP socket and gathers bytes until they form an answer or the
 * deadline passes. Serial input is polled by a timer, UDP input is taken on readyRead, and a host
 * name is looked up before anything is sent. m_kind tells which ping is under way; handlers check
 * it because a ping can end while they run or wait. Both endings pass through release(), and only
 * finish() emits the signal.
 */
#include "gatewayping.h"

#include "modcomm.h"

#include <QHostInfo>
#include <QNetworkDatagram>

namespace {
const QByteArray query = QByteArrayLiteral("@q");
}

GatewayPing::GatewayPing(ModComm &comm, QObject *parent) : QObject(parent), m_comm(comm)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
    m_reads.setInterval(ReadInterval);
    connect(&m_reads, &QTimer::timeout, this, &GatewayPing::readSerial);
    connect(&m_socket, &QUdpSocket::readyRead, this, &GatewayPing::readUdp);
}

GatewayPing::~GatewayPing()
{
    // The serial port belongs to m_comm and would stay open after this object is gone.
    cancel();
}

void GatewayPing::pingSerial(qint16 port, qint32 baud)
{
    cancel();
    m_kind = Kind::Serial;
    m_port = port;
    m_reply.clear();
    m_deadline.start(ReplyTime);
    if (m_comm.CommOpen(port, QStringLiteral("COM%1").arg(port), LineSettings{.baudRate = baud}) != 0) {
        // A device that is still gone: the answer is no, after the event loop has turned.
        m_comm.CommClose(port);
        m_deadline.start(0);
        return;
    }
    // Drops bytes from before the query, so that an old "k" does not pass for the answer.
    m_comm.CommFlush(port);
    m_comm.CommWrite(port, query);
    // The write let the event loop run: the ping may have been cancelled meanwhile.
    if (m_kind == Kind::Serial)
        m_reads.start();
}

void GatewayPing::readSerial()
{
    QByteArray chunk;
    // CommRead runs an event pass in which the deadline or a cancel may end the ping, hence the
    // check before each read and again after the loop.
    while (m_kind == Kind::Serial && m_comm.CommRead(m_port, chunk, ModComm::ReadChunk) > 0)
        m_reply += chunk;
    if (m_kind == Kind::Serial && isAnswer(m_reply))
        finish(true);
}

void GatewayPing::pingUdp(const QString &address, UdpPorts ports)
{
    cancel();
    m_kind = Kind::Udp;
    m_ports = ports;
    m_reply.clear();
    // Started before the lookup, so resolving a name uses up part of ReplyTime.
    m_deadline.start(ReplyTime);
    QHostAddress literal;
    if (literal.setAddress(address)) {
        sendUdp(literal);
        return;
    }
    if (address.trimmed().isEmpty()) {
        m_deadline.start(0);
        return;
    }
    m_lookupId = QHostInfo::lookupHost(address, this, [this](const QHostInfo &info) {
        // Cleared first, so that release() does not abort a lookup that has already ended.
        m_lookupId = -1;
        if (m_kind != Kind::Udp || info.addresses().isEmpty())
            return; // the deadline answers
        sendUdp(info.addresses().front());
    });
}

void GatewayPing::sendUdp(const QHostAddress &gateway)
{
    m_gateway = gateway;
    const bool v6 = gateway.protocol() == QAbstractSocket::IPv6Protocol;
    // Our local port, not shared, as the channel binds it: the gateway may answer there whatever port
    // asked.
    if (!m_socket.bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, m_ports.local,
                       QAbstractSocket::DontShareAddress) ||
        m_socket.writeDatagram(query, gateway, m_ports.gateway) != query.size()) {
        m_socket.abort();
        // With a literal address this runs inside pingUdp(); the zero timer delays finished(false)
        // until the event loop runs.
        m_deadline.start(0);
    }
}

void GatewayPing::readUdp()
{
    while (m_kind == Kind::Udp && m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        // Datagrams from other senders are taken off the queue but not added to the reply.
        if (datagram.isValid() &&
            datagram.senderAddress().isEqual(m_gateway, QHostAddress::TolerantConversion))
            m_reply += datagram.data();
    }
    if (m_kind == Kind::Udp && isAnswer(m_reply))
        finish(true);
}

void GatewayPing::finish(bool answered)
{
    if (m_kind == Kind::None)
        return;
    // Released before the signal, so a receiver can open the port or start another ping at once.
    release();
    emit finished(answered);
}

void GatewayPing::cancel()
{
    if (m_kind != Kind::None)
        release();
}

void GatewayPing::release()
{
    const Kind kind = m_kind;
    // Set before CommClose, which may run an event loop while draining: handlers called there then
    // find no ping to end twice.
    m_kind = Kind::None;
    m_deadline.stop();
    m_reads.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (kind == Kind::Serial)
        m_comm.CommClose(m_port);
    m_socket.abort();
}
