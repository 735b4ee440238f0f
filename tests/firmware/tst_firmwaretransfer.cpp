#include "appstate.h"
#include "eventlog.h"
#include "firmwareframes.h"
#include "firmwaretransfer.h"
#include "flashgateway.h"
#include "recordingsink.h"
#include "transferestimate.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Kind = RecordingSink::Kind;
using Outcome = FirmwareTransfer::Outcome;

using Refusals = QHash<int, int>;

namespace {

constexpr int ImageSize = 0xF800;
const QByteArray acceptReply = QByteArray::fromHex("0020002020");
const QByteArray refuseReply = QByteArray::fromHex("0020F02020");

// An erased image with data in the given blocks: block n holds its offset's low byte, then bytes counting
// up from n, none of them 0xFF.
QByteArray imageWith(const QList<int> &blocks)
{
    QByteArray image(ImageSize, char(0xFF));
    for (int n : blocks) {
        for (int i = 0; i < 64; ++i)
            image[n * 64 + i] = char((n + i) % 255);
    }
    return image;
}

// Every block filled with bytes of its own (none blank).
QByteArray fullImage()
{
    QByteArray image(ImageSize, Qt::Uninitialized);
    for (int i = 0; i < ImageSize; ++i)
        image[i] = char((i * 7 + i / 64) % 251);
    return image;
}

QByteArray frames(quint16 address, const QByteArray &block)
{
    QByteArray bytes;
    for (const QByteArray &payload : FirmwareFrames::blockPayloads(address, block))
        bytes += FirmwareFrames::frame(payload);
    return bytes;
}

const QByteArray endFrame = QByteArray::fromHex("030A0780");

struct Rig
{
    explicit Rig(bool udp = false) { state.commPort = udp ? CommPort::Udp : 1; }

    QString write(const QByteArray &image)
    {
        const QString path = dir.filePath("temp.bin");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
            return QString();
        return path;
    }

    bool start(const QByteArray &image)
    {
        const QString path = write(image);
        return !path.isEmpty() && transfer.start(path).isEmpty();
    }

    // The block frames written to the gateway since the start request, as they left: one entry per
    // serial write or per datagram.
    QList<QByteArray> sent() const
    {
        return sink.of(state.commPort == CommPort::Udp ? Kind::Udp : Kind::Com);
    }
    QByteArray sentBytes() const { return sent().join(); }

    // The log from the line after "Wait for ack..." on.
    QByteArray logAfterStart() const
    {
        const QByteArray text = log.toBytes();
        const qsizetype at = text.indexOf("Wait for ack...\r\n");
        return at < 0 ? QByteArray() : text.mid(at + 17);
    }

    QTemporaryDir dir;
    AppState state;
    EventLog log;
    RecordingSink sink;
    FirmwareTransfer transfer{state, log, sink};
};

// Plays the receive loop against a FlashGateway: each tick hands over the answer that is due, or counts a
// silent tick. With `dropExtra`, answers due on the same tick after the first are lost, as the loop drops
// what follows the one frame it reads while no session runs.
struct TickRun
{
    TickRun(Rig &rig, FlashGateway &gateway) : rig(rig), gateway(gateway)
    {
        rig.sink.written = [this](Kind kind, const QByteArray &bytes) {
            if (kind == Kind::Buf || kind == Kind::Com || kind == Kind::Udp)
                this->gateway.receive(bytes, now);
        };
    }

    int run(int maxTicks)
    {
        while (rig.transfer.running() && rig.sink.ticking && now < maxTicks) {
            ++now;
            QByteArray body;
            if (gateway.takeDue(now, body)) {
                rig.transfer.replyReceived(body);
                while (dropExtra && gateway.takeDue(now, body)) {
                }
            } else {
                rig.transfer.silentTick();
            }
        }
        return now;
    }

    Rig &rig;
    FlashGateway &gateway;
    int now = 0;
    bool dropExtra = false;
};

void addLinks()
{
    QTest::addColumn<bool>("udp");
    QTest::newRow("serial") << false;
    QTest::newRow("udp") << true;
}

} // namespace

class TestFirmwareTransfer : public QObject
{
    Q_OBJECT

private slots:
    void startRequestStartsTheTicks()
    {
        Rig rig;
        QSignalSpy progress(&rig.transfer, &FirmwareTransfer::progress);
        QVERIFY(rig.start(imageWith({0, 5})));
        QCOMPARE(rig.log.toBytes(),
                 QByteArray("firmware image: 2 blocks to send, expected time under 1 s over the "
                            "serial port at 115200 baud\r\n"
                            "Open socket...\r\nWait for ack...\r\n"));
        QCOMPARE(rig.sink.entries.size(), 2);
        QCOMPARE(rig.sink.entries[0].kind, Kind::Buf);
        QCOMPARE(rig.sink.entries[0].bytes, QByteArray("@\x11", 2));
        QCOMPARE(rig.sink.entries[1].kind, Kind::StartTicks);
        QCOMPARE(rig.state.fwState, 20);
        QCOMPARE(rig.transfer.fwStep(), 1);
        QVERIFY(rig.transfer.running());
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress[0], (QVariantList{0, 2}));
    }

    // Blocks at 0, 64 and 128, the rest blank: each goes after the previous reply; the blank ones are
    // skipped in the tick of the last acceptance, and the end frame follows.
    void threeBlocksThenBlank_data() { addLinks(); }
    void threeBlocksThenBlank()
    {
        QFETCH(bool, udp);
        Rig rig(udp);
        QSignalSpy finished(&rig.transfer, &FirmwareTransfer::finished);
        const QByteArray image = imageWith({0, 1, 2});
        QVERIFY(rig.start(image));

        QByteArray expected;
        for (int n = 0; n < 3; ++n) {
            rig.transfer.replyReceived(acceptReply);
            expected += frames(quint16(64 * n), image.mid(64 * n, 64));
            QCOMPARE(rig.sentBytes().toHex(' '), expected.toHex(' '));
            QCOMPARE(rig.transfer.fwStep(), 3);
            QVERIFY(rig.sink.ticking);
        }
        rig.transfer.replyReceived(acceptReply);

        QCOMPARE(rig.sentBytes().toHex(' '), (expected + endFrame).toHex(' '));
        QCOMPARE(rig.logAfterStart(),
                 QByteArray("Ack received...\r\nread & send bin file...\r\n \r\n.k.k.k \r\nEnd...\r\n"));
        QCOMPARE(rig.sink.entries.last().kind, Kind::Close);
        QCOMPARE(rig.sink.count(Kind::StopTicks), 1);
        QCOMPARE(rig.state.fwState, 0);
        QCOMPARE(rig.transfer.fwStep(), 0);
        QVERIFY(!rig.transfer.running());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<Outcome>(), Outcome::Completed);
        QCOMPARE(rig.transfer.blocksSent(), 3);
        QVERIFY(rig.transfer.pendingFrames().isEmpty());

        // One write per frame on the serial line, one datagram per block over UDP.
        QList<qsizetype> sizes;
        for (const QByteArray &write : rig.sent())
            sizes << write.size();
        const QList<qsizetype> serialBlock{7, 11, 11, 11, 11, 11, 11, 11, 11, 6};
        const QList<qsizetype> expectedSizes =
            udp ? QList<qsizetype>{101, 101, 101, 4}
                : serialBlock + serialBlock + serialBlock + QList<qsizetype>{4};
        QCOMPARE(sizes, expectedSizes);
    }

    void lastBlockWithDataEndsWithoutK()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 991});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.sentBytes().toHex(' '),
                 (frames(0, image.first(64)) + frames(63424, image.last(64))).toHex(' '));
        rig.transfer.replyReceived(acceptReply);
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.k. \r\nEnd...\r\n"));
        QVERIFY(rig.sentBytes().endsWith(endFrame));
        QVERIFY(!rig.transfer.running());
    }

    void blankImageEndsOnTheFirstReply_data() { addLinks(); }
    void blankImageEndsOnTheFirstReply()
    {
        QFETCH(bool, udp);
        Rig rig(udp);
        QVERIFY(rig.start(imageWith({})));
        QCOMPARE(rig.transfer.blocksToSend(), 0);
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.sentBytes(), endFrame);
        QCOMPARE(rig.logAfterStart(),
                 QByteArray("Ack received...\r\nread & send bin file...\r\n \r\n \r\nEnd...\r\n"));
        QVERIFY(!rig.transfer.running());
    }

    // The answer's third body byte: 240 or more refuses; the block goes again, the same, at the next
    // reply or time-out, with a new dot.
    void refusal_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("refused");
        QTest::newRow("F0") << QByteArray::fromHex("0020F02020") << true;
        QTest::newRow("FF, three bytes") << QByteArray::fromHex("0000FF") << true;
        QTest::newRow("EF") << QByteArray::fromHex("0020EF2020") << false;
        QTest::newRow("two bytes") << QByteArray::fromHex("00F0") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void refusal()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, refused);
        Rig rig;
        const QByteArray image = imageWith({3, 4});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        const QByteArray first = frames(192, image.mid(192, 64));
        QCOMPARE(rig.sentBytes(), first);

        rig.transfer.replyReceived(reply);
        if (!refused) {
            QCOMPARE(rig.sentBytes(), first + frames(256, image.mid(256, 64)));
            QVERIFY(rig.logAfterStart().endsWith(" \r\n.k."));
            return;
        }
        QCOMPARE(rig.sentBytes(), first);
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r"));
        QCOMPARE(rig.transfer.fwStep(), 20);

        rig.transfer.replyReceived(acceptReply); // any next reply sends it again
        QCOMPARE(rig.sentBytes(), first + first);
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r."));
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.sentBytes(), first + first + frames(256, image.mid(256, 64)));
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r.k."));
    }

    // 20 silent ticks are waited out; the 21st stands for a refusal, and 21 more send the block again.
    void silenceCountsAsRefusal_data() { addLinks(); }
    void silenceCountsAsRefusal()
    {
        QFETCH(bool, udp);
        Rig rig(udp);
        const QByteArray image = imageWith({0});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        const QByteArray block = frames(0, image.first(64));
        for (int tick = 1; tick <= 20; ++tick) {
            rig.transfer.silentTick();
            QCOMPARE(rig.transfer.fwTimeout(), tick);
        }
        QCOMPARE(rig.transfer.fwStep(), 3);
        rig.transfer.silentTick();
        QCOMPARE(rig.transfer.fwTimeout(), 0);
        QCOMPARE(rig.transfer.fwStep(), 20);
        QVERIFY(rig.logAfterStart().endsWith(".r"));
        QCOMPARE(rig.sentBytes(), block);
        for (int tick = 0; tick < 21; ++tick)
            rig.transfer.silentTick();
        QCOMPARE(rig.sentBytes(), block + block);
        QVERIFY(rig.logAfterStart().endsWith(".r."));
        rig.transfer.replyReceived(acceptReply);
        QVERIFY(rig.sentBytes().endsWith(endFrame));
    }

    // Time-outs without an answer are no slowness of the gateway: after a silent start request and lost
    // answers, every refused or unanswered block still goes again at the very next reply or time-out
    // reply, and the wait for answers still owed stays the same, through the whole update.
    void resendsDoNotWaitLongerAfterTimeOuts()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 1, 2});
        QVERIFY(rig.start(image));
        const auto timeOut = [&rig] {
            for (int tick = 0; tick < 21; ++tick)
                rig.transfer.silentTick();
        };
        const auto copies = [&rig] { return rig.sentBytes().size() / 101; };
        timeOut(); // the start request's
        for (int block = 0; block < 3; ++block) {
            // Held for the answers that the start request or the copies of the block before still owe,
            // as long each time.
            const qsizetype before = copies();
            for (int t = 1; t < FirmwareTransfer::HoldTimeOuts; ++t)
                timeOut();
            QCOMPARE(copies(), before);
            timeOut();
            QCOMPARE(copies(), before + 1);
            // Lost twice, refused once, then accepted.
            for (int attempt = 0; attempt < 3; ++attempt) {
                const qsizetype sent = copies();
                if (attempt < 2)
                    timeOut();
                else
                    rig.transfer.replyReceived(refuseReply);
                QCOMPARE(copies(), sent);
                timeOut();
                QCOMPARE(copies(), sent + 1);
            }
            rig.transfer.replyReceived(acceptReply);
        }
        QVERIFY(rig.sentBytes().endsWith(endFrame));
        QCOMPARE(rig.logAfterStart(), QByteArray("Ack received...\r\nread & send bin file...\r\n \r\n"
                                                 ".r.r.r.k.r.r.r.k.r.r.r.k \r\nEnd...\r\n"));
    }

    // A reply resets the count of silent ticks.
    void replyResetsTheSilence()
    {
        Rig rig;
        QVERIFY(rig.start(imageWith({0, 1})));
        for (int tick = 0; tick < 15; ++tick)
            rig.transfer.silentTick();
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.transfer.fwTimeout(), 0);
        for (int tick = 0; tick < 20; ++tick)
            rig.transfer.silentTick();
        QCOMPARE(rig.transfer.fwStep(), 3);
        QVERIFY(rig.logAfterStart().endsWith(" \r\n."));
        rig.transfer.silentTick();
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r"));
    }

    // No answer to the start request: after the time-out the transfer goes on all the same. The answer
    // may still come, so the first block waits HoldTimeOuts more time-outs before it goes.
    void unansweredStartRequest()
    {
        Rig rig;
        const QByteArray image = imageWith({0});
        QVERIFY(rig.start(image));
        for (int tick = 0; tick < 21; ++tick)
            rig.transfer.silentTick();
        QCOMPARE(rig.logAfterStart(), QByteArray("Ack received...\r\nread & send bin file...\r\n \r\n"));
        for (int tick = 0; tick < FirmwareTransfer::HoldTimeOuts * 21 - 1; ++tick)
            rig.transfer.silentTick();
        QVERIFY(rig.sentBytes().isEmpty());
        rig.transfer.silentTick();
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)));
        rig.transfer.replyReceived(acceptReply);
        QVERIFY(rig.sentBytes().endsWith(endFrame));
        QCOMPARE(rig.logAfterStart(),
                 QByteArray("Ack received...\r\nread & send bin file...\r\n \r\n.k \r\nEnd...\r\n"));
    }

    // A late answer to the start request is not taken for the first block's.
    void lateStartAnswerIsNotTheFirstBlocks()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 1});
        QVERIFY(rig.start(image));
        for (int tick = 0; tick < 21 + 30; ++tick)
            rig.transfer.silentTick();
        QVERIFY(rig.sentBytes().isEmpty());
        rig.transfer.replyReceived(acceptReply); // the start request's
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)));
        rig.transfer.replyReceived(refuseReply); // block 0's
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)));
        QVERIFY(rig.logAfterStart().endsWith(".r"));
    }

    // A gateway slower than the time-out: its acceptance after the "r" is the block's own, and the next
    // block follows without sending this one again.
    void lateAcceptanceAfterTheTimeOut()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 1});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        for (int tick = 0; tick < 30; ++tick)
            rig.transfer.silentTick();
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r"));
        rig.transfer.replyReceived(acceptReply);
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.rk."));
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)) + frames(64, image.mid(64, 64)));
    }

    // Block 0 went twice (its answer came after two time-outs); the answer to the second copy, late as
    // well, must not be taken for block 1's: block 1 waits for it, and is then judged by its own answer.
    void lateAnswerOfACopyIsNotTheNextBlocks()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 1});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        for (int tick = 0; tick < 42; ++tick)
            rig.transfer.silentTick();
        const QByteArray block0 = frames(0, image.first(64));
        QCOMPARE(rig.sentBytes(), block0 + block0);

        rig.transfer.replyReceived(acceptReply); // the first copy's
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r.k"));
        QCOMPARE(rig.sentBytes(), block0 + block0);
        rig.transfer.replyReceived(acceptReply); // the second copy's
        QCOMPARE(rig.sentBytes(), block0 + block0 + frames(64, image.mid(64, 64)));
        rig.transfer.replyReceived(refuseReply); // block 1's own
        QVERIFY(rig.logAfterStart().endsWith(" \r\n.r.k.r"));
        QCOMPARE(rig.transfer.blocksSent(), 1);
    }

    // The copy's answer never comes: after HoldTimeOuts time-outs (or the gateway's slowest answer time
    // and two more, when longer) the next block goes all the same. The answer came just after the copy, so
    // it counts as no slowness.
    void lostAnswerOfACopyIsWaitedOut()
    {
        Rig rig;
        const QByteArray image = imageWith({0, 1});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        for (int tick = 0; tick < 42; ++tick)
            rig.transfer.silentTick();
        rig.transfer.replyReceived(acceptReply); // the first copy's, or the second's at once
        const QByteArray block0 = frames(0, image.first(64));
        for (int tick = 0; tick < FirmwareTransfer::HoldTimeOuts * 21 - 1; ++tick)
            rig.transfer.silentTick();
        QCOMPARE(rig.sentBytes(), block0 + block0);
        rig.transfer.silentTick();
        QCOMPARE(rig.sentBytes(), block0 + block0 + frames(64, image.mid(64, 64)));
        rig.transfer.replyReceived(acceptReply);
        QVERIFY(rig.sentBytes().endsWith(endFrame));
    }

    void cancelStopsWithoutEndFrame_data() { addLinks(); }
    void cancelStopsWithoutEndFrame()
    {
        QFETCH(bool, udp);
        Rig rig(udp);
        QSignalSpy finished(&rig.transfer, &FirmwareTransfer::finished);
        const QByteArray image = imageWith({0, 1, 2});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.cancel();

        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)) + frames(64, image.mid(64, 64)));
        QVERIFY(rig.logAfterStart().endsWith(
            " \r\n.k. \r\nfirmware update cancelled: 1 of 3 blocks sent, no end frame\r\n"));
        QCOMPARE(rig.sink.entries.last().kind, Kind::Close);
        QVERIFY(!rig.sink.ticking);
        QCOMPARE(rig.state.fwState, 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].value<Outcome>(), Outcome::Cancelled);

        // Nothing more goes out; the next start begins afresh.
        const qsizetype entries = rig.sink.entries.size();
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.silentTick();
        rig.transfer.cancel();
        QCOMPARE(rig.sink.entries.size(), entries);
        QVERIFY(rig.start(image));
        QCOMPARE(rig.transfer.fwStep(), 1);
        QCOMPARE(rig.transfer.blocksSent(), 0);
    }

    // A cancel that arrives while a block is being written (the serial line lets events run) waits until
    // the block is out.
    void cancelDuringAWrite()
    {
        Rig rig;
        const QByteArray image = imageWith({0});
        QVERIFY(rig.start(image));
        int writes = 0;
        rig.sink.written = [&](Kind kind, const QByteArray &) {
            if (kind == Kind::Com && ++writes == 3) {
                rig.transfer.cancel();
                rig.transfer.replyReceived(acceptReply);
            }
        };
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)));
        QVERIFY(!rig.transfer.running());
        QVERIFY(
            rig.log.toBytes().endsWith("firmware update cancelled: 0 of 1 blocks sent, no end frame\r\n"));
    }

    void retryLimit()
    {
        Rig rig;
        QSignalSpy finished(&rig.transfer, &FirmwareTransfer::finished);
        const QByteArray image = imageWith({0, 3});
        QVERIFY(rig.start(image));
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        const QByteArray block = frames(192, image.mid(192, 64));
        for (int attempt = 1; attempt < 20; ++attempt) {
            rig.transfer.replyReceived(refuseReply);
            rig.transfer.replyReceived(acceptReply); // the cue to send it again
        }
        QVERIFY(rig.transfer.running());
        rig.transfer.replyReceived(refuseReply);

        QVERIFY(!rig.transfer.running());
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)) + block.repeated(20));
        QVERIFY(rig.logAfterStart().endsWith(".k" + QByteArray(".r").repeated(20) +
                                             " \r\nfirmware update failed: the block at offset 192 was "
                                             "refused or unanswered 20 times in a row; "
                                             "1 of 2 blocks sent, no end frame\r\n"));
        QCOMPARE(rig.sink.entries.last().kind, Kind::Close);
        QCOMPARE(finished[0][0].value<Outcome>(), Outcome::GaveUp);
    }

    // Refusals and time-outs count together; an acceptance starts the count again.
    void retryCountRestartsOnAcceptance()
    {
        Rig rig;
        QVERIFY(rig.start(imageWith({0, 1})));
        rig.transfer.replyReceived(acceptReply);
        for (int attempt = 0; attempt < 19; ++attempt) {
            rig.transfer.replyReceived(refuseReply);
            rig.transfer.replyReceived(acceptReply);
        }
        rig.transfer.replyReceived(acceptReply); // block 0 accepted at its 20th sending
        for (int attempt = 0; attempt < 19; ++attempt) {
            for (int tick = 0; tick < 42; ++tick)
                rig.transfer.silentTick();
        }
        QVERIFY(rig.transfer.running());
        for (int tick = 0; tick < 21; ++tick)
            rig.transfer.silentTick();
        QVERIFY(!rig.transfer.running());
        QVERIFY(rig.log.toBytes().contains("the block at offset 64 was refused or unanswered 20 times"));
    }

    void progressCountsAcceptedBlocks()
    {
        Rig rig;
        QSignalSpy progress(&rig.transfer, &FirmwareTransfer::progress);
        QVERIFY(rig.start(imageWith({2, 7, 9})));
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(refuseReply);
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(progress.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(progress[i], (QVariantList{i, 3}));
        QVERIFY(!rig.transfer.running());
    }

    void secondStartIsRefused()
    {
        Rig rig;
        QVERIFY(rig.start(imageWith({0})));
        const qsizetype entries = rig.sink.entries.size();
        QCOMPARE(rig.transfer.start(rig.dir.filePath("temp.bin")),
                 QStringLiteral("A firmware update is already running."));
        QCOMPARE(rig.sink.entries.size(), entries);
        QCOMPARE(rig.transfer.fwStep(), 1);
    }

    void unusableImageSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("error");
        QTest::newRow("too long") << QByteArray(ImageSize + 64, 0) << "is not a firmware image: 63552 bytes";
        QTest::newRow("not whole blocks") << QByteArray(100, 0) << "is not a firmware image: 100 bytes";
        QTest::newRow("empty") << QByteArray() << "is not a firmware image: 0 bytes";
    }
    void unusableImageSendsNothing()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, error);
        Rig rig;
        const QString path = rig.write(image);
        const QString result = rig.transfer.start(path);
        QVERIFY2(result.endsWith(error), qPrintable(result));
        QVERIFY(rig.sink.entries.isEmpty());
        QVERIFY(!rig.transfer.running());
        QVERIFY(
            rig.transfer.start(rig.dir.filePath("missing.bin")).startsWith("Cannot open the firmware image"));
        QVERIFY(rig.sink.entries.isEmpty());
    }

    // The image read at the start is the one sent, whatever happens to the file meanwhile.
    void imageIsReadAtTheStart()
    {
        Rig rig;
        const QByteArray image = imageWith({0});
        QVERIFY(rig.start(image));
        QVERIFY(!rig.write(imageWith({0, 1, 2})).isEmpty());
        rig.transfer.replyReceived(acceptReply);
        rig.transfer.replyReceived(acceptReply);
        QCOMPARE(rig.sentBytes(), frames(0, image.first(64)) + endFrame);
    }

    void summary_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<int>("baud");
        QTest::addColumn<QString>("line");
        QTest::newRow("whole image, UDP")
            << 992 << true << 115200
            << "firmware image: 992 blocks to send, expected time about 2 s over UDP";
        // 992 * (101 bytes * 10 bits / 115200 baud + one 2 ms tick) = 10.7 s
        QTest::newRow("whole image, serial") << 992 << false << 115200
                                             << "firmware image: 992 blocks to send, expected time about 11 "
                                                "s over the serial port at 115200 baud";
        QTest::newRow("one block") << 1 << true << 115200
                                   << "firmware image: 1 block to send, expected time under 1 s over UDP";
        QTest::newRow("slow line")
            << 992 << false << 1200
            << "firmware image: 992 blocks to send, expected time about 14 min over the "
               "serial port at 1200 baud";
    }
    void summary()
    {
        QFETCH(int, blocks);
        QFETCH(bool, udp);
        QFETCH(int, baud);
        QFETCH(QString, line);
        QCOMPARE(TransferEstimate::summary(blocks, udp, baud), line);
    }

    // Gateways of every pace and with faults: the image they end with is the one sent, and the transfer
    // completes. Ticks are the receive loop's (2 ms); a gateway slower than 21 of them answers each block
    // after its time-out.
    void gatewayEndsWithTheImage_data()
    {
        QTest::addColumn<int>("writeTicks");
        QTest::addColumn<bool>("independent");
        QTest::addColumn<int>("startTicks");
        QTest::addColumn<Refusals>("refuse");
        QTest::addColumn<QList<int>>("lose");
        QTest::addColumn<bool>("dropExtra");

        QTest::newRow("prompt") << 0 << false << 0 << Refusals{} << QList<int>{} << false;
        QTest::newRow("10 ms flash write") << 5 << false << 0 << Refusals{} << QList<int>{} << false;
        QTest::newRow("60 ms flash write") << 30 << false << 0 << Refusals{} << QList<int>{} << false;
        QTest::newRow("60 ms, refusals")
            << 30 << false << 0 << Refusals{{1, 1}, {2, 3}, {500, 2}} << QList<int>{} << false;
        QTest::newRow("100 ms, refusals")
            << 50 << false << 0 << Refusals{{1, 1}, {2, 2}, {3, 1}} << QList<int>{} << false;
        QTest::newRow("200 ms, refusals")
            << 100 << false << 0 << Refusals{{0, 1}, {1, 1}, {7, 4}} << QList<int>{} << false;
        QTest::newRow("100 ms delay, refusals, replies dropped by the loop")
            << 50 << true << 0 << Refusals{{1, 1}, {2, 2}, {3, 1}} << QList<int>{} << true;
        QTest::newRow("lost answers")
            << 0 << false << 0 << Refusals{{4, 1}} << QList<int>{2, 5, 6, 30} << false;
        QTest::newRow("60 ms, lost answers")
            << 30 << false << 0 << Refusals{{4, 1}} << QList<int>{2, 5, 6, 30} << false;
        QTest::newRow("start answered after 300 ms")
            << 5 << false << 150 << Refusals{{0, 1}} << QList<int>{} << false;
        QTest::newRow("start never answered")
            << 30 << false << -1 << Refusals{{0, 1}} << QList<int>{} << false;
    }
    void gatewayEndsWithTheImage()
    {
        QFETCH(int, writeTicks);
        QFETCH(bool, independent);
        QFETCH(int, startTicks);
        QFETCH(Refusals, refuse);
        QFETCH(QList<int>, lose);
        QFETCH(bool, dropExtra);

        // Sparse enough to keep the slow cases short, with runs of neighbouring blocks where late answers
        // meet the next block.
        QList<int> blocks{0, 1, 2, 3, 4, 5, 6, 7, 30, 31, 500, 990, 991};
        const QByteArray image = imageWith(blocks);
        FlashGateway gateway;
        gateway.writeTicks = writeTicks;
        gateway.independent = independent;
        gateway.startTicks = startTicks;
        gateway.refuse = refuse;
        gateway.lose = QSet<int>(lose.begin(), lose.end());
        Rig rig;
        TickRun run(rig, gateway);
        run.dropExtra = dropExtra;
        QVERIFY(rig.start(image));
        const int ticks = run.run(200000);

        QVERIFY2(!rig.transfer.running(),
                 qPrintable(QStringLiteral("still running after %1 ticks").arg(ticks)));
        QVERIFY(rig.log.toBytes().endsWith("End...\r\n"));
        QVERIFY(gateway.ended);
        QCOMPARE(gateway.protocolErrors, 0);
        for (int n = 0; n < ImageSize / 64; ++n) {
            if (gateway.image.mid(64 * n, 64) != image.mid(64 * n, 64))
                QFAIL(qPrintable(QStringLiteral("block %1 differs").arg(n)));
        }
        qInfo("%d blocks in %d ticks, %d sent", int(blocks.size()), ticks, gateway.blocksReceived);
    }

    // A whole image at one block per tick over a prompt gateway.
    void fullImageOneBlockPerTick()
    {
        FlashGateway gateway;
        gateway.writeTicks = 1;
        Rig rig(true);
        TickRun run(rig, gateway);
        const QByteArray image = fullImage();
        QVERIFY(rig.start(image));
        QCOMPARE(rig.transfer.blocksToSend(), 992);
        const int ticks = run.run(10000);
        QVERIFY(!rig.transfer.running());
        QCOMPARE(gateway.image, image);
        QCOMPARE(gateway.blocksReceived, 992);
        QCOMPARE(ticks, 993);
        QCOMPARE(rig.sink.count(Kind::Udp), 993);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareTransfer)
#include "tst_firmwaretransfer.moc"
