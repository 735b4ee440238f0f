#pragma once

#include "peersession.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <map>
#include <memory>

class SimLog;
class SimulatedBus;
class Transcript;
struct SimOptions;

// The gateway's UDP port. Every sender (address and port) is a peer with its own byte stream and session;
// replies go back to the sender. A peer silent for the idle time is forgotten. Taken off the network, the
// gateway hears nothing and sends nothing (its peers and sessions go on) until it is back.
class UdpLink : public QObject
{
public:
    UdpLink(const SimOptions &options, SimulatedBus &bus, const SimLog &log, Transcript &transcript,
            QObject *parent = nullptr);
    ~UdpLink() override;

    bool open(QString *error);
    QString boundAddress() const; // "127.0.0.1:52056"
    bool anySessionOpen() const;
    void setOnline(bool online);
    bool online() const { return m_online; }

private:
    struct Peer
    {
        std::unique_ptr<PeerSession> session;
        QElapsedTimer lastHeard;
    };

    void readDatagrams();
    void forgetIdlePeers();
    Peer &peerFor(const QHostAddress &address, quint16 port);

    const SimOptions &m_options;
    SimulatedBus &m_bus;
    const SimLog &m_log;
    Transcript &m_transcript;
    QUdpSocket m_socket;
    std::map<QString, Peer> m_peers;
    QTimer m_idleTimer;
    bool m_online = true;
};
