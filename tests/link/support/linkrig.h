#pragma once

#include "appstate.h"
#include "eventlog.h"
#include "fakegateway.h"
#include "gatewaylink.h"
#include "recordingfrontend.h"

#include <QTest>

// The gateway link of one window, wired to a fake gateway of the given kind: COM1 is the gateway's
// pseudo-terminal, or UDP goes to its socket on 127.0.0.1 (from a free local port).
struct LinkRig
{
    explicit LinkRig(FakeGateway::Kind kind)
        : gateway(kind), link(state, log, frontend, UdpPorts{0, gateway.udpPort()})
    {
        link.setGatewayAddress(QStringLiteral("127.0.0.1"));
        link.modComm().setDevicePath(1, gateway.devicePath());
        state.commPort = kind == FakeGateway::Kind::Udp ? CommPort::Udp : 1;
    }

    bool isUdp() const { return gateway.kind() == FakeGateway::Kind::Udp; }
    ChannelDispatch &channel() { return link.dispatch(); }
    // The line the probe logs after its failure when the gateway said nothing at all.
    QByteArray silenceLine()
    {
        return (isUdp() ? link.udp().silenceHint() : link.serial().silenceHint()).toLatin1() + "\r\n";
    }

    // Connects to a gateway that answers the probe; the log starts afresh after it.
    qint16 open()
    {
        gateway.answer("@q", {"qkKNX 2.1"});
        const qint16 result = channel().TryConnect(state.comBaud);
        mark = log.text().size();
        return result;
    }

    // Has the gateway send `bytes` and lets reads of nothing take them into SerBuffer, where they wait as
    // bytes received and not handed out. False when they did not arrive.
    [[nodiscard]] bool receiveUnread(const QByteArray &bytes)
    {
        const qsizetype wanted = link.SerBuffer().size() + bytes.size();
        gateway.send(bytes);
        return QTest::qWaitFor([&] {
            channel().ReadNoWait(0);
            return link.SerBuffer().size() >= wanted;
        });
    }

    // What was logged since open() (or since the last call).
    QByteArray newLog()
    {
        const QByteArray text = log.text().mid(mark, log.text().size() - mark);
        mark = log.text().size();
        return text;
    }

    AppState state;
    EventLog log;
    RecordingFrontend frontend;
    FakeGateway gateway;
    GatewayLink link;
    qint64 mark = 0;
};

inline void addChannelRows()
{
    QTest::addColumn<FakeGateway::Kind>("kind");
    QTest::newRow("serial") << FakeGateway::Kind::Serial;
    QTest::newRow("udp") << FakeGateway::Kind::Udp;
}
