/*
 * Runs a simulator process and plays the updating tool against it over UDP, checking its replies,
 * the image it writes and the protocol errors it reports. Each test starts its own simulator, so
 * nothing carries over from one test to the next. The usual path is to start the process, connect
 * a peer to its port, send the update request, then send blocks and read a verdict for each. The
 * end frame closes the update, and where an output path was given the test then reads the image
 * back.
 */
#include "simclient.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

using namespace SimClient;

namespace {
// The reply to the update request; block replies vary (see verdict()).
const QByteArray Accept = QByteArray::fromHex("050020002020");
// These two must match the text verdict() returns, since the reply checks compare strings.
const QString Accepted = QStringLiteral("accept");
const QString Refused = QStringLiteral("refuse");
const QByteArray EndFrame = QByteArray::fromHex("030A0780");

// Makes a 64-byte payload that differs from seed to seed, so a block stored at the wrong offset
// shows up. Seed 1 gives 1, 4, 7 and so on up to 190. The last byte is seed + 189, so seeds below
// 66 never produce 0xFF, and written data cannot be mistaken for the 0xFF found in unwritten
// blocks.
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
        // Declared before the simulator, so it is destroyed after it and the directory outlives
        // the process object.
        QTemporaryDir dir;
        const QString image = dir.filePath("image.bin");
        // The refusal option reads block:times. Block 3 starts at 3 * 64 = 192 and is refused
        // twice, so its third sending succeeds.
        SimProcess sim(freeLinks() + QStringList{"--firmware-out", image, "--refuse-block", "3:2"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        // The request is two bytes, '@' and 0x11, and the expected answer is the six bytes of
        // Accept.
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);

        // A frame of any length but 101 yields a text that equals neither verdict, so a badly
        // built block fails the comparison instead of passing as a refusal.
        const auto send = [&](const QByteArray &b) {
            return b.size() == 101 ? verdict(peer.exchangeFrame(b)) : QStringLiteral("not a block");
        };
        QCOMPARE(send(firmwareBlock(0, data(1))), Accepted);
        QCOMPARE(send(firmwareBlock(64, data(2), 1)), Refused); // wrong sum
        QCOMPARE(send(firmwareBlock(64, data(2))), Accepted);   // the same block again, sound
        QCOMPARE(send(firmwareBlock(192, data(3))), Refused);   // block 3, refused on request
        QCOMPARE(send(firmwareBlock(192, data(3))), Refused);
        QCOMPARE(send(firmwareBlock(192, data(3))), Accepted);
        // The image is 63488 bytes, or 992 blocks, so block 991 starts at 991 * 64 = 63424.
        QCOMPARE(send(firmwareBlock(63424, data(4))), Accepted); // the last block of the image
        peer.clear();
        peer.send(EndFrame);
        QVERIFY(waitUntil([&] { return QFileInfo::exists(image); }));

        const QByteArray written = readFile(image);
        QCOMPARE(written.size(), 63488);
        QCOMPARE(written.mid(0, 64), data(1));
        QCOMPARE(written.mid(64, 64), data(2));
        // Block 2 was never sent. Gaps read back as 0xFF, and so do blocks 4 to 990 below.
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
        // The pieces are 10, 50 and 41 bytes. Only the last one completes the block, so only there
        // is a reply awaited.
        peer.send(b.left(10));
        peer.send(b.mid(10, 50));
        QCOMPARE(verdict(peer.exchangeFrame(b.mid(60))), Accepted);
        // Garbage inside a block spoils that block only.
        QByteArray spoiled = firmwareBlock(256, data(6));
        // The frame grows from 101 to 103 bytes. Sending the sound block next shows that no
        // leftover bytes spill into it.
        spoiled.insert(40, "\xEE\xEE");
        QCOMPARE(verdict(peer.exchangeFrame(spoiled)), Refused);
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(256, data(6)))), Accepted);
        peer.send(EndFrame);
        // Waits for the full size, not mere existence, so the checks below do not read a partly
        // written file.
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
        // These are 50 of the 101 bytes, and no end frame follows. The probe must still be taken
        // as a command, not as more block data.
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
            QElapsedTimer clock;
            clock.start();
            const QByteArray reply = peer.exchangeFrame(firmwareBlock(offset, data(offset)));
            // The clock starts before the frame is built, so it can only overstate the delay. Only
            // the lower bound is checked, as a slow machine may add any amount.
            QVERIFY2(clock.elapsed() >= 60, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(verdict(reply), Accepted);
        }
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void flashBusyLosesWhatComes()
    {
        // The next block sent before the reply arrives while the chip is busy: it is lost, unanswered and
        // unstored, and that is a protocol error. Sent again after the reply, it is written.
        QTemporaryDir dir;
        const QString image = dir.filePath("image.bin");
        SimProcess sim(freeLinks() + QStringList{"--flash-time", "300", "--firmware-out", image});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        peer.clear();
        // Both blocks go out back to back, so the second falls within the 300 ms the first one
        // takes.
        peer.send(firmwareBlock(0, data(1)));
        peer.send(firmwareBlock(64, data(2)));
        QVERIFY(peer.waitUntil([&] { return verdict(peer.stream) == Accepted; }));
        // Longer than the flash time, so a late second reply would have arrived by the time the
        // stream is polled.
        QTest::qWait(400);
        peer.poll();
        QCOMPARE(verdict(peer.stream), Accepted); // one reply only
        QVERIFY(waitUntil([&] { return sim.protocolErrors() == 1; }));
        QVERIFY(sim.errors().contains("101 byte(s) lost, sent while a firmware block was being written"));
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(128, data(3)))), Accepted);
        // Keeps the end frame clear of any busy period, where it would be lost and raise the error
        // count above 1.
        QTest::qWait(400);
        peer.send(QByteArray::fromHex("030A0780"));
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        QCOMPARE(readFile(image).mid(0, 64), data(1));
        QCOMPARE(readFile(image).mid(64, 64), QByteArray(64, char(0xFF)));
        QCOMPARE(readFile(image).mid(128, 64), data(3));
        QCOMPARE(sim.protocolErrors(), 1);
    }

    void repliesVaryWithTheSeed()
    {
        // Over many blocks the replies take every form the protocol allows, the same for the same seed.
        const auto replies = [](const QString &seed) {
            // Block 1 is refused 40 times, once per round, so block 0 supplies only acceptances
            // and block 1 only refusals.
            SimProcess sim(freeLinks() + QStringList{"--seed", seed, "--refuse-block", "1:40"});
            // QVERIFY cannot be used in a lambda that returns a value. A failed start gives an
            // empty list, which the size check of 80 catches.
            if (!sim.start())
                return QList<QByteArray>{};
            UdpPeer peer(sim.udpPort);
            peer.exchange(QByteArray("@") + char(17), 6);
            QList<QByteArray> out;
            for (int i = 0; i < 40; ++i) {
                out << peer.exchangeFrame(firmwareBlock(0, data(i)));
                out << peer.exchangeFrame(firmwareBlock(64, data(i)));
            }
            return out;
        };
        const QList<QByteArray> first = replies("7");
        QCOMPARE(first.size(), 80);
        QSet<QByteArray> accepting;
        bool shortBody = false;
        for (qsizetype i = 0; i < first.size(); ++i) {
            // Each round adds the reply for block 0 and then the one for block 1, so even indexes
            // are acceptances.
            QCOMPARE(verdict(first[i]), i % 2 == 0 ? Accepted : Refused);
            if (i % 2 == 0)
                accepting.insert(first[i]);
            shortBody = shortBody || first[i].size() < 4;
        }
        QVERIFY(accepting.size() > 10);
        QVERIFY(shortBody);
        // A fresh process with the same seed must repeat all 80 replies in the same order.
        QCOMPARE(replies("7"), first);
        QVERIFY(replies("8") != first);
    }

    void blockNotOnABoundary()
    {
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange(QByteArray("@") + char(17), 6), Accept);
        // The sum is right and 96 lies halfway through block 1, so the offset alone causes the
        // refusal.
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(96, data(1)))), Refused);
        // Read without waiting, so the simulator must have the line in the file before its reply
        // arrives.
        QVERIFY(readFile(transcript).contains("!! protocol error: firmware block at 96 refused: offset 96 not a "
                                              "multiple of 64"));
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
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(0, data(1)))), Accepted); // nothing came before
        // Empties the stream, so the check below sees only what block 1 brings.
        peer.clear();
        peer.send(firmwareBlock(64, data(2)));
        QTest::qWait(300);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(64, data(2)))), Accepted);
        peer.send(EndFrame);
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        QCOMPARE(readFile(image).mid(64, 64), data(2));
        // Neither the silences nor the repeated block count as breaches.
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
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(0, data(3)))), Refused);
        QCOMPARE(readFile(transcript).count("!! protocol error"), 0);
        // The one requested refusal is used up, so this one comes from the wrong sum and is the
        // first error counted.
        QCOMPARE(verdict(peer.exchangeFrame(firmwareBlock(0, data(3), 1))), Refused);
        QVERIFY(readFile(transcript).contains("!! protocol error: firmware block at 0 refused: sum "));
        QCOMPARE(verdict(peer.exchangeFrame("\r\n" + firmwareBlock(0, data(3)))), Accepted);
        QVERIFY(readFile(transcript).contains("!! protocol error: firmware update: stray byte 0D"));
        // The two stray bytes, 0D and 0A, are reported once, which with the wrong sum makes two.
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
        // With no replies to wait for, the closing message marks the point where all three
        // sendings have been handled. Polling after it makes the empty stream meaningful, and the
        // count shows the block was accepted despite the silence.
        QVERIFY(
            waitUntil([&] { return sim.errors().contains("firmware update ended: 1 block(s) accepted"); }));
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestSimFirmware)
#include "tst_simfirmware.moc"
