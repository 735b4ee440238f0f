#pragma once

#include "appstate.h"
#include "eventlog.h"
#include "fakegateway.h"
#include "gatewaylink.h"
#include "recordingfrontend.h"

#include <QTest>

// What a test does with a gateway link wired to a fake gateway, whoever owns the link: connect, have the
// gateway send bytes that wait unread, and read the log since the last look.
class LinkDriver
{
public:
    LinkDriver(FakeGateway &gateway, AppState &state, EventLog &log, GatewayLink &link)
        : m_gateway(gateway), m_state(state), m_log(log), m_link(link)
    {
        link.setGatewayAddress(QStringLiteral("127.0.0.1"));
        link.modComm().setDevicePath(1, gateway.devicePath());
        state.commPort = gateway.kind() == FakeGateway::Kind::Udp ? CommPort::Udp : 1;
    }

    bool isUdp() const { return m_gateway.kind() == FakeGateway::Kind::Udp; }
    ChannelDispatch &channel() { return m_link.dispatch(); }
    // The line the probe logs after its failure when the gateway said nothing at all.
    QByteArray silenceLine()
    {
        return (isUdp() ? m_link.udp().silenceHint() : m_link.serial().silenceHint()).toLatin1() + "\r\n";
    }

    // Connects to a gateway that answers the probe; the log starts afresh after it.
    qint16 open()
    {
        m_gateway.answer("@q", {"qkKNX 2.1"});
        const qint16 result = channel().TryConnect(m_state.comBaud);
        mark = m_log.text().size();
        return result;
    }

    // Has the gateway send `bytes` and lets reads of nothing take them into SerBuffer, where they wait as
    // bytes received and not handed out. False when they did not arrive.
    [[nodiscard]] bool receiveUnread(const QByteArray &bytes)
    {
        const qsizetype wanted = m_link.SerBuffer().size() + bytes.size();
        m_gateway.send(bytes);
        return QTest::qWaitFor([&] {
            channel().ReadNoWait(0);
            return m_link.SerBuffer().size() >= wanted;
        });
    }

    // Has the gateway send `bytes` and waits until the channel holds them all, none read yet. (A datagram
    // on 127.0.0.1 is in the socket when the send returns; a pseudo-terminal may hand its bytes over in
    // pieces.)
    [[nodiscard]] bool sendUnread(const QByteArray &bytes)
    {
        const qint64 wanted = isUdp() ? 0 : m_link.modComm().bytesQueued(m_state.commPort) + bytes.size();
        m_gateway.send(bytes);
        return QTest::qWaitFor([&] { return m_link.modComm().bytesQueued(m_state.commPort) >= wanted; });
    }

    // What was logged since open() (or since the last call).
    QByteArray newLog()
    {
        const QByteArray text = m_log.text().mid(mark, m_log.text().size() - mark);
        mark = m_log.text().size();
        return text;
    }

    qint64 mark = 0;

private:
    FakeGateway &m_gateway;
    AppState &m_state;
    EventLog &m_log;
    GatewayLink &m_link;
};

// The parts a link alone needs, owned by the test.
struct LinkParts
{
    explicit LinkParts(FakeGateway::Kind kind) : gateway(kind) {}

    AppState state;
    EventLog log;
    RecordingFrontend frontend;
    FakeGateway gateway;
    GatewayLink link{state, log, frontend, UdpPorts{0, gateway.udpPort()}};
};

// The gateway link of one window, wired to a fake gateway of the given kind: COM1 is the gateway's
// pseudo-terminal, or UDP goes to its socket on 127.0.0.1 (from a free local port).
struct LinkRig : LinkParts, LinkDriver
{
    explicit LinkRig(FakeGateway::Kind kind) : LinkParts(kind), LinkDriver(gateway, state, log, link) {}
};

inline void addChannelRows()
{
    QTest::addColumn<FakeGateway::Kind>("kind");
    QTest::newRow("serial") << FakeGateway::Kind::Serial;
    QTest::newRow("udp") << FakeGateway::Kind::Udp;
}
