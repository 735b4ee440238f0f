#include "linkrig.h"
#include "testbytes.h"

#include <QTimer>

using Kind = FakeGateway::Kind;

// The contract both channels keep behind the dispatch: what reads hand out and leave in SerBuffer, what
// writes send, what flush and close log.
class TestChannelContract : public QObject
{
    Q_OBJECT

private slots:
    void writeSendsEveryByteInOrder_data() { addChannelRows(); }
    void writeSendsEveryByteInOrder()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        rig.link.udp().countKeepAliveTick();
        const QByteArray all = everyByteValue();
        rig.channel().WriteBuf(all);
        QTRY_COMPARE(rig.gateway.received(), "@q" + all);
        if (rig.isUdp()) {
            QCOMPARE(rig.gateway.datagrams(), (QList<QByteArray>{"@q", all}));
            QCOMPARE(rig.link.udp().udpTimeout(), 0);
        }
    }

    void readNoWaitHandsOutFromTheFront_data() { addChannelRows(); }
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
        QVERIFY(rig.link.udp().udpBufferIn().isEmpty());
    }

    void readWaitEndsOnLength_data() { addChannelRows(); }
    void readWaitEndsOnLength()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        ChannelDispatch &channel = rig.channel();
        QVERIFY(rig.receiveUnread("xy"));
        rig.gateway.send("1234");

        // Enough is there at once: one poll, and the rest stays for the next read.
        QCOMPARE(channel.ReadWait(3, 20), QByteArray("xy1"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("234"));
        // Not enough yet: the wait takes what comes and ends as soon as five are there.
        QTimer::singleShot(50, &rig.gateway, [&] { rig.gateway.send("5678"); });
        QCOMPARE(channel.ReadWait(5, 20), QByteArray("23456"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray("78"));
    }

    void readWaitOfNothingPollsOnce_data() { addChannelRows(); }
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
        if (rig.isUdp())
            QTRY_COMPARE(rig.link.udp().udpBufferLen(), 2);
        rig.channel().Flush();
        QCOMPARE(rig.newLog(), rig.isUdp() ? QByteArray("3 bytes flushed: \r\n01ABCD\r\n")
                                           : QByteArray("1 bytes flushed: \r\n01\r\n"));
        QCOMPARE(rig.channel().ReadNoWait(16), QByteArray());
        QVERIFY(rig.link.udp().udpBufferIn().isEmpty());
        QCOMPARE(rig.link.udp().udpBufferLen(), 0);
    }

    void closeKeepsTheBuffer_data() { addChannelRows(); }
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
        QCOMPARE(rig.channel().ReadWait(16, 2), QByteArray("left"));
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QCOMPARE(rig.newLog(), QByteArray());
    }

    void readsBeforeAnyConnect_data() { addChannelRows(); }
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

    // A handler that runs inside a wait or a write of the link finds it busy; outside, it is not.
    void busyWhileAWaitOrAWriteRuns_data() { addChannelRows(); }
    void busyWhileAWaitOrAWriteRuns()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        QVERIFY(!rig.link.busy());
        QList<bool> seen;
        QTimer everyPass; // runs on every pass of whichever event loop turns
        QObject::connect(&everyPass, &QTimer::timeout, [&] { seen.append(rig.link.busy()); });
        everyPass.start(0);

        QCOMPARE(rig.channel().ReadWait(1, 1), QByteArray());
        QVERIFY(!seen.isEmpty());
        QVERIFY(!seen.contains(false));
        QVERIFY(!rig.link.busy());

        // Serial writes let events run after every byte; a UDP write is one datagram, with no wait.
        if (!rig.isUdp()) {
            seen.clear();
            rig.channel().WriteBuf("@b");
            QVERIFY(!seen.isEmpty());
            QVERIFY(!seen.contains(false));
        }
        seen.clear();
        QTRY_VERIFY(!seen.isEmpty());
        QVERIFY(!seen.contains(true));
    }
};

QTEST_GUILESS_MAIN(TestChannelContract)

#include "tst_channelcontract.moc"
