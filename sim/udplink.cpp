/*
 * Serves many UDP senders over one socket by giving each address and port its own PeerSession.
 * readDatagrams() finds or creates the peer, renews its silence timer and passes the bytes to the
 * session; the session answers through the sink that peerFor() gave it. A repeating timer removes
 * peers that stayed silent too long. The online flag is checked on both paths, at reception and in
 * the sink.
 */
#include "udplink.h"

#include "simlog.h"
#include "simoptions.h"
#include "transcript.h"

#include <QNetworkDatagram>

namespace {
constexpr std::chrono::milliseconds IdleCheck{250};

QString peerName(const QHostAddress &address, quint16 port)
{
    return Endpoint{address, port}.text();
}
} // namespace

UdpLink::UdpLink(const SimOptions &options, SimulatedBus &bus, const SimLog &log, Transcript &transcript,
                 QObject *parent)
    : QObject(parent), m_options(options), m_bus(bus), m_log(log), m_transcript(transcript)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpLink::readDatagrams);
    connect(&m_idleTimer, &QTimer::timeout, this, &UdpLink::forgetIdlePeers);
}

UdpLink::~UdpLink() = default;

bool UdpLink::open(QString *error)
{
    if (!m_socket.bind(m_options.udp.host, m_options.udp.port)) {
        *error = QStringLiteral("UDP %1: %2").arg(m_options.udp.text(), m_socket.errorString());
        return false;
    }
    // An idle timeout of 0 leaves the timer stopped, so peers are kept for good. Otherwise a peer
    // goes at the first check after its time is up, up to about 250 ms late.
    if (m_options.udpIdleTimeout.count() > 0)
        m_idleTimer.start(IdleCheck);
    m_log.info(QStringLiteral("UDP listening on %1").arg(boundAddress()));
    return true;
}

QString UdpLink::boundAddress() const
{
    return Endpoint{m_socket.localAddress(), m_socket.localPort()}.text();
}

bool UdpLink::anySessionOpen() const
{
    for (const auto &[key, peer] : m_peers)
        if (peer.session->sessionOpen())
            return true;
    return false;
}

UdpLink::Peer &UdpLink::peerFor(const QHostAddress &address, quint16 port)
{
    const QString key = peerName(address, port);
    auto it = m_peers.find(key);
    if (it != m_peers.end())
        return it->second;

    const QString name = QStringLiteral("udp ") + key;
    m_log.info(QStringLiteral("%1: new peer").arg(name));
    m_transcript.note(name, QStringLiteral("new peer"));
    // The session keeps this sink beyond the present call, so address, port and name are captured
    // by value. The online flag is read at each send, so a change also affects existing peers.
    auto sink = [this, address, port, name](const QByteArray &bytes) {
        if (!m_online) {
            m_transcript.note(name, QStringLiteral("%1 byte(s) lost, off the network").arg(bytes.size()));
            return;
        }
        m_transcript.record(name, Transcript::Direction::Sent, bytes);
        // A failed send returns -1, which differs from the size as well. The bytes are already in
        // the transcript by then.
        if (m_socket.writeDatagram(bytes, address, port) != bytes.size())
            m_log.error(QStringLiteral("%1: send failed: %2").arg(name, m_socket.errorString()));
    };
    Peer peer;
    peer.session = std::make_unique<PeerSession>(name, PeerSession::Link::Udp, m_options, m_bus, m_log,
                                                 m_transcript, sink);
    // References into a std::map survive later insertions, so the caller may go on using the
    // result. The new peer's lastHeard is not running yet; the caller has to start it before
    // forgetIdlePeers() reads it.
    return m_peers.emplace(key, std::move(peer)).first->second;
}

void UdpLink::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // The datagram has already been taken from the socket, so it is lost rather than delivered
        // late. It creates no peer and renews no timer, so known peers can expire while the
        // gateway is off the network.
        if (!m_online) {
            m_transcript.note(QStringLiteral("udp ") +
                                  peerName(datagram.senderAddress(), quint16(datagram.senderPort())),
                              QStringLiteral("%1 byte(s) lost, off the network").arg(datagram.data().size()));
            continue;
        }
        Peer &peer = peerFor(datagram.senderAddress(), quint16(datagram.senderPort()));
        peer.lastHeard.start();
        m_transcript.record(peer.session->name(), Transcript::Direction::Received, datagram.data());
        peer.session->receive(datagram.data());
    }
}

void UdpLink::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    m_log.info(online ? QStringLiteral("UDP: back on the network") : QStringLiteral("UDP: off the network"));
    m_transcript.note(QStringLiteral("udp"),
                      online ? QStringLiteral("back on the network") : QStringLiteral("off the network"));
}

void UdpLink::forgetIdlePeers()
{
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        if (it->second.lastHeard.elapsed() >= m_options.udpIdleTimeout.count()) {
            // Copied, because the session that owns the name is destroyed by the erase below.
            const QString name = it->second.session->name();
            m_log.info(QStringLiteral("%1: forgotten after %2 s of silence")
                           .arg(name)
                           .arg(m_options.udpIdleTimeout.count() / 1000));
            m_transcript.note(name, QStringLiteral("forgotten"));
            it = m_peers.erase(it);
        } else {
            ++it;
        }
    }
}
