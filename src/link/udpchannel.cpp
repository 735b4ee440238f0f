/*
 * Runs the gateway link over one UDP socket, which is bound to a local port and left unconnected.
 * Connecting resolves the gateway's address, binds the socket and then probes the gateway through
 * this channel. Incoming datagrams are filtered by sender and collected in m_udpBufferIn, both on
 * the socket's signal and on a poll, until takeQueue moves them to the link's SerBuffer. On Linux
 * the socket's error queue is read as well, so that an unreachable gateway is reported by signal.
 * Writes restart the tick count that decides when a keep-alive is due.
 */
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

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

UdpChannel::UdpChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, UdpPorts ports,
                       QObject *parent)
    : Channel(state, link, log, frontend, parent), m_ports(ports)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpChannel::dataArrival);
}

qint16 UdpChannel::connectChannel(qint32 &baudRate)
{
    Q_UNUSED(baudRate);
    m_log.LogPrint("UDP port initialize");
    // The socket must be unbound before setUpSocket can bind it again, so a reconnect first lets
    // go of the local port.
    m_socket.abort();
    if (!setUpSocket()) {
        if (!GatewayAddress::isValid(m_gatewayText))
            m_log.LogPrint("UDP: " + GatewayAddress::problem(m_gatewayText).toLatin1());
        return setUpFailed();
    }
    GatewayProbe probe(m_state, m_log, m_frontend);
    const GatewayProbe::Result result = probe.run(*this, GatewayProbe::OnWriteFailure::Stop);
    // Taken before the result is looked at, so a failed probe replaces firmwareVersion too, while
    // lastVersion keeps the last one that was not empty.
    m_link.firmwareVersion = probe.version();
    if (!m_link.firmwareVersion.isEmpty())
        m_link.lastVersion = m_link.firmwareVersion;
    switch (result) {
    case GatewayProbe::Result::Answered:
        return 0;
    case GatewayProbe::Result::NoAnswer:
        // The same number as setUpFailed returns, but without its message box.
        return 1;
    case GatewayProbe::Result::WriteFailed:
        break;
    }
    return setUpFailed();
}

QString UdpChannel::silenceHint() const
{
    return QStringLiteral("no answer from the gateway at %1, UDP port %2: check the address, the network and "
                          "that the gateway is powered")
        .arg(m_gatewayText)
        .arg(m_ports.gateway);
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
    // The socket has to be of the gateway's address family, since an IPv4 socket cannot send to an
    // IPv6 address.
    const bool v6 = m_gateway.protocol() == QAbstractSocket::IPv6Protocol;
    // Not shared: a second program on our port must make the set-up fail, not steal the replies. Bound but
    // not connected, so that replies from another port of the gateway reach us as well.
    if (!m_socket.bind(v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, m_ports.local,
                       QAbstractSocket::DontShareAddress))
        return false;
#ifdef Q_OS_LINUX
    // Without it an unconnected socket never hears of a closed port or an unreachable host.
    const int on = 1;
    // The descriptor exists only once bind has succeeded, so the option cannot be set earlier.
    const int fd = int(m_socket.socketDescriptor());
    if (v6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on);
    else
        ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
#endif
    return true;
}

// Empties the socket's error queue, up to DequeueLimit entries, and returns the text of the first
// one that says the gateway cannot be reached. The result is empty when there is none, when the
// socket has no descriptor, and on systems other than Linux.
QString UdpChannel::takeNetworkErrors()
{
    QString why;
#ifdef Q_OS_LINUX
    const int fd = int(m_socket.socketDescriptor());
    if (fd < 0)
        return why;
    // Each datagram the network turned back, with the address it was sent to; bounded like DequeueUDP.
    for (int taken = 0; taken < DequeueLimit; ++taken) {
        sockaddr_storage to{};
        // The queue hands back the payload of the datagram that failed. Only its address and error
        // matter here, so one byte is enough and the rest is cut off.
        char data[1];
        iovec iov{data, sizeof data};
        alignas(cmsghdr) char control[512];
        msghdr message{};
        message.msg_name = &to;
        message.msg_namelen = sizeof to;
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_DONTWAIT makes an empty queue fail at once, which ends the loop instead of blocking.
        if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
            break;
        int error = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) ||
                (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
                sock_extended_err extended;
                // Copied out because CMSG_DATA need not be aligned for the structure.
                std::memcpy(&extended, CMSG_DATA(c), sizeof extended);
                error = int(extended.ee_errno);
            }
        }
        QHostAddress address;
        quint16 port = 0;
        if (to.ss_family == AF_INET || to.ss_family == AF_INET6) {
            address.setAddress(reinterpret_cast<const sockaddr *>(&to));
            port = ntohs(to.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6 *>(&to)->sin6_port
                                                  : reinterpret_cast<const sockaddr_in *>(&to)->sin_port);
        }
        const bool gateway =
            port == m_ports.gateway && address.isEqual(m_gateway, QHostAddress::TolerantConversion);
        // Other errors are taken off the queue as well but not reported.
        const bool lost =
            error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH || error == EHOSTDOWN;
        if (gateway && lost && why.isEmpty())
            why = qt_error_string(error);
    }
    // The pending error the queue left behind, which the next receive would otherwise report.
    int pending = 0;
    // Reading SO_ERROR also clears it; the value is not used.
    socklen_t length = sizeof pending;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
#endif
    return why;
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
    // The loop is also the lookup's context object: once it is destroyed on return, a late result
    // can no longer call the lambda, which refers to these locals.
    QEventLoop loop;
    const int id = QHostInfo::lookupHost(text, &loop, [&found, &loop](const QHostInfo &info) {
        found = info;
        loop.quit();
    });
    // A result that is already there must skip the loop, because a quit before exec has no effect.
    if (!found) {
        QTimer::singleShot(HostLookupTimeout, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!found) {
        QHostInfo::abortHostLookup(id);
        return std::nullopt;
    }
    const QList<QHostAddress> addresses = found->addresses();
    // The first IPv4 address wins wherever it stands: IPv6, IPv4 gives the second entry, IPv6
    // alone the first. A failed lookup has no addresses and gives nullopt.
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

// True means that the system accepted the whole datagram, not that it arrived. The tick count
// restarts even when the write fails.
bool UdpChannel::writeBytes(const QByteArray &bytes)
{
    m_udpTimeout = 0;
    ++m_sends;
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
        // Stops at the first datagram from the gateway, so a call queues at most one.
        if (takeDatagram(m_socket.receiveDatagram()))
            return;
    }
}

bool UdpChannel::takeDatagram(const QNetworkDatagram &datagram)
{
    // Only the address is compared, not the port. The tolerant comparison lets an IPv4 address
    // match its IPv6-mapped form.
    if (!datagram.isValid() || !datagram.senderAddress().isEqual(m_gateway, QHostAddress::TolerantConversion))
        return false;
    const QByteArray data = datagram.data();
    // Only the leading bytes that admit allows are kept and the rest of the datagram is dropped.
    // m_udpBufferLen grows by the same number, to stay equal to the buffer's size.
    const qsizetype taken = admit(m_udpBufferIn.size(), data.size());
    m_udpBufferIn.append(QByteArrayView(data).first(taken));
    m_udpBufferLen += taken;
    return true;
}

void UdpChannel::dataArrival()
{
    if (m_socket.state() == QAbstractSocket::BoundState && !m_socket.hasPendingDatagrams()) {
        // No datagram: the network reported on one of ours. The socket signals again only once a read has
        // been tried, so one is; a datagram that came in between is taken like any other.
        reportNetworkErrors();
        takeDatagram(m_socket.receiveDatagram(MaxDatagram));
    } else {
        DequeueUDP();
    }
    emit arrived();
}

void UdpChannel::reportNetworkErrors()
{
    const QString unreachable = takeNetworkErrors();
    if (!unreachable.isEmpty())
        emit gatewayUnreachable(unreachable);
}

bool UdpChannel::poll()
{
    DequeueUDP();
    // Tests the whole queue, so bytes that dataArrival collected earlier count too.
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

// Adds ticks that passed uncounted, with negative values taken as 0. The sum is capped at
// KeepAliveTicks, so after a long sleep the next countKeepAliveTick goes one over the limit and
// sends a single keep-alive.
void UdpChannel::countSleptTicks(qint64 ticks)
{
    m_udpTimeout = qint16(std::min<qint64>(m_udpTimeout + std::max<qint64>(ticks, 0), KeepAliveTicks));
}

void UdpChannel::countKeepAliveTick()
{
    ++m_udpTimeout;
    if (m_udpTimeout > KeepAliveTicks) {
        // Reset here as well as in writeBytes, because SendKeepAlive writes nothing when another
        // port is selected.
        m_udpTimeout = 0;
        SendKeepAlive();
    }
}
