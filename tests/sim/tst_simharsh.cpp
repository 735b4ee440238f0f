#include "simclient.h"

#include <QTemporaryDir>

using namespace SimClient;

namespace {
const QByteArray ProbeReply = "qkKNX 2.1";
const QList<QByteArray> Opening{"@", QByteArray(1, 22), "@MX", "@F0", "@b", "@Y0", "@l"};
const QByteArray KitchenOn = QByteArray::fromHex("BC11010B13E100812B");

QByteArray write(const QByteArray &telegram)
{
    return "@W" + QByteArray(1, char(telegram.size())) + telegram;
}

// Opens a session whatever the replies are: probe, then the opening commands; true once `replies` came.
bool openWith(UdpPeer &peer, const QByteArray &replies)
{
    if (peer.exchange("@q", ProbeReply.size()) != ProbeReply)
        return false;
    peer.clear();
    for (const QByteArray &step : Opening)
        peer.send(step);
    if (!peer.waitFor(replies.size()))
        return false;
    const bool same = peer.stream.left(replies.size()) == replies;
    peer.clear();
    return same;
}

QList<int> sizes(const QList<QByteArray> &datagrams)
{
    QList<int> out;
    for (const QByteArray &d : datagrams)
        out << int(d.size());
    return out;
}
} // namespace

// The harsh variants of what the protocol leaves open, over UDP, and the control console.
class TestSimHarsh : public QObject
{
    Q_OBJECT

private slots:
    void repliesOnRequest_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("opening"); // the replies to the six opening commands
        QTest::addColumn<QByteArray>("written"); // the reply to a sound "@W"
        QTest::newRow("empty reply to @MX")
            << QStringList{"--reply", "MX="} << QByteArray("kkkkk") << QByteArray("k");
        QTest::newRow("K to step 1") << QStringList{"--reply", "0x16=K"} << QByteArray("Kkkkkk")
                                     << QByteArray("k");
        QTest::newRow("blank before the k")
            << QStringList{"--reply", "@F0= k"} << QByteArray("kk kkkk") << QByteArray("k");
        QTest::newRow("line end after the k")
            << QStringList{"--reply", "l=k\\r\\n"} << QByteArray("kkkkkk\r\n") << QByteArray("k");
        QTest::newRow("longer reply to @W")
            << QStringList{"--reply", "W=k\\r\\n"} << QByteArray("kkkkkk") << QByteArray("k\r\n");
    }
    void repliesOnRequest()
    {
        // The step counts as done whatever it was answered: the session opens and the write goes out.
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, written);
        SimProcess sim(freeLinks() + QStringList{"--rate", "0"} + arguments);
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(openWith(peer, opening));
        peer.send(write(KitchenOn));
        QVERIFY(peer.waitFor(written.size() + 10));
        QCOMPARE(peer.stream, written + char(9) + KitchenOn);
    }

    void stickySessionOutlivesTheProbe_data()
    {
        QTest::addColumn<bool>("sticky");
        QTest::newRow("sticky") << true;
        QTest::newRow("default") << false;
    }
    void stickySessionOutlivesTheProbe()
    {
        // A tool that comes back and probes meets the traffic of the session it left open.
        QFETCH(bool, sticky);
        SimProcess sim(freeLinks() + QStringList{"--rate", "200"} +
                       (sticky ? QStringList{"--sticky"} : QStringList{}));
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitFor(10));
        peer.clear();
        peer.send("@q");
        QVERIFY(peer.waitUntil([&] { return peer.stream.contains(ProbeReply); }));
        QTest::qWait(300);
        peer.poll();
        const QByteArray after = peer.stream.mid(peer.stream.indexOf(ProbeReply) + ProbeReply.size());
        if (sticky) {
            QByteArray rest = after;
            const QList<QByteArray> frames = takeFrames(rest);
            QVERIFY(frames.size() >= 10);
            for (const QByteArray &t : frames)
                QVERIFY(soundKnx(t));
        } else {
            QCOMPARE(after, QByteArray());
        }
    }

    void stickyMonitorTakesEverythingAsTyping()
    {
        SimProcess sim(freeLinks() + QStringList{"--sticky", "--rate", "0"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("@q");
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        QTest::qWait(300);
        // A probe after a pause and a keep-alive are typed input: echoed, and no reply to the probe.
        peer.clear();
        peer.send("@q");
        peer.send("@Keep_alive");
        QVERIFY(peer.waitFor(13));
        QCOMPARE(peer.stream, QByteArray("@q@Keep_alive"));
    }

    void stickyTrafficGoesOnInTheMonitor()
    {
        SimProcess sim(freeLinks() + QStringList{"--sticky", "--rate", "200"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.contains("pontebox> "); }));
        peer.clear();
        QVERIFY(peer.waitFor(50));
        QByteArray rest = peer.stream;
        QVERIFY(takeFrames(rest).size() >= 4);
    }

    void framesGluedSplitAndEmptied_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<int>>("datagrams"); // the sizes of the first datagrams of a session
        QTest::addColumn<int>("empty");            // how many of the first frames have the length byte 0
        // KNX push buttons: every frame is ten bytes.
        QTest::newRow("every 3rd glued to the next")
            << QStringList{"--glue-frames", "3"} << QList<int>{10, 10, 20, 10, 20} << 0;
        QTest::newRow("every 2nd split")
            << QStringList{"--split-frames", "2"} << QList<int>{10, 5, 5, 10, 5, 5} << 0;
        QTest::newRow("every 2nd followed by an empty frame")
            << QStringList{"--empty-frames", "2"} << QList<int>{10, 11, 10, 11} << 2;
    }
    void framesGluedSplitAndEmptied()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<int>, datagrams);
        QFETCH(int, empty);
        SimProcess sim(freeLinks() + QStringList{"--rate", "100"} + arguments);
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitUntil([&] { return peer.datagrams.size() >= datagrams.size(); }));
        QCOMPARE(sizes(peer.datagrams.mid(0, datagrams.size())), datagrams);
        // Whatever the datagrams, the stream is sound frames.
        QByteArray stream = peer.datagrams.mid(0, datagrams.size()).join();
        const QList<QByteArray> frames = takeFrames(stream);
        QCOMPARE(stream, QByteArray());
        QCOMPARE(frames.count(QByteArray()), empty);
        for (const QByteArray &t : frames)
            QVERIFY(t.isEmpty() || soundKnx(t));
    }

    void gluedFrameTravelsWithAReply()
    {
        // A held frame leaves with whatever comes next, a reply included.
        SimProcess sim(freeLinks() + QStringList{"--rate", "0", "--glue-frames", "1"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        peer.send(write(KitchenOn));
        QVERIFY(peer.waitFor(1));
        QTest::qWait(50); // the telegram is on the bus, held
        peer.send("@b");
        QVERIFY(peer.waitFor(12));
        QCOMPARE(peer.datagrams, (QList<QByteArray>{"k", char(9) + KitchenOn + "k"}));
    }

    void fieldTrafficOverTheWire()
    {
        // Acknowledgements, standard and extended frames, each whole and with its check byte (the inverted
        // XOR of the bytes before it).
        const auto firstFrames = [](quint32 seed) {
            return sessionTelegrams({"--rate", "400", "--traffic", "field", "--seed", QString::number(seed)},
                                    60);
        };
        const QList<QByteArray> a = firstFrames(4);
        QCOMPARE(a.size(), 60);
        QSet<quint8> firstBytes;
        for (const QByteArray &t : a) {
            quint8 x = 0;
            for (char c : t)
                x ^= quint8(c);
            QVERIFY2(t.size() == 1 || x == 0xFF, t.toHex(' ').constData());
            firstBytes << quint8(t[0]);
        }
        QVERIFY(firstBytes.contains(0xCC) && firstBytes.size() >= 3);
        QCOMPARE(firstFrames(4), a);
    }

    void networkCutAndSilence_data()
    {
        QTest::addColumn<QByteArray>("off");
        QTest::addColumn<QByteArray>("on");
        QTest::addColumn<bool>("hears");
        QTest::newRow("off the network") << QByteArray("udp off") << QByteArray("udp on") << false;
        QTest::newRow("silent") << QByteArray("silent on") << QByteArray("silent off") << true;
    }
    void networkCutAndSilence()
    {
        // Both say nothing; silent still hears (a probe then ends the session), a cut line hears nothing.
        QFETCH(QByteArray, off);
        QFETCH(QByteArray, on);
        QFETCH(bool, hears);
        SimProcess sim(freeLinks() + QStringList{"--rate", "200", "--control"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitFor(10));
        QCOMPARE(sim.control(off), "ok " + off);
        QTest::qWait(50);
        peer.clear();
        peer.send("@q");
        QTest::qWait(300);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        QCOMPARE(sim.control(on), "ok " + on);
        QTest::qWait(300);
        peer.poll();
        if (hears) {
            QCOMPARE(peer.stream, QByteArray()); // the probe closed the session
            QCOMPARE(peer.exchange("@b", 1), QByteArray("k"));
        } else {
            QVERIFY(peer.stream.size() >= 10); // the session streams again
        }
    }

    void rateAndFloodOnCommand()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "0", "--control"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QCOMPARE(sim.control("flood 500 1"), QByteArray("ok flood 500 1"));
        QVERIFY(peer.waitFor(10 * 100));
        // After the second, back to the rate before: none.
        QTest::qWait(1300);
        peer.clear();
        QTest::qWait(300);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        QCOMPARE(sim.control("rate 100"), QByteArray("ok rate 100"));
        QVERIFY(peer.waitFor(10 * 5));
        QVERIFY(sim.control("flood fast").startsWith("error: "));
        QVERIFY(sim.control("pty vanish").startsWith("error: no pseudo-terminal"));
    }

    void floodForAWhile()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "0", "--flood", "1000", "--flood-for", "1"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitFor(10 * 200));
        QVERIFY(waitUntil([&] { return sim.errors().contains("flood over"); }, 3000));
        QTest::qWait(100);
        peer.clear();
        QTest::qWait(300);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSimHarsh)
#include "tst_simharsh.moc"
