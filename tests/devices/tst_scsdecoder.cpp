#include "devicetable.h"
#include "scsdecoder.h"
#include "tablefixture.h"
#include "telegramstore.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A well-formed SCS frame; the check byte is the XOR of bytes 2 to 5.
QByteArray scsFrame(quint8 b2, quint8 b3, quint8 line, quint8 value)
{
    const quint8 check = b2 ^ b3 ^ line ^ value;
    return QByteArray{"\xA8"} + char(b2) + char(b3) + char(line) + char(value) + char(check) + '\xA3';
}

} // namespace

class TestScsDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Each case decodes `before`, then `frame`, into a laid-out table and compares every device row: its
    // twelve texts, its status colour and its learned telegrams, and what the decoder says it found.
    void decode_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("colours");
        QTest::addColumn<QStringList>("learned");
        QTest::addColumn<QString>("found");

        const QStringList none;
        const QString onSlots = u"0=A83100120023A3 1=A83100120122A3"_s;
        const QString dimSlots = u"5=A83100120320A3 6=A83100120427A3"_s;
        QTest::newRow("on: new row, light, learns off")
            << none << hex("A83100120023A3") << QStringList{u"12|31||LUCE||00 |ON  |ON  |OFF |||"_s}
            << QStringList{u"yellow"_s} << QStringList{onSlots} << u"1 on"_s;
        QTest::newRow("off: learns on")
            << none << hex("A83100120122A3") << QStringList{u"12|31||LUCE||01 |OFF |ON  |OFF |||"_s}
            << QStringList{u"white"_s} << QStringList{onSlots} << u"1 off"_s;
        QTest::newRow("dim up: dimmer, learns dim down")
            << none << hex("A83100120320A3") << QStringList{u"12|31||DIM||03 |MORE|ON  |OFF |MORE|LESS|"_s}
            << QStringList{u""_s} << QStringList{dimSlots} << u"1 dim up"_s;
        QTest::newRow("dim down: learns dim up")
            << none << hex("A83100120427A3") << QStringList{u"12|31||DIM||04 |LESS|ON  |OFF |MORE|LESS|"_s}
            << QStringList{u""_s} << QStringList{dimSlots} << u"1 dim down"_s;
        QTest::newRow("other command: last cmd and switch cells only")
            << none << hex("A8310012082BA3") << QStringList{u"12|31||||08 ||ON  |OFF |||"_s}
            << QStringList{u""_s} << QStringList{u""_s} << u"1 nothing"_s;
        QTest::newRow("dim up retypes a light, status colour stays")
            << QStringList{u"A83100120023A3"_s} << hex("A83100120320A3")
            << QStringList{u"12|31||DIM||03 |MORE|ON  |OFF |MORE|LESS|"_s} << QStringList{u"yellow"_s}
            << QStringList{onSlots + u' ' + dimSlots} << u"1 dim up"_s;
        QTest::newRow("on keeps a dimmer")
            << QStringList{u"A83100120320A3"_s} << hex("A83100120023A3")
            << QStringList{u"12|31||DIM||00 |ON  |ON  |OFF |MORE|LESS|"_s} << QStringList{u"yellow"_s}
            << QStringList{onSlots + u' ' + dimSlots} << u"1 on"_s;
        QTest::newRow("a second on replaces slot 0, not the derived off")
            << QStringList{u"A83100120023A3"_s} << hex("A83100120024A3")
            << QStringList{u"12|31||LUCE||00 |ON  |ON  |OFF |||"_s} << QStringList{u"yellow"_s}
            << QStringList{u"0=A83100120024A3 1=A83100120122A3"_s} << u"1 on"_s;
        QTest::newRow("an off seen replaces the derived one")
            << QStringList{u"A83100120023A3"_s} << hex("A83100120155A3")
            << QStringList{u"12|31||LUCE||01 |OFF |ON  |OFF |||"_s} << QStringList{u"white"_s}
            << QStringList{u"0=A83100120023A3 1=A83100120155A3"_s} << u"1 off"_s;
        QTest::newRow("8 bytes: the first 7 are decoded and stored")
            << none << hex("A83100120023A3FF") << QStringList{u"12|31||LUCE||00 |ON  |ON  |OFF |||"_s}
            << QStringList{u"yellow"_s} << QStringList{onSlots} << u"1 on"_s;
        QTest::newRow("6 bytes: nothing") << none << hex("A83100120023") << none << none << none << u""_s;
        QTest::newRow("start A5: nothing") << none << hex("A53100120023A3") << none << none << none << u""_s;
        QTest::newRow("end not A3: nothing")
            << none << hex("A83100120023A2") << none << none << none << u""_s;
        QTest::newRow("start not A8: nothing")
            << none << hex("A93100120023A3") << none << none << none << u""_s;
        QTest::newRow("neither kind: nothing")
            << none << hex("A83101120023A3") << none << none << none << u""_s;

        QTest::newRow("status on") << none << hex("A8B83112009BA3") << QStringList{u"12|31|||||ON  |||||"_s}
                                   << QStringList{u"yellow"_s} << QStringList{u""_s} << u"1 on"_s;
        QTest::newRow("status off") << none << hex("A8B83112019AA3") << QStringList{u"12|31|||||OFF |||||"_s}
                                    << QStringList{u"white"_s} << QStringList{u""_s} << u"1 off"_s;
        QTest::newRow("status dimmer level 5")
            << none << hex("A8B831125DC6A3") << QStringList{u"12|31|||||ON   5|||||"_s}
            << QStringList{u"yellow"_s} << QStringList{u""_s} << u"1 level 5"_s;
        QTest::newRow("status 0D: level 0")
            << none << hex("A8B831120D96A3") << QStringList{u"12|31|||||ON   0|||||"_s}
            << QStringList{u"yellow"_s} << QStringList{u""_s} << u"1 level 0"_s;
        QTest::newRow("status 0F is a dimmer too")
            << none << hex("A8B831120F94A3") << QStringList{u"12|31|||||ON   0|||||"_s}
            << QStringList{u"yellow"_s} << QStringList{u""_s} << u"1 level 0"_s;
        QTest::newRow("status 1D: level 1")
            << none << hex("A8B831121D86A3") << QStringList{u"12|31|||||ON   1|||||"_s}
            << QStringList{u"yellow"_s} << QStringList{u""_s} << u"1 level 1"_s;
        QTest::newRow("status of another value: the row only")
            << none << hex("A8B831120299A3") << QStringList{u"12|31||||||||||"_s} << QStringList{u""_s}
            << QStringList{u""_s} << u"1 nothing"_s;
        QTest::newRow("status lands in the command's row and writes only the status")
            << QStringList{u"A83100120023A3"_s} << hex("A8B83112019AA3")
            << QStringList{u"12|31||LUCE||00 |OFF |ON  |OFF |||"_s} << QStringList{u"white"_s}
            << QStringList{onSlots} << u"1 off"_s;
        QTest::newRow("both kinds at once: two rows")
            << none << hex("A8B8001200AAA3")
            << QStringList{u"12|B8||LUCE||00 |ON  |ON  |OFF |||"_s, u"12|00|||||ON  |||||"_s}
            << QStringList{u"yellow"_s, u"yellow"_s}
            << QStringList{u"0=A8B8001200AAA3 1=A8B8001201ABA3"_s, u""_s} << u"1 on, 2 on"_s;
    }
    void decode()
    {
        QFETCH(QStringList, before);
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, colours);
        QFETCH(QStringList, learned);
        QFETCH(QString, found);

        DeviceTable table;
        TelegramStore rowTlg;
        layOut(table);
        for (const QString &b : before)
            decodeScsTlg(QByteArray::fromHex(b.toLatin1()), table, rowTlg);
        const DecodedFrame decoded = decodeScsTlg(frame, table, rowTlg);

        QCOMPARE(table.rows(), rows.size() + 1);
        for (int i = 0; i < rows.size(); ++i) {
            const int r = i + 1;
            QCOMPARE(rowText(table, r), rows.at(i));
            QCOMPARE(colourName(table.background(r, DeviceTable::Status)), colours.at(i));
            QCOMPARE(slotText(rowTlg, r), learned.at(i));
            QCOMPARE(formatFaults(table, r), QString());
        }
        QCOMPARE(decodedText(decoded), found);
        QCOMPARE(rowText(table, 0),
                 u"Line|Adrs|Sub|Tipo |Device name|last cmd|Status|CLK |  COM|MANDS|    |maxP"_s);
    }

    void anyRowLearns()
    {
        DeviceTable table;
        TelegramStore rowTlg;
        layOut(table);
        // This leaves rows 0 to 299, so the new device gets row 300 and the store has to take a
        // row number that large.
        table.setRows(300);
        decodeScsTlg(hex("A83100120023A3"), table, rowTlg);
        QCOMPARE(table.rowOf(u"12"_s, u"31"_s), 300);
        QCOMPARE(rowTlg.slot(300, TelegramStore::SwitchOff), hex("A83100120122A3"));
    }

    // The opposite telegram must reach the bus with a valid check byte: flipping the same bits in the
    // value and the check byte gives exactly the frame of the opposite command.
    void partnersKeepAValidCheckByte()
    {
        const std::pair<quint8, quint8> opposites[] = {
            {Scs::on, Scs::off}, {Scs::off, Scs::on}, {Scs::dimUp, Scs::dimDown}, {Scs::dimDown, Scs::dimUp}};
        for (const auto &[value, opposite] : opposites) {
            // XOR with the mask turns the value into its opposite and back again, so one mask
            // serves both directions of a pair.
            const quint8 mask = value ^ opposite;
            QVERIFY(mask == Scs::switchMask || mask == Scs::dimMask);
            for (int address : {0x01, 0x31, 0x7F, 0xB7, 0xFF}) {
                for (int line : {0x00, 0x12, 0xA5}) {
                    const QByteArray frame = scsFrame(quint8(address), 0x00, quint8(line), value);
                    const auto derived = Scs::partner(frame, mask);
                    QVERIFY(derived);
                    QCOMPARE(derived->toHex(),
                             scsFrame(quint8(address), 0x00, quint8(line), opposite).toHex());
                }
            }
        }
        QVERIFY(!Scs::partner(hex("A83100120023"), Scs::switchMask));
        QVERIFY(!Scs::partner(hex("A83100120023A3FF"), Scs::switchMask));
    }
};

QTEST_GUILESS_MAIN(TestScsDecoder)
#include "tst_scsdecoder.moc"
