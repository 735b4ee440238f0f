/*
 * Runs the link's channel tests in one program, against fake gateways on the local machine. The
 * contract tests run each case once per kind of channel through LinkRig, whose open() connects and
 * marks the log, so newLog() returns just what came later. Further classes cover what is
 * particular to serial, to UDP, and to switching between them. Bytes pass from the gateway into
 * SerBuffer, on UDP by way of a queue, and reads hand them out from there. main() runs the classes
 * in turn and merges their results.
 */
#include "linkrig.h"
#include "testbytes.h"

#include <QTimer>
#include <QUdpSocket>

using Kind = FakeGateway::Kind;

// The contract both channels keep behind the dispatch: what reads hand out and leave in SerBuffer, what
// writes send, what flush and close log.
class TestChannelContract : public QObject
{
    Q_OBJECT

private slots:
    void writeSendsEveryByteInOrder_data() { addChannelRows(); }
    // Sends all 256 byte values in one call, so a channel that stops at a zero byte or alters
    // control characters fails. The leading "@q" in the record is the probe from open().
    void writeSendsEveryByteInOrder()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        // Raises the UDP quiet count before the write, so that the zero checked below shows that
        // the write reset it.
        rig.link.udp().countKeepAliveTick();
        const QByteArray all = everyByteValue();
        rig.channel().WriteBuf(all);
        // Retried, because the gateway records bytes only when the event loop delivers them.
        QTRY_COMPARE(rig.gateway.received(), "@q" + all);
        if (rig.isUdp()) {
            // The write must leave as a single datagram, separate from the probe.
            QCOMPARE(rig.gateway.datagrams(), (QList<QByteArray>{"@q", all}));
            QCOMPARE(rig.link.udp().udpTimeout(), 0);
        }
    }

    void readNoWaitHandsOutFromTheFront_data() { addChannelRows(); }
    // A read takes in what has arrived and hands out at most the number asked for. Of five bytes,
    // reading 1 leaves four and reading 1 again leaves three; asking for 16 then returns those
    // three without waiting for more.
    void readNoWaitHandsOutFromTheFront()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        ChannelDispatch &channel = rig.channel();
        rig.gateway.send("ABCDE");
        QCOMPARE(channel.ReadNoWait(1), QByteArray("A"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("BCDE"));
        QCOMPARE(channel.ReadNoWait(1), QByteArray("B"));
        QCOMPARE(channel.ReadNoWait(16), QByteArray("CDE"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
        QCOMPARE(channel.ReadNoWait(16), QByteArray());
    }

    void separateArrivalsJoin_data() { addChannelRows(); }
    // Message borders must not show in what is read: of "abc" and "defg", a read of 5 takes three
    // bytes from the first and two from the second, and the other two stay in SerBuffer.
    void separateArrivalsJoin()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        rig.gateway.send("abc");
        rig.gateway.send("defg");
        if (rig.isUdp())
            QTRY_COMPARE(rig.link.udp().udpBufferLen(), 7); // both datagrams queued by the arrival handler
        QCOMPARE(rig.channel().ReadNoWait(5), QByteArray("abcde"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("fg"));
        // Checks that the read emptied the UDP queue into SerBuffer; on a serial run this queue is
        // not used.
        QVERIFY(rig.link.udp().udpBufferIn().isEmpty());
    }

    void readWaitEndsOnLength_data() { addChannelRows(); }
    void readWaitEndsOnLength()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        ChannelDispatch &channel = rig.channel();
        // Puts "xy" in SerBuffer while "1234" is still on its way, so the next read must join held
        // and new bytes in that order.
        QVERIFY(rig.receiveUnread("xy"));
        rig.gateway.send("1234");

        // Enough is there at once: one poll, and the rest stays for the next read.
        QCOMPARE(channel.ReadWait(3, 20), QByteArray("xy1"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("234"));
        // Not enough yet: the wait takes what comes and ends as soon as five are there.
        QTimer::singleShot(50, &rig.gateway, [&] { rig.gateway.send("5678"); });
        // Three bytes are held and four arrive, which makes seven; five are handed out and two
        // stay. The timer can fire only because the wait lets events run.
        QCOMPARE(channel.ReadWait(5, 20), QByteArray("23456"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("78"));
    }

    void readWaitOfNothingPollsOnce_data() { addChannelRows(); }
    // A length of zero is met at once, so the call returns nothing although three bytes are held,
    // and it must leave them where they are.
    void readWaitOfNothingPollsOnce()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        QVERIFY(rig.receiveUnread("abc"));
        QCOMPARE(rig.channel().ReadWait(0, 5), QByteArray());
        QCOMPARE(rig.link.SerBuffer(), QByteArray("abc"));
    }

    void readWaitGathersPiecesWithinItsBudget_data() { addChannelRows(); }
    // The length of 1024 is never reached, so the budget ends the wait. The read then returns what
    // it has gathered, here two pieces sent 50 ms apart, instead of dropping an incomplete result.
    void readWaitGathersPiecesWithinItsBudget()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        ChannelDispatch &channel = rig.channel();
        rig.gateway.send("qk");
        QTimer::singleShot(50, &rig.gateway, [&] { rig.gateway.send("KNX"); });
        QCOMPARE(channel.ReadWait(1024, 10), QByteArray("qkKNX"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
        // Nothing comes: empty once the budget is spent.
        QCOMPARE(channel.ReadWait(1, 1), QByteArray());
    }

    void flushDumpsWhatWasReceived_data() { addChannelRows(); }
    // The dump is in hexadecimal: "@" is 40 and "k" is 6B. The second flush finds nothing and must
    // not log a line about zero bytes.
    void flushDumpsWhatWasReceived()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        QVERIFY(rig.receiveUnread("@k"));
        rig.channel().Flush();
        QCOMPARE(rig.newLog(), QByteArray("2 bytes flushed: \r\n406B\r\n"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
        rig.channel().Flush();
        QCOMPARE(rig.newLog(), QByteArray());
    }

    // Serial: the port's queue is purged unseen. UDP: the queue joins SerBuffer behind it and is dumped.
    void flushTakesWhatIsQueued_data() { addChannelRows(); }
    void flushTakesWhatIsQueued()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        QVERIFY(rig.receiveUnread("\x01"));
        rig.gateway.send("\xAB\xCD");
        // The datagram must be in the channel's queue before the flush, or the count in the log
        // would depend on timing. The serial send needs no such wait, because it returns once the
        // bytes are queued at the tool's end.
        if (rig.isUdp())
            QTRY_COMPARE(rig.link.udp().udpBufferLen(), 2);
        rig.channel().Flush();
        // On UDP one held byte and two queued ones make 3; on serial only the held one is counted
        // and shown.
        QCOMPARE(rig.newLog(), rig.isUdp() ? QByteArray("3 bytes flushed: \r\n01ABCD\r\n")
                                           : QByteArray("1 bytes flushed: \r\n01\r\n"));
        // Shows that the two queued bytes are gone on serial too, although the log did not mention
        // them.
        QCOMPARE(rig.channel().ReadNoWait(16), QByteArray());
        QVERIFY(rig.link.udp().udpBufferIn().isEmpty());
        QCOMPARE(rig.link.udp().udpBufferLen(), 0);
    }

    void closeKeepsTheBuffer_data() { addChannelRows(); }
    // Closing resets the bus mode and the window caption but keeps bytes that were received and
    // not yet handed out. A later connect flushes them, as connectFlushesFirstAndReopens() shows.
    void closeKeepsTheBuffer()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        QCOMPARE(rig.state.busMode, BusMode::Knx);
        QCOMPARE(rig.frontend.caption, QStringLiteral("Ponteva - KNX MODE"));
        QVERIFY(rig.receiveUnread("left"));

        rig.channel().CloseChannel();
        QCOMPARE(rig.newLog(), rig.isUdp() ? QByteArray("UDP CHANNEL CLOSED\r\n")
                                           : QByteArray("SERIAL CHANNEL CLOSED\r\n"));
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
        QCOMPARE(rig.frontend.caption, QStringLiteral("Ponteva"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("left"));

        // Closed: what the gateway sends is not taken, what the tool writes goes nowhere.
        rig.gateway.send("late");
        rig.channel().WriteBuf("@x");
        // Asks for more than is held, so the wait spends its whole budget, which would let "late"
        // appear if the closed channel still took it in.
        QCOMPARE(rig.channel().ReadWait(16, 2), QByteArray("left"));
        // Still only the probe from open(), so "@x" did not reach the gateway.
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QCOMPARE(rig.newLog(), QByteArray());
    }

    void readsBeforeAnyConnect_data() { addChannelRows(); }
    // Without open() there is no channel to read from. Reads must then return nothing and show no
    // message box. On UDP the fake gateway has not yet learned a port to send to; on serial the
    // bytes wait in the terminal.
    void readsBeforeAnyConnect()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        rig.gateway.send("early");
        QCOMPARE(rig.channel().ReadNoWait(2), QByteArray());
        QCOMPARE(rig.channel().ReadWait(16, 1), QByteArray());
        QVERIFY(rig.link.SerBuffer().isEmpty());
        QVERIFY(rig.frontend.messages.isEmpty());
    }
};

// Serial behaviour that UDP does not share: how a failed open is reported, and what a connect does
// with old bytes and with a port that is already open.
class TestSerialChannel : public QObject
{
    Q_OBJECT

private slots:
    void connectFailures_data()
    {
        // Each row gives the port, whether a second holder has the device open, the expected
        // return code and the message box.
        QTest::addColumn<qint16>("port");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<qint16>("result");
        QTest::addColumn<QString>("message"); // the box, or its start when it ends in "*"

        QTest::newRow("missing device")
            << qint16(2) << false << qint16(1)
            << "COM Error: Error (1): CommOpen (CreateFile) - No such file or directory";
        QTest::newRow("no channel chosen (port 5)")
            << qint16(5) << false << qint16(1)
            << "COM Error: Error (1): CommOpen - There is no port 5; the ports are 1 to 4.";
        QTest::newRow("device held by another program")
            << qint16(1) << true << qint16(2) << "COM Error: Error (2): CommOpen (CreateFile) - *";
    }
    // A failed connect must give the same code from TryConnect() and commStatus(), show one box,
    // and stop before the probe is sent.
    void connectFailures()
    {
        QFETCH(qint16, port);
        QFETCH(bool, heldElsewhere);
        QFETCH(qint16, result);
        QFETCH(QString, message);
        LinkRig rig(Kind::Serial);
        // Gives port 2 a path that does not exist, which the "missing device" row relies on; the
        // other rows do not use port 2.
        rig.link.modComm().setDevicePath(2, QStringLiteral("/nonexistent/ttyPonteva"));
        rig.state.commPort = port;
        // Stands in for another program. It is declared outside the condition so that its port
        // stays open while the link tries to connect.
        ModComm other;
        if (heldElsewhere) {
            other.setDevicePath(1, rig.gateway.devicePath());
            QCOMPARE(other.CommOpen(1, QStringLiteral("COM1"), QStringLiteral("baud=115200")), 0);
        }

        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), result);
        QCOMPARE(rig.frontend.messages.size(), 1);
        const QString box = rig.frontend.messages.first();
        // The system's wording is left open in a starred row. The box must start with the text
        // before the star and be longer than the whole pattern, so a box without an error text
        // fails.
        if (message.endsWith(u'*'))
            QVERIFY2(box.startsWith(message.chopped(1)) && box.size() > message.size(), qPrintable(box));
        else
            QCOMPARE(box, message);
        // The box is the channel's own error text behind a fixed prefix, so the two cannot drift
        // apart unnoticed.
        QCOMPARE(QStringLiteral("COM Error: ") + rig.link.serial().commErrorText(), box);
        QCOMPARE(rig.link.serial().commStatus(), result);
        // Only the first step is logged, and the gateway has received nothing, so no probe went
        // out.
        QCOMPARE(rig.log.toBytes(), QByteArray("COM port initialize\r\n"));
        QCOMPARE(rig.gateway.received(), QByteArray());
    }

    // Follows bytes from before a close into the next connect, and checks the order of the log
    // lines: initialize, flush, probe, response, firmware.
    void connectFlushesFirstAndReopens()
    {
        LinkRig rig(Kind::Serial);
        // Bytes received and not handed out before an earlier close wait in SerBuffer.
        QCOMPARE(rig.open(), 0);
        QVERIFY(rig.receiveUnread("zz"));
        rig.channel().CloseChannel();
        // Marks the place in the log between the close and the connect, so the flush is seen to
        // belong to the connect.
        rig.log.LogPrint("--");
        // Sent while the port is closed, so it waits in the terminal. It must show up neither in
        // the dump nor in front of the probe's response.
        rig.gateway.send("stale");

        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 0);
        // The dump holds 7A7A, which is "zz", the two bytes left in SerBuffer by the earlier
        // session.
        QCOMPARE(rig.newLog(), QByteArray("SERIAL CHANNEL CLOSED\r\n"
                                          "--\r\n"
                                          "COM port initialize\r\n"
                                          "2 bytes flushed: \r\n7A7A\r\n"
                                          "TRYING communication\r\n"
                                          "response: qkKNX 2.1\r\n"
                                          "OK!! - firmware version is KNX 2.1\r\n"));
        // Connecting again while open closes the port first instead of failing with "Port in use.".
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 0);
        QVERIFY(rig.frontend.messages.isEmpty());
    }
};

// UDP behaviour that serial does not share: which sender is heard, failures in setting up the
// socket, names as addresses, the keep-alive count and the queue between arrival and read.
class TestUdpChannel : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheGatewayIsHeard()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        rig.gateway.sendFromStranger("XX");
        rig.gateway.send("ok");
        // The length is never reached, so the read waits out its budget and gives an unwanted
        // datagram time to appear before "ok" is compared alone.
        QCOMPARE(rig.channel().ReadWait(1024, 2), QByteArray("ok"));
    }

    void setUpFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("localPortTaken");
        QTest::newRow("empty address") << "" << false;
        QTest::newRow("not a host") << "not a host" << false;
        QTest::newRow("not a name") << "-bad-" << false;
        QTest::newRow("local port in use") << "127.0.0.1" << true;
    }
    // Built by hand instead of with LinkRig, because the row chooses both the address and the
    // local port. Each cause must give the same return code and the same message.
    void setUpFailures()
    {
        QFETCH(QString, address);
        QFETCH(bool, localPortTaken);
        AppState state;
        EventLog log;
        RecordingFrontend frontend;
        FakeGateway gateway(Kind::Udp);
        // If a probe got through in spite of the failure, this answer would set the bus mode to
        // KNX and the last check would fail.
        gateway.answer("@q", {"qkKNX"});
        QUdpSocket taken;
        // DontShareAddress makes a second bind to this port fail. The socket is bound in every
        // row, but only the last one passes its port on; the others pass 0, which lets the system
        // choose a free one.
        QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
        const quint16 localPort = localPortTaken ? taken.localPort() : 0;
        GatewayLink link(state, log, frontend, UdpPorts{localPort, gateway.udpPort()});
        state.commPort = CommPort::Udp;
        link.setGatewayAddress(address);

        QCOMPARE(link.dispatch().TryConnect(state.comBaud), 1);
        QCOMPARE(frontend.messages, QList<QString>{QStringLiteral("UDP connection error - restart the app")});
        QCOMPARE(log.toBytes(), QByteArray("UDP port initialize\r\n"));
        QCOMPARE(gateway.received(), QByteArray());
        QCOMPARE(state.busMode, BusMode::Unknown);
    }

    void gatewayByName()
    {
        LinkRig rig(Kind::Udp);
        // Replaces the numeric address set by LinkRig, and must come before open(), which
        // connects. The probe's answer then proves that the name led to the fake gateway.
        rig.link.setGatewayAddress(QStringLiteral("localhost"));
        QCOMPARE(rig.open(), 0);
        QCOMPARE(rig.state.busMode, BusMode::Knx);
    }

    // The receive tick counts udpTimeout; the 401st tick without a send sends "@Keep_alive".
    void keepAliveAfter401QuietTicks()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        UdpChannel &udp = rig.link.udp();
        // After 400 ticks the count stands at 400 and nothing has been sent; the next tick sends
        // and sets it back to 0.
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
        // Sent last as an end mark: once it has arrived right behind "@W", no keep-alive was sent
        // between them, and the test need not wait for something that should not happen.
        udp.WriteBufUDP("@marker");
        QTRY_COMPARE(rig.gateway.datagrams(), (QList<QByteArray>{"@q", "@Keep_alive", "@W", "@marker"}));
    }

    void keepAliveOnlyOnUdp()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        // Switches the chosen channel while the UDP socket stays open, so the socket could still
        // send and only the port setting holds the keep-alive back.
        rig.state.commPort = 1;
        UdpChannel &udp = rig.link.udp();
        for (int tick = 1; tick <= 401; ++tick)
            udp.countKeepAliveTick();
        // The ticks are not even counted while serial is chosen, so switching back to UDP does not
        // start from an old count.
        QCOMPARE(udp.udpTimeout(), 0);
        // Asking for a keep-alive directly must send nothing either.
        udp.SendKeepAlive();
        udp.WriteBufUDP("@marker");
        // The two datagrams are the probe and the marker; a keep-alive would have come between
        // them and made three.
        QTRY_COMPARE(rig.gateway.datagrams().size(), 2);
        QCOMPARE(rig.gateway.datagrams().last(), QByteArray("@marker"));
    }

    // Datagrams go into the channel's own queue as they arrive and move to SerBuffer only when
    // something reads.
    void arrivalsQueueUntilARead()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        rig.gateway.send("ab");
        // An empty datagram adds nothing and must not stop the ones behind it: 2 + 0 + 3 gives the
        // length of 5.
        rig.gateway.send("");
        rig.gateway.send("cde");
        UdpChannel &udp = rig.link.udp();
        QTRY_COMPARE(udp.udpBufferLen(), 5);
        QCOMPARE(udp.udpBufferIn(), QByteArray("abcde"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
        // Even a read of one byte moves the whole queue over: one byte is handed out, four stay in
        // SerBuffer and the queue is empty.
        QCOMPARE(udp.ReadNoWaitUDP(1), QByteArray("a"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("bcde"));
        QCOMPARE(udp.udpBufferLen(), 0);
    }
};

// Each call goes to the channel chosen at that moment.
class TestChannelDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Keeps both channels of one link open and changes commPort between calls. The different
    // firmware replies, each gateway's record and the order of the closing lines show which
    // channel each call used.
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

        serialGateway.answer("@q", {"qkKNX"});
        udpGateway.answer("@q", {"qkSCS"});
        QCOMPARE(dispatch.TryConnect(state.comBaud), 0);
        QCOMPARE(state.busMode, BusMode::Knx);
        state.commPort = CommPort::Udp;
        QCOMPARE(dispatch.TryConnect(state.comBaud), 0);
        QCOMPARE(state.busMode, BusMode::Scs);

        dispatch.WriteBuf("U");
        state.commPort = 1;
        dispatch.WriteBuf("S");
        QTRY_COMPARE(serialGateway.received(), QByteArray("@qS"));
        QTRY_COMPARE(udpGateway.received(), QByteArray("@qU"));

        udpGateway.send("u");
        serialGateway.send("s");
        // "u" was sent first but must not appear here, since the serial channel is chosen; it
        // waits for the UDP read below.
        QCOMPARE(dispatch.ReadNoWait(8), QByteArray("s"));
        state.commPort = CommPort::Udp;
        QCOMPARE(dispatch.ReadWait(1, 5), QByteArray("u"));

        const qint64 before = log.text().size();
        dispatch.CloseChannel();
        state.commPort = 1;
        dispatch.CloseChannel();
        QCOMPARE(log.text().mid(before, log.text().size() - before),
                 QByteArray("UDP CHANNEL CLOSED\r\nSERIAL CHANNEL CLOSED\r\n"));

        // Any value but 99 is the serial channel: 5 reaches the port module, which refuses it.
        state.commPort = CommPort::NoPort;
        QCOMPARE(dispatch.TryConnect(state.comBaud), 1);
        QCOMPARE(frontend.messages,
                 QList<QString>{QStringLiteral(
                     "COM Error: Error (1): CommOpen - There is no port 5; the ports are 1 to 4.")});
    }
};

// Needed in place of a QTest main macro, which runs a single class. The application object comes
// first because sockets and timers need its event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestChannelContract test;
        // qExec() returns nonzero when tests fail, and combining the results with "or" keeps that:
        // 0, 2, 0, 1 ends as 3. The block destroys each test object before the next one is made.
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestSerialChannel test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestUdpChannel test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        TestChannelDispatch test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_channels.moc"
