#include "linkrig.h"

using Kind = FakeGateway::Kind;

// A gateway that floods the link faster than anyone reads: what waits unread is kept up to the receive
// limit, the rest is dropped and the drop logged once, until the buffer has run empty again.
class TestReceiveLimit : public QObject
{
    Q_OBJECT

private:
    // Sends `total` bytes in chunks the link can take (a pseudo-terminal holds a few KiB), polling between
    // them with reads of nothing, so they all reach the link or its drop count.
    static bool flood(LinkRig &rig, qint64 total)
    {
        const qsizetype chunk = rig.isUdp() ? 60000 : 4000;
        const qint64 target = rig.link.SerBuffer().size() + rig.link.droppedBytes() + total;
        for (qint64 sent = 0; sent < total; sent += chunk) {
            const QByteArray bytes(qsizetype(std::min<qint64>(chunk, total - sent)), 'x');
            const qint64 wanted = rig.link.SerBuffer().size() + rig.link.droppedBytes() + bytes.size();
            rig.gateway.send(bytes);
            if (!QTest::qWaitFor(
                    [&] {
                        rig.channel().ReadNoWait(0);
                        return rig.link.SerBuffer().size() + rig.link.droppedBytes() >= wanted;
                    },
                    5000))
                return false;
        }
        return rig.link.SerBuffer().size() + rig.link.droppedBytes() == target;
    }

private slots:
    void floodIsCapped_data() { addChannelRows(); }
    void floodIsCapped()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.open(), 0);
        const qint64 total = Channel::ReceiveLimit + 100000;
        QVERIFY(flood(rig, total));
        QCOMPARE(rig.link.SerBuffer().size(), Channel::ReceiveLimit);
        QCOMPARE(rig.link.droppedBytes(), total - Channel::ReceiveLimit);
        QCOMPARE(rig.newLog(),
                 QByteArray("receive buffer full (1048576 bytes unread): received bytes dropped\r\n"));
        // What was kept is the oldest, in order, and hands out as usual.
        QCOMPARE(rig.channel().ReadNoWait(16), QByteArray(16, 'x'));
        QCOMPARE(rig.link.SerBuffer().size(), Channel::ReceiveLimit - 16);
    }

    // Once the buffer has run empty, a new flood is logged again; short of the limit nothing is.
    void loggedAgainAfterItRanEmpty()
    {
        LinkRig rig(Kind::Udp);
        QCOMPARE(rig.open(), 0);
        QVERIFY(flood(rig, Channel::ReceiveLimit + 10));
        QVERIFY(flood(rig, 1000));
        QCOMPARE(rig.newLog().count("receive buffer full"), 1);
        rig.channel().ReadNoWait(Channel::ReceiveLimit);
        QVERIFY(rig.link.SerBuffer().isEmpty());
        QVERIFY(flood(rig, 1000));
        QVERIFY(rig.newLog().isEmpty());
        QVERIFY(flood(rig, Channel::ReceiveLimit));
        QCOMPARE(rig.newLog().count("receive buffer full"), 1);
        QCOMPARE(rig.link.droppedBytes(), 10 + 1000 + 1000);
    }
};

QTEST_GUILESS_MAIN(TestReceiveLimit)

#include "tst_receivelimit.moc"
