/*
 * Checks that one dispatch object follows state.commPort at each call, with a serial and a UDP
 * gateway attached to the same link. The test switches the port between connects, writes, reads
 * and closes, and tells from the gateways' records, the bus mode and the log which channel did the
 * work. It ends with a port number that neither gateway stands behind.
 */
#include "linkrig.h"

using Kind = FakeGateway::Kind;

// Each call goes to the channel chosen at that moment.
class TestChannelDispatch : public QObject
{
    Q_OBJECT

private slots:
    void commPortIsReadOnEveryCall()
    {
        AppState state;
        EventLog log;
        RecordingFrontend frontend;
        FakeGateway serialGateway(Kind::Serial);
        FakeGateway udpGateway(Kind::Udp);
        GatewayLink link(state, log, frontend, UdpPorts{0, udpGateway.udpPort()});
        link.modComm().setDevicePath(1, serialGateway.devicePath());
        link.setGatewayAddress(QStringLiteral("127.0.0.1"));
        state.commPort = 1;
        ChannelDispatch &dispatch = link.dispatch();
        QCOMPARE(&dispatch.chosen(), &link.serial());

        // The two gateways report different firmware, so the bus mode after a connect shows which
        // of them answered.
        serialGateway.answer("@q", {"qkKNX"});
        udpGateway.answer("@q", {"qkSCS"});
        QCOMPARE(dispatch.TryConnect(state.comBaud), 0);
        QCOMPARE(state.busMode, BusMode::Knx);
        state.commPort = CommPort::Udp;
        QCOMPARE(&dispatch.chosen(), &link.udp());
        QCOMPARE(dispatch.TryConnect(state.comBaud), 0);
        QCOMPARE(state.busMode, BusMode::Scs);

        // Both channels stay open across the switch, and each gateway must see just its own letter
        // after the probe.
        dispatch.WriteBuf("U");
        state.commPort = 1;
        dispatch.WriteBuf("S");
        QTRY_COMPARE(serialGateway.received(), QByteArray("@qS"));
        QTRY_COMPARE(udpGateway.received(), QByteArray("@qU"));

        // Both bytes are sent before either read. "u" left first, yet the serial read must return
        // "s" alone and leave "u" for the UDP read.
        udpGateway.send("u");
        serialGateway.send("s");
        QCOMPARE(dispatch.ReadNoWait(8), QByteArray("s"));
        state.commPort = CommPort::Udp;
        QCOMPARE(dispatch.ReadWait(1, 5), QByteArray("u"));

        // The log is cut from here on, so the order of the two closing lines shows which channel
        // each call reached.
        const qint64 before = log.text().size();
        dispatch.CloseChannel();
        state.commPort = 1;
        dispatch.CloseChannel();
        QCOMPARE(log.text().mid(before, log.text().size() - before),
                 QByteArray("UDP CHANNEL CLOSED\r\nSERIAL CHANNEL CLOSED\r\n"));

        // Any value but 99 is the serial channel: 5 reaches the port module, which refuses it.
        state.commPort = CommPort::NoPort;
        QCOMPARE(&dispatch.chosen(), &link.serial());
        QCOMPARE(dispatch.TryConnect(state.comBaud), 1);
        QCOMPARE(frontend.messages,
                 QList<QString>{QStringLiteral(
                     "COM Error: Error (1): CommOpen - There is no port 5; the ports are 1 to 4.")});
    }
};

QTEST_GUILESS_MAIN(TestChannelDispatch)

#include "tst_channeldispatch.moc"
