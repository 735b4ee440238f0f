/*
 * Checks conversions between numbers, raw bytes and hexadecimal text. QTest calls the slot ending
 * in _data first to fill a table, then runs the slot of the same name once per row, which fetches
 * the columns by name. Many rows pin the results for short, long, empty or invalid text, so a
 * change to those results fails here.
 */
#include "hexstring.h"

#include <QTest>

class TestHexString : public QObject
{
    Q_OBJECT

private slots:
    void hexString_data()
    {
        QTest::addColumn<quint32>("number");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // The length is a minimum: 10 is padded to 0A, while 300 keeps its three digits as 12C.
        // The u suffix matches the quint32 column, as QTest checks value types.
        QTest::newRow("pads to two") << 10u << 2 << "0A";
        QTest::newRow("full byte") << 255u << 2 << "FF";
        QTest::newRow("pads to four") << 5u << 4 << "0005";
        QTest::newRow("longer is never cut") << 300u << 2 << "12C";
        QTest::newRow("zero") << 0u << 2 << "00";
        QTest::newRow("zero, no minimum") << 0u << 0 << "0";
        QTest::newRow("32-bit") << 0xDEADBEEFu << 2 << "DEADBEEF";
    }
    void hexString()
    {
        QFETCH(quint32, number);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(Hex::HexString(number, length), expected);
    }

    void stringToHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << "";
        // Built from a count and a fill value, since a plain literal would end at the zero byte. A
        // space follows the last byte too.
        QTest::newRow("zero byte") << QByteArray(1, '\0') << "00 ";
        QTest::newRow("two bytes") << QByteArray("\x40\x71") << "40 71 ";
        QTest::newRow("high bytes") << QByteArray::fromHex("A8FF80") << "A8 FF 80 ";
    }
    void stringToHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(Hex::StringToHex(bytes), expected);
    }

    void binString2_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("little-endian") << 0x1234 << QByteArray::fromHex("3412");
        QTest::newRow("255") << 255 << QByteArray::fromHex("FF00");
        QTest::newRow("0") << 0 << QByteArray::fromHex("0000");
        QTest::newRow("65535") << 65535 << QByteArray::fromHex("FFFF");
        // 4672 is 0x1240, so the low byte 40 comes first, then 12.
        QTest::newRow("firmware offset") << 4672 << QByteArray::fromHex("4012");
    }
    void binString2()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, expected);
        QCOMPARE(Hex::BinString2(static_cast<quint16>(number)), expected);
    }

    void decByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("1F") << QByteArray("1F") << 31;
        QTest::newRow("00") << QByteArray("00") << 0;
        QTest::newRow("FF") << QByteArray("FF") << 255;
        // An invalid digit counts as -1 in its place: 0a gives 0 * 16 - 1 = -1, G0 gives -16 and
        // zz gives -17. Hence the signed column.
        QTest::newRow("lower case counts as -1") << QByteArray("0a") << -1;
        QTest::newRow("non-digit first") << QByteArray("G0") << -16;
        QTest::newRow("one character is first and last") << QByteArray("A") << 170;
        // The cut comes before the last character is taken: AB gives 10 * 16 + 11 = 171, where A
        // and C would give 172.
        QTest::newRow("cut to two") << QByteArray("ABC") << 171;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("both invalid") << QByteArray("zz") << -17;
    }
    void decByte()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QCOMPARE(Hex::DecByte(text), expected);
    }

    void decWord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("1A2B") << QByteArray("1A2B") << 0x1A2B;
        QTest::newRow("0000") << QByteArray("0000") << 0;
        QTest::newRow("FFFF") << QByteArray("FFFF") << 65535;
        // The first two characters make the high byte and the last two the low byte, so ABC below
        // reads as AB and BC.
        QTest::newRow("two characters are both pairs") << QByteArray("12") << 0x1212;
        QTest::newRow("three characters overlap") << QByteArray("ABC") << 0xABBC;
        QTest::newRow("empty") << QByteArray("") << 0;
    }
    void decWord()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QCOMPARE(Hex::DecWord(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestHexString)
#include "tst_hexstring.moc"
