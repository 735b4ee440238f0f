#pragma once

// Plain clients for the tests that run pontebox-sim as a program: the process (simprocess.h), a UDP
// peer that gathers what comes back as one stream, and the link framing. Written here, not taken from the
// simulator, so that the program is checked from outside.

#include "simprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <functional>

namespace SimClient {

constexpr int WaitMs = 10000;

inline QStringList freeLinks()
{
    return {"--udp", "127.0.0.1:0", "--tcp", "127.0.0.1:0"};
}

// Waits, giving the event loop (or the device) a turn, until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()> &done, int ms = WaitMs, QIODevice *device = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        if (device)
            device->waitForReadyRead(20);
        else
            QTest::qWait(20);
    }
    return true;
}

using ::SimProcess;

// A tool-like UDP peer on a free local port; what comes back is gathered as one stream and as datagrams.
class UdpPeer
{
public:
    explicit UdpPeer(quint16 gatewayPort) : m_port(gatewayPort) { m_socket.bind(QHostAddress::LocalHost, 0); }

    void send(const QByteArray &bytes) { m_socket.writeDatagram(bytes, QHostAddress::LocalHost, m_port); }

    void poll()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray d(int(m_socket.pendingDatagramSize()), '\0');
            const qint64 n = m_socket.readDatagram(d.data(), d.size());
            if (n < 0)
                continue;
            d.truncate(n);
            datagrams << d;
            stream += d;
        }
    }
    bool waitFor(qsizetype bytes, int ms = WaitMs)
    {
        return SimClient::waitUntil(
            [&] {
                poll();
                return stream.size() >= bytes;
            },
            ms, &m_socket);
    }
    bool waitUntil(const std::function<bool()> &done, int ms = WaitMs)
    {
        return SimClient::waitUntil(
            [&] {
                poll();
                return done();
            },
            ms, &m_socket);
    }
    // Sends and waits for exactly as many bytes as `reply`; returns what came.
    QByteArray exchange(const QByteArray &bytes, qsizetype replySize)
    {
        clear();
        send(bytes);
        waitFor(replySize);
        return stream;
    }
    // Sends and waits for one whole link frame (a length byte and its body); returns the frame.
    QByteArray exchangeFrame(const QByteArray &bytes)
    {
        clear();
        send(bytes);
        waitUntil([&] { return !stream.isEmpty() && stream.size() >= 1 + quint8(stream[0]); });
        return stream;
    }
    void clear()
    {
        poll();
        stream.clear();
        datagrams.clear();
    }

    // "@q" and the six opening commands, each acknowledged: the session is then open.
    bool openSession(const QByteArray &probeReply = "qkKNX 2.1")
    {
        if (exchange("@q", probeReply.size()) != probeReply)
            return false;
        clear();
        send("@");
        send(QByteArray(1, 22));
        for (const char *step : {"@MX", "@F0", "@b", "@Y0", "@l"})
            send(step);
        if (!waitFor(6))
            return false;
        const bool ok = stream.left(6) == "kkkkkk";
        stream.remove(0, 6);
        for (qsizetype taken = 0; taken < 6 && !datagrams.isEmpty();)
            taken += datagrams.takeFirst().size();
        return ok;
    }

    QByteArray stream;
    QList<QByteArray> datagrams;

private:
    QUdpSocket m_socket;
    quint16 m_port;
};

// Cuts whole link frames (length byte, then that many bytes) from the front of a stream.
inline QList<QByteArray> takeFrames(QByteArray &stream)
{
    QList<QByteArray> frames;
    while (!stream.isEmpty() && stream.size() >= 1 + quint8(stream[0])) {
        const int n = quint8(stream[0]);
        frames << stream.mid(1, n);
        stream.remove(0, 1 + n);
    }
    return frames;
}

inline bool soundKnx(const QByteArray &t)
{
    if (t.size() < 8 || t.size() != 8 + (quint8(t[5]) & 0x0F))
        return false;
    quint8 x = 0;
    for (char c : t)
        x ^= quint8(c);
    return x == 0xFF; // the check byte is the inverted XOR of the others
}

// The first `count` telegrams of a session opened on a simulator started with `arguments` (empty when the
// simulator or the session does not come up).
inline QList<QByteArray> sessionTelegrams(const QStringList &arguments, qsizetype count)
{
    SimProcess sim(freeLinks() + arguments);
    if (!sim.start())
        return {};
    UdpPeer peer(sim.udpPort);
    if (!peer.openSession())
        return {};
    QList<QByteArray> frames;
    peer.waitUntil([&] {
        frames += takeFrames(peer.stream);
        return frames.size() >= count;
    });
    return frames.mid(0, count);
}

inline bool soundScs(const QByteArray &t)
{
    return t.size() == 7 && quint8(t[0]) == 0xA8 && quint8(t[6]) == 0xA3 &&
           quint8(t[1] ^ t[2] ^ t[3] ^ t[4]) == quint8(t[5]);
}

// The gateway's verdict in a firmware reply frame: "accept" when the body's third byte is below 240 or the
// body is shorter than three bytes, "refuse" from 240 on, "?" for what is not one whole frame.
inline QString verdict(const QByteArray &frame)
{
    if (frame.isEmpty() || frame.size() != 1 + quint8(frame[0]))
        return QStringLiteral("?");
    return frame.size() < 4 || quint8(frame[3]) < 240 ? QStringLiteral("accept") : QStringLiteral("refuse");
}

inline bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One firmware block as the tool frames it, 101 bytes: header, eight data frames, trailer with the sum
// of the data bytes (plus sumAdjust, to spoil it), low byte first.
inline QByteArray firmwareBlock(int offset, const QByteArray &data, int sumAdjust = 0)
{
    int sum = sumAdjust;
    for (char c : data)
        sum += quint8(c);
    QByteArray b = QByteArray::fromHex("060A0701") + char(offset & 0xFF) + char(offset >> 8) + char(0x40);
    for (int i = 0; i < 8; ++i)
        b += QByteArray::fromHex("0A0A07") + data.mid(8 * i, 8);
    return b + QByteArray::fromHex("050A0702") + char(sum & 0xFF) + char((sum >> 8) & 0xFF);
}

inline QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace SimClient
