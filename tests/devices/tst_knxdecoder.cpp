#include "devicetable.h"
#include "knxdecoder.h"
#include "tablefixture.h"
#include "telegramstore.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A well-formed one-byte group write; the check byte is the inverted XOR of all other bytes.
QByteArray knxFrame(quint8 control, quint8 high, quint8 low, quint8 value)
{
    // The zero byte is added as a char because a C string ends at its first zero, so it would be
    // lost inside a literal.
    QByteArray frame =
        QByteArray{1, char(control)} + "\x11\x01" + char(high) + char(low) + "\xE1" + '\0' + char(value);
    // For BC 11 01 0B 13 E1 00 81 the XOR is D4, and its inverse 2B is the check byte.
    char check = 0;
    for (char c : frame)
        check ^= c;
    return frame + char(~check);
}

} // namespace

class TestKnxDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Each case gives the row 0B/13 a type when `type` is set (as a loaded file would), decodes `before`,
    // then `frame`, and compares every device row: its twelve texts, its status colour and its learned
    // telegrams, and what the decoder says it found.
    // Group address low bytes 13 and 14 are the first and second object of the device 0B/13.
    void decode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("learned");
        QTest::addColumn<QString>("found");

        const QString untyped;
        const QStringList none;
        const QString on = u"BC11010B13E100812B"_s;
        const QString off = u"BC11010B13E100802A"_s;
        const QString up = u"BC11010B14E100802D"_s;
        const QString down = u"BC11010B14E100812C"_s;
        const QString dim8 = u"BC11010B14E1008825"_s;
        const QString dim9 = u"BC11010B14E1008924"_s;
        const QString lightSlots = u"0="_s + on + u" 1="_s + off;
        const QString shutterSlots = u"2="_s + up + u" 3="_s + down;

        // First object.
        QTest::newRow("1 on odd: a light, on, learns off")
            << untyped << none << hex("BC11010B13E100812B") << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s
            << u"yellow"_s << lightSlots << u"1 on"_s;
        QTest::newRow("0 on odd: off, learns on")
            << untyped << none << hex("BC11010B13E100802A") << u"0B|13||LUCE||80 |OFF |ON  |OFF |||"_s
            << u"white"_s << lightSlots << u"1 off"_s;
        QTest::newRow("odd on a dimmer: no retyping to light")
            << u"DIM"_s << none << hex("BC11010B13E100812B") << u"0B|13||DIM||81 |ON  |||||"_s << u"yellow"_s
            << lightSlots << u"1 on"_s;
        QTest::newRow("odd on a shutter %: STOP, slot 4")
            << u"TAP%"_s << none << hex("BC11010B13E100812B") << u"0B|13||TAP%||81 |STOP|||||"_s << u"white"_s
            << u"4="_s + on << u"1 stop"_s;
        QTest::newRow("odd 0 on a shutter: STOP, slot 4")
            << u"TAP"_s << none << hex("BC11010B13E100802A") << u"0B|13||TAP||80 |STOP|||||"_s << u"white"_s
            << u"4="_s + off << u"1 stop"_s;
        QTest::newRow("odd, other payload, shutter: last cmd only")
            << u"TAP"_s << none << hex("BC11010B13E2008081A8") << u"0B|13||TAP||80 81 ||||||"_s << u""_s
            << u""_s << u"1 nothing"_s;
        QTest::newRow("odd, two-byte payload, untyped: light cells only")
            << untyped << none << hex("BC11010B13E2008081A8") << u"0B|13||LUCE||80 81 ||ON  |OFF |||"_s
            << u""_s << u""_s << u"1 nothing"_s;
        QTest::newRow("odd, empty payload: light cells only")
            << untyped << none << hex("BC11010B13E000AB") << u"0B|13||LUCE||||ON  |OFF |||"_s << u""_s
            << u""_s << u"1 nothing"_s;
        QTest::newRow("odd, other type name from a file: becomes a light")
            << u"Tapparella"_s << none << hex("BC11010B13E100812B") << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s
            << u"yellow"_s << lightSlots << u"1 on"_s;

        // Second object.
        QTest::newRow("9 on even: Sub, dimmer, MORE, slot 5; colour stays")
            << untyped << QStringList{on} << hex("BC11010B14E1008924")
            << u"0B|13|01|DIM||89 |MORE|ON  |OFF |MORE|LESS|"_s << u"yellow"_s << lightSlots + u" 5="_s + dim9
            << u"1 dim up"_s;
        QTest::newRow("odd after even: one row, Sub kept, dimmer kept")
            << untyped << QStringList{dim9} << hex("BC11010B13E100812B")
            << u"0B|13|01|DIM||81 |ON  |ON  |OFF |MORE|LESS|"_s << u"yellow"_s << lightSlots + u" 5="_s + dim9
            << u"1 on"_s;
        QTest::newRow("8 on even: ON text, dimmer cells, nothing learned")
            << untyped << none << hex("BC11010B14E1008825") << u"0B|13|01|DIM||88 |ON|ON  |OFF |MORE|LESS|"_s
            << u""_s << u""_s << u"1 on"_s;
        QTest::newRow("8 on even retypes a shutter")
            << u"TAP"_s << none << hex("BC11010B14E1008825") << u"0B|13|01|DIM||88 |ON|ON  |OFF |MORE|LESS|"_s
            << u""_s << u""_s << u"1 on"_s;
        QTest::newRow("0 on even: up, shutter, learns down")
            << untyped << none << hex("BC11010B14E100802D") << u"0B|13|01|TAP||80 |UP|UP  |DOWN|STOP||"_s
            << u""_s << shutterSlots << u"1 up"_s;
        QTest::newRow("1 on even: down, shutter, learns up")
            << untyped << none << hex("BC11010B14E100812C") << u"0B|13|01|TAP||81 |DOWN|UP  |DOWN|STOP||"_s
            << u""_s << shutterSlots << u"1 down"_s;
        QTest::newRow("0 on even retypes a light as a shutter")
            << untyped << QStringList{on} << hex("BC11010B14E100802D")
            << u"0B|13|01|TAP||80 |UP|UP  |DOWN|STOP||"_s << u"yellow"_s << lightSlots + u' ' + shutterSlots
            << u"1 up"_s;
        QTest::newRow("shutter %: STOP on odd, then UP on even retypes TAP")
            << u"TAP%"_s << QStringList{on} << hex("BC11010B14E100802D")
            << u"0B|13|01|TAP||80 |UP|UP  |DOWN|STOP||"_s << u"white"_s
            << u"2="_s + up + u" 3="_s + down + u" 4="_s + on << u"1 up"_s;
        QTest::newRow("0 on even of a dimmer: on, nothing learned")
            << u"DIM"_s << none << hex("BC11010B14E100802D") << u"0B|13|01|DIM||80 |ON  |||||"_s
            << u"yellow"_s << u""_s << u"1 on"_s;
        QTest::newRow("1 on even of a dimmer: LESS, slot 6, colour stays")
            << u"DIM"_s << QStringList{on} << hex("BC11010B14E100812C") << u"0B|13|01|DIM||81 |LESS|||||"_s
            << u"yellow"_s << lightSlots + u" 6="_s + down << u"1 dim down"_s;
        QTest::newRow("even, two-byte payload: Sub and last cmd only")
            << untyped << none << hex("BC11010B14E2008081AF") << u"0B|13|01|||80 81 ||||||"_s << u""_s
            << u""_s << u"1 nothing"_s;

        // Other control bytes, pairing and the store.
        QTest::newRow("control B4") << untyped << none << hex("B411020C01E1008135")
                                    << u"0C|01||LUCE||81 |ON  |ON  |OFF |||"_s << u"yellow"_s
                                    << u"0=B411020C01E1008135 1=B411020C01E1008034"_s << u"1 on"_s;
        QTest::newRow("control B8, address FE pairs with FD")
            << untyped << none << knxFrame(0xB8, 0x0D, 0xFE, 0x80)
            << u"0D|FD|01|TAP||80 |UP|UP  |DOWN|STOP||"_s << u""_s
            << u"2=B811010DFEE10080C5 3=B811010DFEE10081C4"_s << u"1 up"_s;
        QTest::newRow("a frame longer than announced is kept whole; its partner is nine bytes")
            << untyped << none << hex("BC11010B13E100812BEE") << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s
            << u"yellow"_s << u"0="_s + on + u"EE 1="_s + off << u"1 on"_s;
        QTest::newRow("cut before the check byte: cells only, nothing learned")
            << untyped << none << hex("BC11010B13E10081") << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s
            << u"yellow"_s << u""_s << u"1 on"_s;
        QTest::newRow("cut inside a longer payload: cells only, nothing learned")
            << untyped << none << hex("BC11010B14E3008081") << u"0B|13|01|||80 81 ||||||"_s << u""_s << u""_s
            << u"1 nothing"_s;
        QTest::newRow("cut shutter telegram: nothing learned")
            << untyped << none << hex("BC11010B14E20080") << u"0B|13|01|TAP||80 |UP|UP  |DOWN|STOP||"_s
            << u""_s << u""_s << u"1 up"_s;
        QTest::newRow("a derived telegram never replaces a learned one")
            << untyped << QStringList{u"BC11010B13E1008077"_s} << hex("BC11010B13E100812B")
            << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s << u"yellow"_s
            << u"0="_s + on + u" 1=BC11010B13E1008077"_s << u"1 on"_s;
        QTest::newRow("a telegram seen replaces a derived one")
            << untyped << QStringList{on} << hex("BC11010B13E1008077")
            << u"0B|13||LUCE||80 |OFF |ON  |OFF |||"_s << u"white"_s
            << u"0="_s + on + u" 1=BC11010B13E1008077"_s << u"1 off"_s;
        QTest::newRow("a telegram seen replaces one seen before")
            << untyped << QStringList{u"BC11010B13E1008176"_s} << hex("BC11010B13E100812B")
            << u"0B|13||LUCE||81 |ON  |ON  |OFF |||"_s << u"yellow"_s
            << u"0="_s + on + u" 1=BC11010B13E1008077"_s << u"1 on"_s;
    }
    void decode()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, before);
        QFETCH(QByteArray, frame);
        QFETCH(QString, row);
        QFETCH(QString, colour);
        QFETCH(QString, learned);
        QFETCH(QString, found);

        DeviceTable table;
        TelegramStore rowTlg;
        layOut(table);
        if (!type.isEmpty())
            table.setText(table.findGridRow(u"0B"_s, u"13"_s), DeviceTable::Tipo, type);
        for (const QString &b : before)
            decodeKnxTlg(QByteArray::fromHex(b.toLatin1()), table, rowTlg);
        const DecodedFrame decoded = decodeKnxTlg(frame, table, rowTlg);

        QCOMPARE(table.rows(), 2);
        QCOMPARE(rowText(table, 1), row);
        QCOMPARE(colourName(table.background(1, DeviceTable::Status)), colour);
        QCOMPARE(slotText(rowTlg, 1), learned);
        QCOMPARE(formatFaults(table, 1), QString());
        QCOMPARE(decodedText(decoded), found);
    }

    void framesThatFailTheFilterChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("control B0") << hex("B011010B13E100812B");
        QTest::newRow("control 9C") << hex("9C11010B13E100812B");
        QTest::newRow("control CC") << hex("CC11010B13E100812B");
        QTest::newRow("control 5F") << hex("5F11010B13E100812B");
        QTest::newRow("7 bytes") << hex("BC11010B13E100");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("group address low byte 00") << knxFrame(0xBC, 0x0B, 0x00, 0x81);
    }
    void framesThatFailTheFilterChangeNothing()
    {
        QFETCH(QByteArray, frame);
        DeviceTable table;
        TelegramStore rowTlg;
        layOut(table);
        QVERIFY(decodeKnxTlg(frame, table, rowTlg).isEmpty());
        QCOMPARE(table.rows(), 1);
        QCOMPARE(rowTlg.rowCount(), 0);
    }

    void addressPairing_data()
    {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("sub");
        QTest::newRow("01") << 0x01 << 0x01 << 0;
        QTest::newRow("02") << 0x02 << 0x01 << 1;
        QTest::newRow("13") << 0x13 << 0x13 << 0;
        QTest::newRow("14") << 0x14 << 0x13 << 1;
        QTest::newRow("FE") << 0xFE << 0xFD << 1;
        QTest::newRow("FF") << 0xFF << 0xFF << 0;
        // An even address takes the one below it as its base, and 00 has none. The -1 marks that
        // no result is expected.
        QTest::newRow("00 has no pair") << 0x00 << -1 << -1;
    }
    void addressPairing()
    {
        QFETCH(int, low);
        QFETCH(int, base);
        QFETCH(int, sub);
        const auto object = Knx::pairAddress(quint8(low));
        QCOMPARE(object.has_value(), base >= 0);
        if (object) {
            QCOMPARE(int(object->base), base);
            QCOMPARE(int(object->sub), sub);
        }
    }

    void anyRowLearns()
    {
        DeviceTable table;
        TelegramStore rowTlg;
        layOut(table);
        // Rows 0 to 199 exist already, so the new device is appended as row 200 and the store has
        // to grow to that index.
        table.setRows(200);
        decodeKnxTlg(hex("BC11010B14E100802D"), table, rowTlg);
        QCOMPARE(table.rowOf(u"0B"_s, u"13"_s), 200);
        QCOMPARE(rowTlg.slot(200, TelegramStore::Up), hex("BC11010B14E100802D"));
        QCOMPARE(rowTlg.slot(200, TelegramStore::Down), hex("BC11010B14E100812C"));
    }

    // The opposite telegram must reach the bus with a valid check byte: flipping bit 0 of the value and of
    // the check byte gives exactly the frame of the opposite value.
    void partnersKeepAValidCheckByte()
    {
        for (quint8 control : {0xB4, 0xB8, 0xBC}) {
            for (int low : {0x01, 0x02, 0x13, 0x14, 0x80, 0xFE, 0xFF}) {
                for (quint8 value : {Knx::write0, Knx::write1}) {
                    const QByteArray frame = knxFrame(control, 0x0B, quint8(low), value);
                    const auto derived = Knx::partner(frame);
                    QVERIFY(derived);
                    // For example, 80 with check byte 2A becomes 81 with 2B: changing one bit of a
                    // byte changes the same bit of the XOR, and inverting the result keeps that
                    // so.
                    QCOMPARE(derived->toHex(), knxFrame(control, 0x0B, quint8(low), value ^ 1).toHex());
                }
            }
        }
        QVERIFY(!Knx::partner(hex("BC11010B13E10081")));     // no check byte
        QVERIFY(!Knx::partner(hex("BC11010B13E2008081A8"))); // two-byte payload
    }
};

QTEST_GUILESS_MAIN(TestKnxDecoder)
#include "tst_knxdecoder.moc"
