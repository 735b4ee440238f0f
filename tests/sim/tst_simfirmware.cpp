#include "simclient.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace SimClient;

namespace {
const QByteArray Accept = QByteArray::fromHex("050020002020");
const QByteArray Refuse = QByteArray::fromHex("050020F02020");
const QByteArray EndFrame = QByteArray::fromHex("030A0780");

QByteArray data(int seed)
{
    QByteArray d(64, '\0');
    for (int i = 0; i < 64; ++i)
        d[i] = char(seed + i * 3);
    return d;
}
} // namespace

// A firmware update over UDP, block by block, with the image checked afterwards.
class TestSimFirmware : public QObject
{
    Q_OBJECT

private slots:
    void blocksAcceptedRefusedAndWritten()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("image.bin");
        SimProcess sim(freeLinks() + QStringList{"--firmware-out", image, "--refuse-block", "3:2"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);

        const auto send = [&](const QByteArray &b) {
            return b.size() == 101 ? peer.exchange(b, 6) : QByteArray("not a block");
        };
        QCOMPARE(send(firmwareBlock(0, data(1))), Accept);
        QCOMPARE(send(firmwareBlock(64, data(2), 1)), Refuse); // wrong sum
        QCOMPARE(send(firmwareBlock(64, data(2))), Accept);    // the same block again, sound
        QCOMPARE(send(firmwareBlock(192, data(3))), Refuse);   // block 3, refused on request
        QCOMPARE(send(firmwareBlock(192, data(3))), Refuse);
        QCOMPARE(send(firmwareBlock(192, data(3))), Accept);
        QCOMPARE(send(firmwareBlock(63424, data(4))), Accept); // the last block of the image
        peer.clear();
        peer.send(EndFrame);
        QVERIFY(waitUntil([&] { return QFileInfo::exists(image); }));

        const QByteArray written = readFile(image);
        QCOMPARE(written.size(), 63488);
        QCOMPARE(written.mid(0, 64), data(1));
        QCOMPARE(written.mid(64, 64), data(2));
        QCOMPARE(written.mid(128, 64), QByteArray(64, char(0xFF)));
        QCOMPARE(written.mid(192, 64), data(3));
        QCOMPARE(written.mid(256, 63424 - 256), QByteArray(63424 - 256, char(0xFF)));
        QCOMPARE(written.mid(63424), data(4));
        // The end frame is not answered, and update mode is over: commands work again.
        QCOMPARE(peer.exchange("@b", 1), QByteArray("k"));
    }

    void blockInPiecesAndGarbage()
    {
        QTemporaryDir dir;
        const QString image = dir.filePath("image.bin");
        SimProcess sim(freeLinks() + QStringList{"--firmware-out", image});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        // Datagram boundaries mean nothing: a block in three pieces is one block.
        const QByteArray b = firmwareBlock(128, data(5));
        peer.send(b.left(10));
        peer.send(b.mid(10, 50));
        QCOMPARE(peer.exchange(b.mid(60), 6), Accept);
        // Garbage inside a block spoils that block only.
        QByteArray spoiled = firmwareBlock(256, data(6));
        spoiled.insert(40, "\xEE\xEE");
        QCOMPARE(peer.exchange(spoiled, 6), Refuse);
        QCOMPARE(peer.exchange(firmwareBlock(256, data(6)), 6), Accept);
        peer.send(EndFrame);
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        QCOMPARE(readFile(image).mid(128, 64), data(5));
        QCOMPARE(readFile(image).mid(256, 64), data(6));
    }

    void abandonedUpdateEndsWithTheNextProbe()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        peer.send(firmwareBlock(0, data(7)).left(50)); // the tool gave up in the middle of a block
        QTest::qWait(300);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        QVERIFY(peer.openSession());
    }

    void flashTakesItsTime()
    {
        // Each block's reply leaves 60 ms after its trailer, beyond the tool's 21 ticks of 2 ms.
        SimProcess sim(freeLinks() + QStringList{"--flash-time", "60"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        for (int offset : {0, 64}) {
            peer.clear();
            QElapsedTimer clock;
            clock.start();
            peer.send(firmwareBlock(offset, data(offset)));
            QVERIFY(peer.waitFor(6));
            QVERIFY2(clock.elapsed() >= 60, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(peer.stream, Accept);
        }
    }

    void silencesOnRequest()
    {
        // No reply to the update request, none to block 1 the first time; the rest as usual.
        QTemporaryDir dir;
        const QString image = dir.filePath("image.bin");
        SimProcess sim(freeLinks() + QStringList{"--firmware-out", image, "--silent-update-start",
                                                 "--silent-block", "1:1"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send(QByteArray("@") + char(17));
        QCOMPARE(peer.exchange(firmwareBlock(0, data(1)), 6), Accept); // nothing came before this reply
        peer.clear();
        peer.send(firmwareBlock(64, data(2)));
        QTest::qWait(300);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        QCOMPARE(peer.exchange(firmwareBlock(64, data(2)), 6), Accept);
        peer.send(EndFrame);
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        QCOMPARE(readFile(image).mid(64, 64), data(2));
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void faultyUpdatesAreProtocolErrors()
    {
        // A spoiled block and bytes between blocks are breaches; a refusal on request is not.
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript, "--refuse-block", "0:1"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        QCOMPARE(peer.exchange(firmwareBlock(0, data(3)), 6), Refuse);
        QCOMPARE(readFile(transcript).count("!! protocol error"), 0);
        QCOMPARE(peer.exchange(firmwareBlock(0, data(3), 1), 6), Refuse);
        QVERIFY(readFile(transcript).contains("!! protocol error: firmware block at 0 refused: sum "));
        QCOMPARE(peer.exchange("\r\n" + firmwareBlock(0, data(3)), 6), Accept);
        QVERIFY(readFile(transcript).contains("!! protocol error: firmware update: stray byte 0D"));
        QCOMPARE(readFile(transcript).count("!! protocol error"), 2);
    }

    void silentGatewayAnswersNothing()
    {
        SimProcess sim(freeLinks() + QStringList{"--silent"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send(QByteArray("@") + char(17));
        peer.send(firmwareBlock(0, data(8)));
        peer.send(EndFrame);
        QVERIFY(
            waitUntil([&] { return sim.errors().contains("firmware update ended: 1 block(s) accepted"); }));
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestSimFirmware)
#include "tst_simfirmware.moc"
