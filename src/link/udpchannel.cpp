#include "udpchannel.h"

#include "appstate.h"
#include "eventlog.h"
#include "frontend.h"
#include "gatewayaddress.h"
#include "gatewayprobe.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>

UdpChannel::UdpChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, UdpPorts ports,
                       QObject *parent)
    : Channel(state, link, log, frontend, parent), m_ports(ports)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpChannel::dataArrival);
}

qint16 UdpChannel::connectChannel(qint32 &iBaud)
{
    Q_UNUSED(iBaud);
    m_log.LogPrint("UDP port initialize");
    m_silentTicks = 0;
    m_socket.abort();
    if (!setUpSocket()) {
        if (!GatewayAddress::isValid(m_gatewayText))
            m_log.LogPrint("UDP: " + GatewayAddress::problem(m_gatewayText).toLatin1());
        return setUpFailed();
    }
    switch (GatewayProbe(m_state, m_log, m_frontend).run(*this, GatewayProbe::OnWriteFailure::Stop)) {
    case GatewayProbe::Result::Answered:
        return 0;
    case GatewayProbe::Result::NoAnswer:
        return 1;
    case GatewayProbe::Result::WriteFailed:
        break;
    }
    return setUpFailed();
}

qint16 UdpChannel::setUpFailed()
{
    m_frontend.showMessage(QStringLiteral("UDP connection error - restart the app"));
    return 1;
}

bool UdpChannel::setUpSocket()
{
    const std::optional<QHostAddress> gateway = resolveGateway();
    if (!gateway)
        return false;
    m_gateway = *gateway;
    const bool v6 = m_gateway.protocol() == QAbstractSocket::IPv6Protocol;
    // Not shared: a second program on our port must make the set-up fail, not steal the replies. Bound but
    // not connected, so that replies from another port of the gateway reach us as well.
    return m_socket.bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, m_ports.local,
                         QAbstractSocket::DontShareAddress);
}

std::optional<QHostAddress> UdpChannel::resolveGateway() const
{
    const QString &text = m_gatewayText;
    QHostAddress literal;
    if (literal.setAddress(text))
        return literal;
    if (text.trimmed().isEmpty())
        return std::nullopt;

    // A name: look it up, but never hold the window longer than the lookup timeout.
    std::optional<QHostInfo> found;
    QEventLoop loop;
    const int id = QHostInfo::lookupHost(text, &loop, [&found, &loop](const QHostInfo &info) {
        found = info;
        loop.quit();
    });
    if (!found) {
        QTimer::singleShot(HostLookupTimeout, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!found) {
        QHostInfo::abortHostLookup(id);
        return std::nullopt;
    }
    const QList<QHostAddress> addresses = found->addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    }
    if (!addresses.isEmpty())
        return addresses.front();
    return std::nullopt;
}

void UdpChannel::closeChannel()
{
    showClosed();
    m_socket.abort();
    m_log.LogPrint("UDP CHANNEL CLOSED");
}

bool UdpChannel::writeBytes(const QByteArray &bytes)
{
    m_udpTimeout = 0;
    if (m_socket.state() != QAbstractSocket::BoundState)
        return false;
    return m_socket.writeDatagram(bytes, m_gateway, m_ports.gateway) == bytes.size();
}

void UdpChannel::DequeueUDP()
{
    const auto state = m_socket.state();
    if (state != QAbstractSocket::BoundState && state != QAbstractSocket::ConnectedState)
        return;
    // Datagrams from anyone else are dropped as if they had never come; a flood of them is taken in bounded
    // portions, so that no call runs for ever.
    for (int dequeued = 0; dequeued < DequeueLimit && m_socket.hasPendingDatagrams(); ++dequeued) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid() ||
            !datagram.senderAddress().isEqual(m_gateway, QHostAddress::TolerantConversion)) {
            continue;
        }
        const QByteArray data = datagram.data();
        const qsizetype taken = admit(m_udpBufferIn.size(), data.size());
        m_udpBufferIn.append(QByteArrayView(data).first(taken));
        m_udpBufferLen += taken;
        m_silentTicks = 0;
        return;
    }
}

void UdpChannel::dataArrival()
{
    DequeueUDP();
    emit arrived();
}

bool UdpChannel::poll()
{
    DequeueUDP();
    if (m_udpBufferLen <= 0)
        return false;
    takeQueue();
    return true;
}

void UdpChannel::flushQueues()
{
    takeQueue();
}

void UdpChannel::takeQueue()
{
    m_link.SerBuffer += m_udpBufferIn;
    m_udpBufferIn.clear();
    m_udpBufferLen = 0;
}

void UdpChannel::SendKeepAlive()
{
    if (m_state.commPort == CommPort::Udp)
        WriteBuf(QByteArrayLiteral("@Keep_alive"));
}

void UdpChannel::countKeepAliveTick()
{
    ++m_udpTimeout;
    if (m_udpTimeout > KeepAliveTicks) {
        m_udpTimeout = 0;
        SendKeepAlive();
    }
    // While received bytes still wait unread the tool is behind the gateway, not the gateway silent: its
    // silence is counted from the moment the tool has caught up.
    // A closed socket has nothing pending, and asking it makes Qt warn.
    const auto state = m_socket.state();
    const bool open = state == QAbstractSocket::BoundState || state == QAbstractSocket::ConnectedState;
    if (!m_link.SerBuffer.isEmpty() || !m_udpBufferIn.isEmpty() || (open && m_socket.hasPendingDatagrams())) {
        m_silentTicks = 0;
        return;
    }
    if (m_state.commPort == CommPort::Udp && m_silentTicks < SilenceTicks && ++m_silentTicks == SilenceTicks)
        emit gatewaySilent();
}
