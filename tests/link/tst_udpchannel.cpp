/*
 * Runs the UDP channel against a fake gateway to check who is listened to, how setting up fails,
 * when keep-alives go out and how arrivals wait for a read. Most tests build a LinkRig and open
 * it, which sends the "@q" probe, so the gateway's list of datagrams starts with "@q". After that,
 * either the gateway sends and the test reads through the channel, or the channel writes and the
 * gateway's list is compared.
 */
#include "linkrig.h"

#include <QUdpSocket>

using Kind = FakeGateway::Kind;

class TestUdpChannel : public QObject
{
    Q_OBJECT

private slots:
    // The gateway is known by its address: it may answer from any port, and no one else is heard.
    void onlyTheGatewaysAddressIsHeard()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        // Strangers send both before and after the gateway. "p" has the gateway's address but
        // another port, so it is kept, in order, ahead of "ok".
        rig.gateway.sendFromOtherAddress("XX");
        rig.gateway.sendFromOtherPort("p");
        rig.gateway.send("ok");
        rig.gateway.sendFromOtherAddress("YY");
        QCOMPARE(rig.channel().ReadWait(1024, 2), QByteArray("pok"));
        QVERIFY(rig.link.udp().udpBufferIn().isEmpty());
    }

    // However many strangers come first, one poll takes the gateway's datagram behind them.
    void strangersDoNotHoldUpTheGateway()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        for (int i = 0; i < 5; ++i)
            rig.gateway.sendFromOtherAddress("XX");
        rig.gateway.send("ok");
        // One read that does not wait: it has to step over all five foreign datagrams in the same
        // call, as stopping at the first would return nothing.
        QCOMPARE(rig.channel().ReadNoWait(16), QByteArray("ok"));
    }

    void aReplyFromAnotherPortPassesTheProbe()
    {
        LinkRig rig(Kind::Udp);
        rig.gateway.answerFromOtherPort("@q", "qkKNX 3.0");
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 0);
        QCOMPARE(rig.state.busMode, BusMode::Knx);
    }

    void setUpFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("localPortTaken");
        QTest::addColumn<QByteArray>("log"); // after "UDP port initialize"
        QTest::newRow("empty address")
            << "" << false << QByteArray("UDP: \"\" is not an IPv4 address or a host name\r\n");
        QTest::newRow("not a host") << "not a host" << false
                                    << QByteArray(
                                           "UDP: \"not a host\" is not an IPv4 address or a host name\r\n");
        QTest::newRow("not a name") << "-bad-" << false
                                    << QByteArray("UDP: \"-bad-\" is not an IPv4 address or a host name\r\n");
        QTest::newRow("local port in use") << "127.0.0.1" << true << QByteArray();
    }
    void setUpFailures()
    {
        QFETCH(QString, address);
        QFETCH(bool, localPortTaken);
        QFETCH(QByteArray, log);
        AppState state;
        EventLog eventLog;
        RecordingFrontend frontend;
        FakeGateway gateway(Kind::Udp);
        // This gateway would answer a probe, so the result 1 and the empty received() below mean
        // that setting up stopped before "@q" went out, not that nobody replied.
        gateway.answer("@q", {"qkKNX"});
        QUdpSocket taken;
        // Port 0 lets the system pick a free port, and DontShareAddress keeps other sockets off
        // it. The socket stays bound until the test ends, so the link cannot bind the same number.
        QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        const quint16 localPort = localPortTaken ? taken.localPort() : 0;
        GatewayLink link(state, eventLog, frontend, UdpPorts{localPort, gateway.udpPort()});
        state.commPort = CommPort::Udp;
        link.setGatewayAddress(address);

        QCOMPARE(link.dispatch().TryConnect(state.comBaud), 1);
        QCOMPARE(frontend.messages, QList<QString>{QStringLiteral("UDP connection error - restart the app")});
        QCOMPARE(eventLog.toBytes(), "UDP port initialize\r\n" + log);
        QCOMPARE(gateway.received(), QByteArray());
        QCOMPARE(state.busMode, BusMode::Unknown);
    }

    void gatewayByName()
    {
        LinkRig rig(Kind::Udp);
        rig.link.setGatewayAddress(QStringLiteral("localhost"));
        // The name has to resolve to the address the gateway answers from, or its reply to the
        // probe would be ignored as a stranger's.
        QCOMPARE(rig.open(), 0);
        QCOMPARE(rig.state.busMode, BusMode::Knx);
    }

    // The receive tick counts udpTimeout; the 401st tick without a send sends "@Keep_alive".
    void keepAliveAfter401QuietTicks()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        UdpChannel &udp = rig.link.udp();
        for (int tick = 1; tick <= 400; ++tick)
            udp.countKeepAliveTick();
        QCOMPARE(udp.udpTimeout(), 400);
        udp.countKeepAliveTick();
        QCOMPARE(udp.udpTimeout(), 0);
        QTRY_COMPARE(rig.gateway.datagrams(), (QList<QByteArray>{"@q", "@Keep_alive"}));

        // Any send starts the count again.
        for (int tick = 1; tick <= 300; ++tick)
            udp.countKeepAliveTick();
        rig.channel().WriteBuf("@W");
        QCOMPARE(udp.udpTimeout(), 0);
        for (int tick = 1; tick <= 400; ++tick)
            udp.countKeepAliveTick();
        // The 400 ticks since "@W" are one short of a keep-alive, though 700 have passed since the
        // last one. The marker closes the list: a keep-alive sent too early would stand before it.
        udp.WriteBuf("@marker");
        QTRY_COMPARE(rig.gateway.datagrams(), (QList<QByteArray>{"@q", "@Keep_alive", "@W", "@marker"}));
    }

    void keepAliveOnlyOnUdp()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        rig.state.commPort = 1;
        UdpChannel &udp = rig.link.udp();
        for (int tick = 1; tick <= 401; ++tick)
            udp.countKeepAliveTick();
        QCOMPARE(udp.udpTimeout(), 0);
        // Asked for directly, a keep-alive is still held back while commPort is not UDP, so only
        // "@q" and "@marker" arrive.
        udp.SendKeepAlive();
        udp.WriteBuf("@marker");
        QTRY_COMPARE(rig.gateway.datagrams().size(), 2);
        QCOMPARE(rig.gateway.datagrams().last(), QByteArray("@marker"));
    }

    void arrivalsQueueUntilARead()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        rig.gateway.send("ab");
        // An empty datagram adds nothing and must not cut the queue short: 2 + 0 + 3 bytes make 5.
        rig.gateway.send("");
        rig.gateway.send("cde");
        UdpChannel &udp = rig.link.udp();
        QTRY_COMPARE(udp.udpBufferLen(), 5);
        QCOMPARE(udp.udpBufferIn(), QByteArray("abcde"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
        // Even a read of one byte moves the whole queue into SerBuffer and hands out from there:
        // "a" is returned and "bcde" stays behind.
        QCOMPARE(udp.ReadNoWait(1), QByteArray("a"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("bcde"));
        QCOMPARE(udp.udpBufferLen(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUdpChannel)

#include "tst_udpchannel.moc"
