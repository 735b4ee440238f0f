#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <functional>

// The gateway's configuration port as a test plays it, on a free port of 127.0.0.1: it records every read
// exactly as it came off the socket, answers each one as the test says, and sends, paces or closes on
// demand. It accepts any number of connections; the last one is the one it talks on.
class GatewayPeer : public QObject
{
public:
    GatewayPeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                m_socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray bytes = socket->readAll();
                    received.append(bytes);
                    if (answer && socket == m_socket) {
                        const QByteArray reply = answer(bytes);
                        if (!reply.isEmpty())
                            send(reply);
                    }
                });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++disconnects; });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    bool isConnected() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &bytes)
    {
        if (!m_socket)
            return;
        m_socket->write(bytes);
        m_socket->flush();
    }
    // Each piece in a write of its own, `gap` after the one before: a gateway that is slow, or one that
    // writes a message in pieces.
    void sendPaced(const QList<QByteArray> &pieces, std::chrono::milliseconds gap)
    {
        for (qsizetype i = 0; i < pieces.size(); ++i)
            QTimer::singleShot(gap * i, this, [this, piece = pieces[i]] { send(piece); });
    }
    // The gateway closes its end, after what it has sent.
    void close()
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

    // Every read, as it came; a message the tool sends alone is one entry.
    QList<QByteArray> received;
    // Called for each read; what it returns (if anything) goes back at once.
    std::function<QByteArray(const QByteArray &)> answer;
    int connections = 0;
    int disconnects = 0; // connections that have ended, whichever side closed them

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
};
