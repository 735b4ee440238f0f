#pragma once

#include "pseudoterminal.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUdpSocket>

#include <chrono>
#include <memory>

// Plays the gateway for a channel test, over a pseudo-terminal or a UDP socket on 127.0.0.1: records
// what the tool sends and answers a command with scripted pieces.
class FakeGateway : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Serial, Udp };
    Q_ENUM(Kind)

    explicit FakeGateway(Kind kind);

    bool isReady() const;
    Kind kind() const { return m_kind; }
    // Serial: the device the tool opens. Udp: the port the tool sends to.
    QString devicePath() const;
    quint16 udpPort() const;

    // To the tool, at once (Udp: one datagram, to the port the tool last sent from).
    void send(const QByteArray &bytes);
    // Udp: a datagram to the tool from another port of the gateway's address (127.0.0.1).
    void sendFromOtherPort(const QByteArray &bytes);
    // Udp: a datagram to the tool from another address (127.0.0.2).
    void sendFromOtherAddress(const QByteArray &bytes);
    // When `command` has come in (after what earlier answers matched), sends the pieces: the first at once,
    // each further one `gap` later.
    void answer(const QByteArray &command, const QList<QByteArray> &pieces,
                std::chrono::milliseconds gap = {});
    // The same, for the next `command` only: later ones get the answers given after it.
    void answerOnce(const QByteArray &command, const QList<QByteArray> &pieces,
                    std::chrono::milliseconds gap = {});
    // Udp: the gateway's port closes (the system turns datagrams to it away); then opens again, the
    // same port.
    void closePort();
    bool reopenPort();
    // Udp: the same, one reply sent from another port of the gateway's address.
    void answerFromOtherPort(const QByteArray &command, const QByteArray &reply);

    // Serial: the line settings of the tool's end of the line, as the terminal driver holds them.
    LineSettings line() const { return m_pty->line(); }
    bool setLine(const LineSettings &settings) { return m_pty->setLine(settings); }

    // Everything the tool has sent, and (Udp) its datagrams one by one.
    QByteArray received() const { return m_received; }
    QList<QByteArray> datagrams() const { return m_datagrams; }

private:
    struct Answer
    {
        QByteArray command;
        QList<QByteArray> pieces;
        std::chrono::milliseconds gap;
        bool fromOtherPort = false;
        bool once = false;
    };

    void take(const QByteArray &bytes);
    void readDatagrams();

    Kind m_kind;
    std::unique_ptr<PseudoTerminal> m_pty;
    QUdpSocket m_socket;
    QUdpSocket m_otherPort;
    QUdpSocket m_otherAddress;
    quint16 m_toolPort = 0;
    quint16 m_port = 0;
    QByteArray m_received;
    QList<QByteArray> m_datagrams;
    QList<Answer> m_answers;
    qsizetype m_matched = 0;
};
