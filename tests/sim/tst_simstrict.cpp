#include "simclient.h"

#include <QTemporaryDir>

using namespace SimClient;

namespace {
const QByteArray Probe = "@q";
const QByteArray ProbeReply = "qkKNX 2.1";
// Well past the resync pause (200 ms): the gateway is in step again.
constexpr int AfterPause = 400;

qsizetype protocolErrorsIn(const QString &transcript)
{
    return readFile(transcript).count("!! protocol error: ");
}
} // namespace

// The gateway's command reader over UDP, strict by default: what is no command is a protocol error, in the
// transcript and on stderr, and throws the reader off until the stream pauses.
class TestSimStrict : public QObject
{
    Q_OBJECT

private slots:
    void soundToolCausesNoError()
    {
        // Everything a tool sends, in the pieces it sends them: no protocol error.
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--rate", "100", "--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        const QByteArray on = QByteArray::fromHex("BC11010B13E100812B");
        peer.send("@W" + QByteArray(1, char(on.size())) + on);
        peer.send("@W" + QByteArray(1, 0));
        peer.send("@Keep_alive");
        QVERIFY(peer.waitUntil([&] { return peer.stream.count('k') + peer.stream.count('e') >= 2; }));
        peer.send(Probe);
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        for (char c : QByteArray("version\r"))
            peer.send(QByteArray(1, c));
        QVERIFY(peer.waitUntil([&] { return peer.stream.count("pontebox> ") == 2; }));
        QCOMPARE(protocolErrorsIn(transcript), 0);
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void breachesThrowTheGatewayOff_data()
    {
        QTest::addColumn<QByteArray>("breach");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<QByteArray>("answered"); // what comes before the reader is thrown off
        // The probe is whole before its line end comes, so it is answered.
        QTest::newRow("line end after a command")
            << QByteArray("@q\r\n") << QByteArray("bytes that start no command: 0D 0A") << ProbeReply;
        QTest::newRow("stray byte") << QByteArray("\xFF") << QByteArray("bytes that start no command: FF")
                                    << QByteArray();
        QTest::newRow("upper-case probe")
            << QByteArray("@Q") << QByteArray("bytes that start no command: 40") << QByteArray();
        QTest::newRow("another digit")
            << QByteArray("@F1") << QByteArray("unknown command @F1") << QByteArray();
        QTest::newRow("write of 17 bytes")
            << QByteArray("@W") + char(17) << QByteArray("@W with 17 telegram bytes (at most 16)")
            << QByteArray();
    }
    void breachesThrowTheGatewayOff()
    {
        QFETCH(QByteArray, breach);
        QFETCH(QByteArray, error);
        QFETCH(QByteArray, answered);
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        // The breach, and a command right behind it: lost, as the reader is thrown off.
        peer.send(breach + "@MX");
        QVERIFY(waitUntil([&] { return protocolErrorsIn(transcript) == 1; }));
        QVERIFY2(readFile(transcript).contains("!! protocol error: " + error),
                 readFile(transcript).constData());
        QTest::qWait(AfterPause);
        peer.poll();
        QCOMPARE(peer.stream, answered);
        // After a pause it reads again.
        QCOMPARE(peer.exchange("@MX", 1), QByteArray("k"));
        QCOMPARE(protocolErrorsIn(transcript), 1);
        QCOMPARE(sim.protocolErrors(), 1);
    }

    void keepsThrownOffWhileBytesKeepComing()
    {
        // A command every 100 ms after a breach: never the pause of a second that the reader waits for.
        SimProcess sim(freeLinks() + QStringList{"--resync-pause", "1000"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("x");
        for (int i = 0; i < 15; ++i) {
            QTest::qWait(100);
            peer.send("@MX");
        }
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        QTest::qWait(1200);
        QCOMPARE(peer.exchange("@MX", 1), QByteArray("k"));
    }

    void noTimeLimitWithinACommand()
    {
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        // Datagram boundaries mean nothing, nor do the pauses between them.
        peer.send("@");
        QTest::qWait(AfterPause);
        QCOMPARE(peer.exchange("q", ProbeReply.size()), ProbeReply);
        peer.clear();
        peer.send("@");
        QTest::qWait(3 * AfterPause);
        peer.send(QByteArray(1, 22));
        QVERIFY(peer.waitFor(1));
        for (const char *step : {"@MX", "@F0", "@b", "@Y0"})
            peer.send(step);
        peer.send("@");
        QTest::qWait(AfterPause);
        peer.send("l");
        QVERIFY(peer.waitFor(6));
        QCOMPARE(peer.stream, QByteArray("kkkkkk"));
        QCOMPARE(protocolErrorsIn(transcript), 0);
        // The session is open: traffic flows.
        QVERIFY(peer.waitFor(16));
    }

    void malformedWrite_data()
    {
        QTest::addColumn<QByteArray>("telegram");
        QTest::addColumn<int>("errors");
        // The length byte is the telegram's size; a telegram announcing another size is malformed.
        QTest::newRow("length nibble disagrees") << QByteArray::fromHex("BC11010B13E200812B") << 1;
        QTest::newRow("cut short") << QByteArray::fromHex("BC11010B13E10081") << 1;
        // A wrong check byte is the bus's business: refused, but the command itself was sound.
        QTest::newRow("wrong check byte") << QByteArray::fromHex("BC11010B13E100812C") << 0;
    }
    void malformedWrite()
    {
        QFETCH(QByteArray, telegram);
        QFETCH(int, errors);
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--rate", "0", "--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@W" + QByteArray(1, char(telegram.size())) + telegram, 1), QByteArray("e"));
        QVERIFY(waitUntil([&] { return protocolErrorsIn(transcript) == errors; }));
        if (errors > 0)
            QVERIFY(readFile(transcript).contains("disagrees with its telegram"));
        // The reader stays in step.
        peer.clear();
        QCOMPARE(peer.exchange(Probe, ProbeReply.size()), ProbeReply);
        QCOMPARE(protocolErrorsIn(transcript), errors);
    }

    void lenientForgivesButReports()
    {
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--lenient", "--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("@q\r\n");
        peer.send("@MX\r\n");
        peer.send("@F1");
        peer.send("@W" + QByteArray(1, 17));
        QVERIFY(peer.waitFor(ProbeReply.size() + 3));
        QCOMPARE(peer.stream, ProbeReply + "kke");
        QVERIFY(waitUntil([&] { return protocolErrorsIn(transcript) == 4; }));
        // An incomplete command waits for its rest however long it takes.
        peer.clear();
        peer.send("@");
        QTest::qWait(AfterPause);
        QCOMPARE(peer.exchange("b", 1), QByteArray("k"));
        QCOMPARE(protocolErrorsIn(transcript), 4);
    }
};

QTEST_GUILESS_MAIN(TestSimStrict)
#include "tst_simstrict.moc"
