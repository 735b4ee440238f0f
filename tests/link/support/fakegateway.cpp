/*
 * Plays the device at the far end of a link test, over a pseudo-terminal or UDP sockets on the
 * local machine. Incoming bytes reach take(), by the terminal's signal or through readDatagrams(),
 * which appends them to one record and searches it for scripted commands. A match sends the
 * scripted pieces back. UDP sends go to the port the last datagram came from, so the tool must
 * send first, and incoming bytes are noticed only while an event loop turns.
 */
#include "fakegateway.h"

#include <QNetworkDatagram>
#include <QTimer>

FakeGateway::FakeGateway(Kind kind) : m_kind(kind)
{
    if (kind == Kind::Serial) {
        m_pty = std::make_unique<PseudoTerminal>();
        connect(m_pty.get(), &PseudoTerminal::received, this, &FakeGateway::take);
    } else {
        m_socket.bind(QHostAddress::LocalHost, 0);
        m_port = m_socket.localPort();
        m_otherPort.bind(QHostAddress::LocalHost, 0);
        m_otherAddress.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        connect(&m_socket, &QUdpSocket::readyRead, this, &FakeGateway::readDatagrams);
    }
}

bool FakeGateway::isReady() const
{
    return m_kind == Kind::Serial ? m_pty->isValid() : m_socket.state() == QAbstractSocket::BoundState;
}

QString FakeGateway::devicePath() const
{
    return m_pty ? m_pty->slavePath() : QString();
}

quint16 FakeGateway::udpPort() const
{
    return m_port;
}

void FakeGateway::closePort()
{
    m_socket.close();
}

bool FakeGateway::reopenPort()
{
    return m_socket.bind(QHostAddress::LocalHost, m_port);
}

void FakeGateway::send(const QByteArray &bytes)
{
    if (m_kind == Kind::Serial)
        m_pty->write(bytes);
    else
        m_socket.writeDatagram(bytes, QHostAddress::LocalHost, m_toolPort);
}

void FakeGateway::sendFromOtherPort(const QByteArray &bytes)
{
    m_otherPort.writeDatagram(bytes, QHostAddress::LocalHost, m_toolPort);
}

void FakeGateway::sendFromOtherAddress(const QByteArray &bytes)
{
    m_otherAddress.writeDatagram(bytes, QHostAddress::LocalHost, m_toolPort);
}

void FakeGateway::answer(const QByteArray &command, const QList<QByteArray> &pieces,
                         std::chrono::milliseconds gap)
{
    m_answers.append({command, pieces, gap});
}

void FakeGateway::answerOnce(const QByteArray &command, const QList<QByteArray> &pieces,
                             std::chrono::milliseconds gap)
{
    m_answers.append({command, pieces, gap, false, true});
}

void FakeGateway::answerFromOtherPort(const QByteArray &command, const QByteArray &reply)
{
    m_answers.append({command, {reply}, {}, true});
}

void FakeGateway::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // Stored before take() runs, because an answer may be sent from inside that call and goes
        // to this port.
        m_toolPort = static_cast<quint16>(datagram.senderPort());
        m_datagrams.append(datagram.data());
        take(datagram.data());
    }
}

void FakeGateway::take(const QByteArray &bytes)
{
    m_received += bytes;
    // Answers are tried in the order they were given and the first match ends the call, so an
    // answerOnce() given before an answer() for the same command wins once and then gives way.
    for (qsizetype n = 0; n < m_answers.size(); ++n) {
        // A copy, because removeAt() below drops the list entry while its pieces are still needed.
        const Answer a = m_answers[n];
        // Searching the whole record from m_matched finds a command split over two arrivals: "@"
        // and then "q" match "@q" on the second call.
        const qsizetype at = m_received.indexOf(a.command, m_matched);
        if (at < 0)
            continue;
        m_matched = at + a.command.size();
        if (a.once)
            m_answers.removeAt(n);
        if (a.fromOtherPort) {
            sendFromOtherPort(a.pieces.value(0));
            return;
        }
        for (qsizetype i = 0; i < a.pieces.size(); ++i) {
            const QByteArray piece = a.pieces[i];
            // With a gap of 50 ms, three pieces leave at 0, 50 and 100 ms. Having this object as
            // context cancels the pending ones when it is destroyed.
            if (i == 0)
                send(piece);
            else
                QTimer::singleShot(a.gap * i, this, [this, piece] { send(piece); });
        }
        return;
    }
}
