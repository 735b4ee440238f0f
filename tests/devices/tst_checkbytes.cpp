#include "checkbytes.h"

#include <QTest>

namespace {

QByteArray knxChecked(QByteArray frame)
{
    char x = 0;
    for (char c : frame)
        x ^= c;
    return frame + char(~x);
}

// An SCS frame from its first five bytes: the XOR of bytes 2 to 5, then the end byte.
QByteArray scsChecked(const QByteArray &firstFive)
{
    char x = 0;
    for (char c : firstFive.sliced(1))
        x ^= c;
    return firstFive + x + '\xA3';
}

QByteArray flipLast(QByteArray frame)
{
    frame.back() = char(frame.back() ^ 0x10);
    return frame;
}

// The same frame with one bit of its SCS check byte (byte 6) changed.
QByteArray flipCheck(QByteArray frame)
{
    frame[5] = char(frame[5] ^ 0x04);
    return frame;
}

} // namespace

Q_DECLARE_METATYPE(CheckBytes::Verdict)

class TestCheckBytes : public QObject
{
    Q_OBJECT

private slots:
    void knx_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<CheckBytes::Verdict>("verdict");
        using V = CheckBytes::Verdict;
        const QByteArray write = QByteArray::fromHex("BC11010B13E10081");
        QTest::newRow("group write") << knxChecked(write) << V::Right;
        QTest::newRow("wrong check byte") << flipLast(knxChecked(write)) << V::Wrong;
        QTest::newRow("system priority") << knxChecked(QByteArray::fromHex("B011010B13E10081")) << V::Right;
        QTest::newRow("repetition") << knxChecked(QByteArray::fromHex("9C11010B13E10080")) << V::Right;
        // Two-byte value: n = 3, the check byte is byte 11.
        QTest::newRow("longer payload")
            << knxChecked(QByteArray::fromHex("BC11020D01E3008012AB")) << V::Right;
        QTest::newRow("longer payload wrong")
            << flipLast(knxChecked(QByteArray::fromHex("BC11020D01E3008012AB"))) << V::Wrong;
        // Extended frame: the length is byte 7 whole, the check byte follows n bytes after byte 8.
        QTest::newRow("extended") << knxChecked(QByteArray::fromHex("3CE011010B13020080AB")) << V::Right;
        QTest::newRow("extended wrong")
            << flipLast(knxChecked(QByteArray::fromHex("3CE011010B13020080AB"))) << V::Wrong;
        // Bytes after the check byte do not move it.
        QTest::newRow("trailing byte") << knxChecked(write) + '\x55' << V::Right;
        QTest::newRow("acknowledgement") << QByteArray::fromHex("CC") << V::None;
        QTest::newRow("cut before the check byte") << write << V::None;
        QTest::newRow("cut in the header") << QByteArray::fromHex("BC1101") << V::None;
        QTest::newRow("poll frame") << QByteArray::fromHex("F011010B13E10081") << V::None;
        QTest::newRow("empty") << QByteArray() << V::None;
    }
    void knx()
    {
        QFETCH(QByteArray, frame);
        QFETCH(CheckBytes::Verdict, verdict);
        QCOMPARE(CheckBytes::knx(frame), verdict);
    }

    void scs_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<CheckBytes::Verdict>("verdict");
        using V = CheckBytes::Verdict;
        // 31 ^ 00 ^ 12 ^ 00 = 23; B8 ^ 31 ^ 12 ^ 00 = 9B.
        QTest::newRow("command") << QByteArray::fromHex("A83100120023A3") << V::Right;
        QTest::newRow("status") << QByteArray::fromHex("A8B83112009BA3") << V::Right;
        QTest::newRow("wrong") << QByteArray::fromHex("A83100120022A3") << V::Wrong;
        QTest::newRow("longer frame, first seven") << QByteArray::fromHex("A8B83112009BA3FF") << V::Right;
        // Byte 5 counts: off, dimming and a dimmer's level, as they come off the bus. Each "without byte 5"
        // row holds what the XOR of bytes 2 to 4 alone gives, which is wrong whenever byte 5 is not 00.
        QTest::newRow("off") << QByteArray::fromHex("A83100120122A3") << V::Right; // 23 ^ 01
        QTest::newRow("off, without byte 5") << QByteArray::fromHex("A83100120123A3") << V::Wrong;
        QTest::newRow("dim up") << QByteArray::fromHex("A83100120320A3") << V::Right;   // 23 ^ 03
        QTest::newRow("dim down") << QByteArray::fromHex("A83100120427A3") << V::Right; // 23 ^ 04
        QTest::newRow("dim down, without byte 5") << QByteArray::fromHex("A83100120423A3") << V::Wrong;
        QTest::newRow("level 5") << QByteArray::fromHex("A8B831125DC6A3") << V::Right; // 9B ^ 5D
        QTest::newRow("level 5, without byte 5") << QByteArray::fromHex("A8B831125D9BA3") << V::Wrong;
        QTest::newRow("level 0") << QByteArray::fromHex("A8B831120D96A3") << V::Right; // 9B ^ 0D
        QTest::newRow("level 0, one bit off") << QByteArray::fromHex("A8B831120D97A3") << V::Wrong;
        // The same rule computed over other devices and every bit of byte 5.
        for (const quint8 level : {0x01, 0x02, 0x08, 0x10, 0x80, 0x9D, 0xFF}) {
            const QByteArray frame = scsChecked(QByteArray::fromHex("A8B8270A") + char(level));
            QTest::addRow("computed level %02X", level) << frame << V::Right;
            QTest::addRow("computed level %02X, flipped", level) << flipCheck(frame) << V::Wrong;
        }
        const QByteArray command = scsChecked(QByteArray::fromHex("A8460007") + '\x04');
        QTest::newRow("computed dim down") << command << V::Right;
        QTest::newRow("computed dim down, flipped") << flipCheck(command) << V::Wrong;
        QTest::newRow("acknowledgement") << QByteArray::fromHex("A5") << V::None;
        QTest::newRow("six bytes") << QByteArray::fromHex("A83100120023") << V::None;
        QTest::newRow("no end byte") << QByteArray::fromHex("A83100120023A4") << V::None;
    }
    void scs()
    {
        QFETCH(QByteArray, frame);
        QFETCH(CheckBytes::Verdict, verdict);
        QCOMPARE(CheckBytes::scs(frame), verdict);
    }
};

QTEST_GUILESS_MAIN(TestCheckBytes)
#include "tst_checkbytes.moc"
