/*
 * Pins down the exact bytes of the update protocol and the rules for judging replies and blank
 * blocks, without running a transfer. `blockFrames` joins a block's payloads, each framed, into
 * one byte string, which the tests compare with hand-written hex. In that hex a frame is a length
 * byte, then 0A 07 and the payload; the length counts everything after itself, so a 4-byte header
 * payload gives 06.
 */
#include "firmwareframes.h"
#include "flashimage.h"

#include <QTest>

namespace {

QByteArray blockFrames(quint16 address, const QByteArray &block)
{
    QByteArray bytes;
    for (const QByteArray &payload : FirmwareFrames::blockPayloads(address, block))
        bytes += FirmwareFrames::frame(payload);
    return bytes;
}

// The conversion to char keeps the low byte, so values wrap after 255.
QByteArray counting(int n, int first = 0)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

} // namespace

class TestFirmwareFrames : public QObject
{
    Q_OBJECT

private slots:
    void blockOfTenFrames()
    {
        const QByteArray frames = blockFrames(0x1240, counting(64));
        // A 7-byte header, eight data frames of 11 bytes and a 6-byte trailer: 7 + 88 + 6 = 101.
        QCOMPARE(frames.size(), 101);
        // The offset goes low byte first, so 0x1240 is 40 12; the final 40 is the block length,
        // 64.
        QByteArray expected = QByteArray::fromHex("060A070140 1240");
        for (int k = 0; k < 8; ++k)
            expected += QByteArray::fromHex("0A0A07") + counting(8, 8 * k);
        // 0 + 1 + ... + 63 = 2016 = 0x07E0
        expected += QByteArray::fromHex("050A0702E007");
        QCOMPARE(frames.toHex(' '), expected.toHex(' '));
    }

    void headerAndTrailer_data()
    {
        QTest::addColumn<quint16>("address");
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("offset 4672") << quint16(4672) << counting(64) << QByteArray::fromHex("060A0701401240")
                                     << QByteArray::fromHex("050A0702E007");
        QTest::newRow("64 bytes of 1")
            << quint16(0) << QByteArray(64, 1) << QByteArray::fromHex("060A0701000040")
            << QByteArray::fromHex("050A07024000");
        // The highest offset, 63424 = 0xF7C0, and a large sum: 64 * 254 = 16256 = 0x3F80, sent as
        // 80 3F.
        QTest::newRow("last block, all 0xFE")
            << quint16(63424) << QByteArray(64, char(0xFE)) << QByteArray::fromHex("060A0701C0F740")
            << QByteArray::fromHex("050A070280 3F");
    }

    void headerAndTrailer()
    {
        QFETCH(quint16, address);
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, trailer);
        const QByteArray frames = blockFrames(address, block);
        QCOMPARE(frames.first(7).toHex(' '), header.toHex(' '));
        QCOMPARE(frames.last(6).toHex(' '), trailer.toHex(' '));
    }

    void fixedMessages()
    {
        // The start request is the only one of these checked without a length byte and 0A 07 in
        // front.
        QCOMPARE(FirmwareFrames::startRequest(), QByteArray::fromHex("4011"));
        QCOMPARE(FirmwareFrames::frame(FirmwareFrames::endPayload()), QByteArray::fromHex("030A0780"));
        QCOMPARE(FirmwareFrames::timeoutReply(), QByteArray::fromHex("0020F52020"));
    }

    // Only the third byte decides, read as unsigned, with 240 as the lowest refusal; a body too
    // short to have one is no refusal. The time-out reply carries F5 (245) there, so silence takes
    // the same path as a refusal.
    void refusal_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("two bytes") << QByteArray::fromHex("00F0") << false;
        QTest::newRow("accept") << QByteArray::fromHex("0020002020") << false;
        QTest::newRow("239") << QByteArray::fromHex("0020EF") << false;
        QTest::newRow("240") << QByteArray::fromHex("0020F0") << true;
        QTest::newRow("255, long body") << QByteArray::fromHex("0000FF00000000") << true;
        QTest::newRow("time-out reply") << FirmwareFrames::timeoutReply() << true;
    }

    void refusal()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        QCOMPARE(FirmwareFrames::refuses(body), refused);
    }

    void blocksToSend()
    {
        QByteArray image(FlashImage::ImageSize, FlashImage::Erased);
        QCOMPARE(FlashImage::blocksToSend(image), 0);
        image[0] = 0;
        // One changed byte makes a block count. The three bytes set here lie in blocks 0, 10 and
        // 991, at the first or last position of each, so a scan that stops short of a block's end
        // would miss some.
        image[64 * 10 + 63] = char(0xFE);
        image[FlashImage::ImageSize - 1] = 0x12;
        QCOMPARE(FlashImage::blocksToSend(image), 3);
        QVERIFY(FlashImage::isBlank(QByteArray(64, char(0xFF))));
        QVERIFY(!FlashImage::isBlank(QByteArray(63, char(0xFF)) + char(0xFE)));
    }
};

QTEST_GUILESS_MAIN(TestFirmwareFrames)
#include "tst_firmwareframes.moc"
