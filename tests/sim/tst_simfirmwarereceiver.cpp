/*
 * Feeds a FirmwareReceiver hand-built byte streams and checks the outcomes it returns, the
 * 63488-byte image it fills and its counters. The helpers build a 64-byte block as ten frames, if
 * wanted with a wrong sum, and turn a list of outcomes into one string, so that a whole sequence
 * is compared at once. Each test makes its own receiver, because half a block, stored data and
 * pending requests carry over from one feed() to the next. A blank image is all 0xFF, which shows
 * whether a block that was not accepted wrote anything.
 */
#include "firmwarereceiver.h"

#include <QTest>

using Kind = FirmwareReceiver::Outcome::Kind;

namespace {
// The ten frames of one block, as the tool builds them: header, eight data frames, trailer.
QList<QByteArray> blockFrames(int offset, const QByteArray &data, int sumAdjust = 0)
{
    // Added to the true sum: 0 gives a sound trailer, 1 spoils its low byte. The largest true sum,
    // 64 * 255 = 16320, fits the two bytes.
    int sum = sumAdjust;
    // The cast matters where char is signed: FF has to add 255, not -1.
    for (char c : data)
        sum += quint8(c);
    QList<QByteArray> frames;
    // The first byte of a frame counts the bytes behind it: 6 here, 10 for a data frame, 5 for the
    // trailer. The offset goes low byte first, so 4672 (0x1240) becomes 40 12; 0x40 announces 64
    // data bytes.
    frames << QByteArray::fromHex("060A0701") + char(offset & 0xFF) + char(offset >> 8) + char(0x40);
    for (int i = 0; i < 8; ++i)
        frames << QByteArray::fromHex("0A0A07") + data.mid(8 * i, 8);
    frames << QByteArray::fromHex("050A0702") + char(sum & 0xFF) + char((sum >> 8) & 0xFF);
    return frames;
}

QByteArray block(int offset, const QByteArray &data, int sumAdjust = 0)
{
    return blockFrames(offset, data, sumAdjust).join();
}

// The step of 7 shares no factor with 256, so the 64 bytes all differ, and swapped or repeated
// bytes show in a comparison. pattern(1) begins 31, 38, 45, pattern(2) 62, 69, 76.
QByteArray pattern(int seed)
{
    QByteArray data(64, '\0');
    for (int i = 0; i < 64; ++i)
        data[i] = char((seed * 31 + i * 7) & 0xFF);
    return data;
}

const QByteArray EndFrame = QByteArray::fromHex("030A0780");

// No outcomes give an empty string, by which piecesMakeNoDifference skips pieces that completed
// nothing. Reasons and onRequest are dropped; tests that need them look at the outcome itself.
QString kinds(const QList<FirmwareReceiver::Outcome> &outcomes)
{
    QStringList out;
    for (const auto &o : outcomes) {
        switch (o.kind) {
        case Kind::Accepted:
            out << QStringLiteral("accept");
            break;
        case Kind::Refused:
            out << QStringLiteral("refuse");
            break;
        case Kind::Unanswered:
            out << QStringLiteral("unanswered");
            break;
        case Kind::Stray:
            out << QStringLiteral("stray");
            break;
        case Kind::Finished:
            out << QStringLiteral("end");
            break;
        }
    }
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestSimFirmwareReceiver : public QObject
{
    Q_OBJECT

private slots:
    void replyFrames()
    {
        // The tool reads a length byte, then the body; the third body byte decides.
        const QByteArray accept = FirmwareReceiver::acceptFrame();
        const QByteArray refuse = FirmwareReceiver::refuseFrame();
        // The length byte at index 0 does not count itself, and the third body byte is therefore
        // at index 3.
        QCOMPARE(quint8(accept[0]), quint8(accept.size() - 1));
        QCOMPARE(quint8(refuse[0]), quint8(refuse.size() - 1));
        QVERIFY(quint8(accept[3]) < 240);
        QVERIFY(quint8(refuse[3]) >= 240);
    }

    void soundBlocksAreStored()
    {
        FirmwareReceiver receiver;
        const QByteArray a = pattern(1), b = pattern(2);
        // Two blocks in one feed() give two outcomes in stream order. 4672 is 73 * 64, which
        // leaves a gap between them that has to stay blank.
        QCOMPARE(kinds(receiver.feed(block(0, a) + block(4672, b))), QStringLiteral("accept accept"));
        QCOMPARE(kinds(receiver.feed(EndFrame)), QStringLiteral("end"));
        QVERIFY(receiver.finished());
        const QByteArray &image = receiver.image();
        QCOMPARE(image.size(), 63488);
        QCOMPARE(image.mid(0, 64), a);
        QCOMPARE(image.mid(4672, 64), b);
        QCOMPARE(image.mid(64, 4672 - 64), QByteArray(4672 - 64, char(0xFF)));
        QCOMPARE(image.mid(4736), QByteArray(63488 - 4736, char(0xFF)));
        QCOMPARE(receiver.blocksAccepted(), 2);
    }

    void lastBlockOfTheImage()
    {
        FirmwareReceiver receiver;
        // 63424 + 64 = 63488: the block ends exactly where the image does and still has to be
        // taken.
        QCOMPARE(kinds(receiver.feed(block(63424, pattern(3)))), QStringLiteral("accept"));
        QCOMPARE(receiver.image().right(64), pattern(3));
    }

    void piecesMakeNoDifference_data()
    {
        QTest::addColumn<int>("pieceSize");
        // The stream is 3 * 101 + 4 = 307 bytes: pieces of 7 cut the 11-byte data frames at
        // shifting places, and 1000 delivers everything in one call.
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("seven bytes") << 7;
        QTest::newRow("whole") << 1000;
    }
    void piecesMakeNoDifference()
    {
        QFETCH(int, pieceSize);
        const QByteArray stream =
            block(128, pattern(4)) + block(192, pattern(5), 1) + block(192, pattern(5)) + EndFrame;
        FirmwareReceiver receiver;
        QStringList all;
        for (qsizetype at = 0; at < stream.size(); at += pieceSize) {
            const QString k = kinds(receiver.feed(stream.mid(at, pieceSize)));
            if (!k.isEmpty())
                all << k;
        }
        QCOMPARE(all.join(QLatin1Char(' ')), QStringLiteral("accept refuse accept end"));
        QCOMPARE(receiver.image().mid(128, 128), pattern(4) + pattern(5));
    }

    void tenWritesOfABlock()
    {
        // Over a serial line the tool writes frame by frame; a verdict comes only with the trailer.
        FirmwareReceiver receiver;
        const QList<QByteArray> frames = blockFrames(64, pattern(6));
        for (qsizetype i = 0; i + 1 < frames.size(); ++i)
            QVERIFY(receiver.feed(frames[i]).isEmpty());
        QCOMPARE(kinds(receiver.feed(frames.last())), QStringLiteral("accept"));
    }

    void faultyBlocksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("reason");
        const QByteArray data = pattern(7);
        QList<QByteArray> f = blockFrames(256, data);

        QTest::newRow("sum off by one") << block(256, data, 1) << "sum";
        // Only the trailer's high byte changes, so a comparison of the low byte alone would let
        // this block pass.
        QTest::newRow("sum off by 256 (high byte)") << block(256, data, 256) << "sum";
        QList<QByteArray> missing = f;
        // Index 0 is the header and 1 to 8 are data, so this drops the fourth data frame; the
        // insert below doubles the same one and makes nine.
        missing.removeAt(4);
        QTest::newRow("a data frame missing") << missing.join() << "7 data frames";
        QList<QByteArray> extra = f;
        extra.insert(4, f[4]);
        QTest::newRow("a data frame twice") << extra.join() << "more than eight";
        QList<QByteArray> noHeader = f;
        noHeader.removeFirst();
        QTest::newRow("no header") << noHeader.join() << "without a header";
        QList<QByteArray> wrongLength = f;
        wrongLength[0][6] = char(0x20);
        QTest::newRow("header announces 32 bytes") << wrongLength.join() << "block length 32";
        QTest::newRow("offset beyond the image") << block(63488, data) << "outside the image";
        QList<QByteArray> badMark = f;
        badMark[3][2] = char(0x08);
        QTest::newRow("data frame with a wrong mark") << badMark.join() << "stray byte";
        QList<QByteArray> shortFrame = f;
        // Length byte and content agree, nine bytes after the 09, so what is wrong is the form of
        // the frame and not its count.
        shortFrame[2] = QByteArray::fromHex("090A07") + data.mid(8, 7);
        QTest::newRow("data frame one byte short") << shortFrame.join() << "unknown frame";
    }
    void faultyBlocksAreRefused()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, reason);
        FirmwareReceiver receiver;
        const auto outcomes = receiver.feed(stream);
        // One refusal for the whole stream: the frames behind the fault must not add outcomes of
        // their own.
        QCOMPARE(kinds(outcomes), QStringLiteral("refuse"));
        QVERIFY2(outcomes.first().reason.contains(reason), qPrintable(outcomes.first().reason));
        QCOMPARE(receiver.image(), QByteArray(63488, char(0xFF)));
        // The stream is in step again: the next sound block is accepted.
        QCOMPARE(kinds(receiver.feed(block(256, pattern(7)))), QStringLiteral("accept"));
    }

    void garbageBetweenBlocksIsStrayButSpoilsNothing()
    {
        // One report for the whole run of stray bytes, whatever pieces it comes in; the block after it is
        // sound.
        FirmwareReceiver receiver;
        QCOMPARE(kinds(receiver.feed(QByteArray::fromHex("FF00"))), QStringLiteral("stray"));
        const auto outcomes = receiver.feed(QByteArray::fromHex("40") + block(0, pattern(8)));
        QCOMPARE(kinds(outcomes), QStringLiteral("accept"));
        // The accepted block ended the first run, so these two bytes count as a new one and are
        // reported again.
        QCOMPARE(kinds(receiver.feed(QByteArray("\r\n") + block(64, pattern(8)))),
                 QStringLiteral("stray accept"));
    }

    void framesOutOfPlace_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("reason");
        const QList<QByteArray> f = blockFrames(320, pattern(11));
        // Header and three data frames, then a new header: the broken block is reported as stray,
        // not refused, and the one at 384 is still taken.
        QTest::newRow("a new header cuts a block short")
            << f.mid(0, 4).join() + block(384, pattern(11)) << "stray accept"
            << "cut short by a new header";
        QTest::newRow("end frame inside a block") << f.mid(0, 3).join() + EndFrame << "stray end"
                                                  << "end frame inside";
        // As long as a trailer, but with 99 where the trailer has 02; the whole frame gives a
        // single report.
        QTest::newRow("unknown frame between blocks")
            << QByteArray::fromHex("050A0799AABB") + block(384, pattern(11)) << "stray accept"
            << "unknown frame";
    }
    void framesOutOfPlace()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, expected);
        QFETCH(QString, reason);
        FirmwareReceiver receiver;
        const auto outcomes = receiver.feed(stream);
        QCOMPARE(kinds(outcomes), expected);
        QVERIFY2(outcomes.first().reason.contains(reason), qPrintable(outcomes.first().reason));
    }

    void refusalsOnRequest()
    {
        // Block 2 (offset 128) is refused twice, then taken; other blocks are not touched.
        FirmwareReceiver receiver(FirmwareReceiver::Requests{{{2, 2}}, {}});
        const auto first = receiver.feed(block(128, pattern(9)));
        QCOMPARE(kinds(first), QStringLiteral("refuse"));
        QVERIFY(first.first().onRequest);
        // A block without a request in between does not use up the refusal that block 2 still has
        // to get.
        QCOMPARE(kinds(receiver.feed(block(64, pattern(9)))), QStringLiteral("accept"));
        QCOMPARE(kinds(receiver.feed(block(128, pattern(9)))), QStringLiteral("refuse"));
        QCOMPARE(kinds(receiver.feed(block(128, pattern(9)))), QStringLiteral("accept"));
        QCOMPARE(receiver.image().mid(128, 64), pattern(9));
        QCOMPARE(receiver.blocksRefused(), 2);
        // A refusal for a fault is not one on request.
        QVERIFY(!receiver.feed(block(192, pattern(9), 1)).first().onRequest);
    }

    void silencesOnRequest()
    {
        // Block 1 goes unanswered once and is not stored then; sent again, it is taken.
        FirmwareReceiver receiver(FirmwareReceiver::Requests{{}, {{1, 1}}});
        QCOMPARE(kinds(receiver.feed(block(64, pattern(12)))), QStringLiteral("unanswered"));
        QCOMPARE(receiver.image().mid(64, 64), QByteArray(64, char(0xFF)));
        QCOMPARE(kinds(receiver.feed(block(64, pattern(12)))), QStringLiteral("accept"));
        QCOMPARE(receiver.image().mid(64, 64), pattern(12));
    }

    void bytesAfterTheEndStay()
    {
        FirmwareReceiver receiver;
        // Behind the end frame "@q" is neither parsed nor reported as stray; it is kept for
        // takeRest().
        const auto outcomes = receiver.feed(block(0, pattern(10)) + EndFrame + "@q");
        QCOMPARE(kinds(outcomes), QStringLiteral("accept end"));
        QCOMPARE(receiver.takeRest(), QByteArray("@q"));
        QVERIFY(receiver.feed("more").isEmpty());
    }

    void endWithoutBlocksGivesBlankImage()
    {
        FirmwareReceiver receiver;
        QCOMPARE(kinds(receiver.feed(EndFrame)), QStringLiteral("end"));
        QCOMPARE(receiver.image(), QByteArray(63488, char(0xFF)));
    }
};

// Needs no display, as it runs without a GUI application. The .moc include is required because a
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimFirmwareReceiver)
#include "tst_simfirmwarereceiver.moc"
