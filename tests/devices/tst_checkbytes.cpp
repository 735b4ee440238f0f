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

QByteArray flipLast(QByteArray frame)
{
    frame.back() = char(frame.back() ^ 0x10);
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
