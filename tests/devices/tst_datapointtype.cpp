// What a KNX group telegram carries and how a data point type reads it: known frames and their values.

#include "datapointtype.h"

#include "knxframes.h"

#include <QTest>

namespace {

// A value carried in bytes of its own, after the protocol bytes, hence isShort false. The expected
// texts show no address, so one fixed group address does for all rows.
Knx::GroupValue longValue(const char *hex)
{
    return {0x0D01, QByteArray::fromHex(hex), false};
}

} // namespace

// Lets a GroupValue be a column of test data, which travels through Qt's metatype system. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Knx::GroupValue)

class TestDatapointType : public QObject
{
    Q_OBJECT

private slots:
    // In a short frame the value is the low six bits of the last byte before the check byte: 81
    // gives 01, 41 gives 01 and 89 gives 09. With a longer payload it is the bytes after that one,
    // as 0C1A in the temperature row.
    void groupValue_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("address"); // -1: no value
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("switch on") << knxFrame("BC11010B13E10081") << 0x0B13 << QByteArray("\x01") << true;
        // The length is given because a QByteArray built from the literal alone would stop at the
        // zero byte and be empty.
        QTest::newRow("switch off") << knxFrame("BC11010B13E10080") << 0x0B13 << QByteArray("\x00", 1) << true;
        QTest::newRow("the even address is its own")
            << knxFrame("BC11010B14E10089") << 0x0B14 << QByteArray("\x09") << true;
        QTest::newRow("a response") << knxFrame("B811020B13E10041") << 0x0B13 << QByteArray("\x01") << true;
        QTest::newRow("a temperature")
            << knxFrame("BC12010D01E300800C1A") << 0x0D01 << QByteArray::fromHex("0C1A") << false;
        QTest::newRow("a byte") << knxFrame("B412010D02E200807F") << 0x0D02 << QByteArray("\x7F") << false;
        QTest::newRow("a group read") << knxFrame("BC11FA0B13E10000") << -1 << QByteArray() << false;
        // 9C differs from BC only in bit 5, which is clear in a repeated KNX frame. Reading it
        // would count the same telegram twice.
        QTest::newRow("a repetition") << knxFrame("9C11010B13E10081") << -1 << QByteArray() << false;
        QTest::newRow("system priority") << knxFrame("B011010B13E10081") << -1 << QByteArray() << false;
        // The top bit of byte 6 tells a group address from a device address: it is set in E1 and
        // clear in 61.
        QTest::newRow("to a device, not a group") << knxFrame("BC11FA1101610081") << -1 << QByteArray() << false;
        QTest::newRow("another service") << knxFrame("BC11010B13E103C0") << -1 << QByteArray() << false;
        QTest::newRow("cut before its check byte")
            << QByteArray::fromHex("BC12010D01E300800C1A") << -1 << QByteArray() << false;
        QTest::newRow("too short") << QByteArray::fromHex("BC11010B13E1") << -1 << QByteArray() << false;
    }
    void groupValue()
    {
        QFETCH(QByteArray, frame);
        QFETCH(int, address);
        QFETCH(QByteArray, data);
        QFETCH(bool, isShort);
        const std::optional<Knx::GroupValue> value = Knx::groupValue(frame);
        // An address has 16 bits and is never negative, so -1 cannot be mistaken for one. Data and
        // length form are compared only when there is a value.
        QCOMPARE(value ? int(value->address) : -1, address);
        if (value) {
            QCOMPARE(value->data, data);
            QCOMPARE(value->isShort, isShort);
        }
    }

    // The word is a sign bit, four bits of exponent and eleven of mantissa, in steps of 0.01. 0C1A
    // has exponent 1 and mantissa 1050: 1050 * 2 * 0.01 = 21. With the sign set 2048 is taken off:
    // 860C gives 1548 - 2048 = -500, so -5.
    void float16_data()
    {
        QTest::addColumn<int>("word");
        QTest::addColumn<double>("value");
        QTest::newRow("zero") << 0x0000 << 0.0;
        QTest::newRow("21 °C") << 0x0C1A << 21.0;
        QTest::newRow("21.5 °C") << 0x0C33 << 21.5;
        QTest::newRow("largest mantissa") << 0x07FF << 20.47;
        QTest::newRow("-0.01") << 0x87FF << -0.01;
        QTest::newRow("-5") << 0x860C << -5.0;
        QTest::newRow("most negative") << 0xF800 << -671088.64;
        QTest::newRow("largest") << 0x7FFE << 670433.28;
    }
    void float16()
    {
        QFETCH(int, word);
        QFETCH(double, value);
        const std::optional<double> read = Knx::float16(quint16(word));
        QVERIFY(read);
        // Hundredths have no exact binary form, so the value is compared with a tolerance far
        // below the smallest step of 0.01.
        QVERIFY2(qAbs(*read - value) < 1e-6, qPrintable(QString::number(*read, 'f', 6)));
    }
    // By the formula 7FFF would be 670760.96, but KNX reserves it for "no valid value". That is
    // why the largest number above is 7FFE.
    void invalidFloat() { QCOMPARE(Knx::float16(0x7FFF), std::nullopt); }

    // A main type of 0 marks a text that is refused; a sub of -1 marks a type given without
    // subtype. The shown form pads the subtype to three digits, so "5.1" comes back as "5.001".
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("main"); // 0: none
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("shown");
        QTest::newRow("DPST") << "DPST-9-1" << 9 << 1 << "9.001";
        QTest::newRow("DPT without subtype") << "DPT-5" << 5 << -1 << "5";
        QTest::newRow("dotted") << "9.001" << 9 << 1 << "9.001";
        QTest::newRow("lower case, blanks") << " dpst-1-8 " << 1 << 8 << "1.008";
        QTest::newRow("a number alone") << "14" << 14 << -1 << "14";
        QTest::newRow("short subtype") << "5.1" << 5 << 1 << "5.001";
        // The DPST form must name its subtype, while "DPT-5" and a bare "14" are complete without
        // one.
        QTest::newRow("DPST without subtype") << "DPST-9" << 0 << 0 << "";
        QTest::newRow("a dot alone") << "9." << 0 << 0 << "";
        QTest::newRow("words") << "switch" << 0 << 0 << "";
        QTest::newRow("empty") << "" << 0 << 0 << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(int, main);
        QFETCH(int, sub);
        QFETCH(QString, shown);
        const std::optional<DatapointType> type = DatapointType::parse(text);
        QCOMPARE(type.has_value(), main != 0);
        if (!type)
            return;
        QCOMPARE(type->main, main);
        QCOMPARE(type->sub, sub);
        QCOMPARE(type->text(), shown);
    }

    // A value whose length or form does not fit its type is shown as its bytes in hex instead of
    // being forced into a number.
    void valueText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Knx::GroupValue>("value");
        QTest::addColumn<QString>("text");
        const Knx::GroupValue on{0x0B13, QByteArray("\x01"), true};
        const Knx::GroupValue off{0x0B13, QByteArray("\x00", 1), true};
        QTest::newRow("switch on") << "DPST-1-1" << on << "on";
        QTest::newRow("switch off") << "1.001" << off << "off";
        QTest::newRow("any 1.x") << "DPT-1" << on << "on";
        QTest::newRow("a 1-bit value sent as a byte") << "1.001" << longValue("01") << "on";
        QTest::newRow("100 %") << "5.001" << longValue("FF") << "100 %";
        // 0x80 is 128, and 128 * 100 / 255 = 50.2, shown rounded to a whole percent.
        QTest::newRow("50 %") << "5.001" << longValue("80") << "50 %";
        QTest::newRow("0 %") << "5.001" << longValue("00") << "0 %";
        // The type expects a byte of its own, so a value packed into the protocol byte is not
        // scaled. The reverse is allowed for 1.x: a whole byte 01 reads as "on".
        QTest::newRow("percent in the protocol byte does not fit") << "5.001" << on << "01";
        QTest::newRow("another 5.x") << "5.010" << longValue("2A") << "2A";
        QTest::newRow("temperature") << "9.001" << longValue("0C33") << "21.5 °C";
        QTest::newRow("below zero") << "DPST-9-1" << longValue("860C") << "-5 °C";
        // 2EE0 has exponent 5 and mantissa 1760: 1760 * 32 * 0.01 = 563.2. The number is shown
        // without trailing zeros, as "4 m/s" in the next row.
        QTest::newRow("brightness") << "9.004" << longValue("2EE0") << "563.2 lx";
        QTest::newRow("wind") << "9.005" << longValue("0190") << "4 m/s";
        QTest::newRow("no subtype: no unit") << "9" << longValue("0C1A") << "21";
        QTest::newRow("an unknown subtype: no unit") << "9.099" << longValue("07FF") << "20.47";
        QTest::newRow("no valid value") << "9.001" << longValue("7FFF") << "no valid value (7F FF)";
        QTest::newRow("a float one byte short") << "9.001" << longValue("0C") << "0C";
        QTest::newRow("a type not read: its bytes") << "14.056" << longValue("4496E000") << "44 96 E0 00";
        QTest::newRow("time of day") << "10.001" << longValue("6E1E00") << "6E 1E 00";
    }
    void valueText()
    {
        QFETCH(QString, type);
        QFETCH(Knx::GroupValue, value);
        QFETCH(QString, text);
        const std::optional<DatapointType> t = DatapointType::parse(type);
        // Every type in the rows must parse; otherwise the test stops here, before the optional is
        // dereferenced.
        QVERIFY(t);
        QCOMPARE(datapointValueText(*t, value), text);
    }
};

QTEST_GUILESS_MAIN(TestDatapointType)
#include "tst_datapointtype.moc"
