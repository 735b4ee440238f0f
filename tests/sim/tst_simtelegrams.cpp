/*
 * Checks the Telegrams functions that build KNX and SCS frames, judge them, and wrap a telegram
 * for the link. Qt Test calls the private slots; a slot with a partner ending in _data runs once
 * for each row the partner adds and fetches the columns by name. Builders are compared with
 * complete byte strings, and the validity checks get sound frames next to damaged variants of
 * them. The class has no fields, so nothing carries over from one slot to the next.
 */
#include "telegrams.h"

#include <QTest>

// Frames here are written out by hand from the bus rules, not computed by the code under test.
class TestSimTelegrams : public QObject
{
    Q_OBJECT

private slots:
    // The value byte goes into the frame as given, so the caller's 0x81 or 0x80 already holds the
    // write bit 80 along with the data. The source fills bytes 1 and 2, the two address halves
    // bytes 3 and 4. E1 in byte 5 ends in the length nibble 1, which makes a frame of 8 + 1 = 9
    // bytes.
    void knxGroupWrite_data()
    {
        QTest::addColumn<quint16>("source");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("expected");
        // BC^11^01^0B^13^E1^00^81 = D4, inverted 2B.
        QTest::newRow("kitchen on") << quint16(0x1101) << 0x0B << 0x13 << 0x81
                                    << QByteArray::fromHex("BC11010B13E100812B");
        // One data bit differs from the row above, so the XOR goes from D4 to D5 and its inverse
        // from 2B to 2A.
        QTest::newRow("kitchen off, bit flipped in check")
            << quint16(0x1101) << 0x0B << 0x13 << 0x80 << QByteArray::fromHex("BC11010B13E100802A");
        // BC^11^04^0B^22^E1^00^89 = E8, inverted 17.
        QTest::newRow("dim up on even address")
            << quint16(0x1104) << 0x0B << 0x22 << 0x89 << QByteArray::fromHex("BC11040B22E1008917");
    }
    void knxGroupWrite()
    {
        QFETCH(quint16, source);
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, value);
        QFETCH(QByteArray, expected);
        const QByteArray frame = Telegrams::knxGroupWrite(source, quint8(high), quint8(low), quint8(value));
        // Compared as spaced hex, a mismatch shows up byte by byte in the test output.
        QCOMPARE(frame.toHex(' ').toUpper(), expected.toHex(' ').toUpper());
        QVERIFY(Telegrams::isValidKnxFrame(frame));
    }

    // The nibble n in byte 5 asks for 8 + n bytes: six of header, n + 1 behind it and one check
    // byte. With n = 1 that is nine, so the rows of eight and ten bytes fail; with n = 2 it is
    // ten, and nine are too few.
    void knxValidity_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("valid");
        QTest::newRow("sound") << QByteArray::fromHex("BC11010B13E100812B") << true;
        QTest::newRow("check byte off by one") << QByteArray::fromHex("BC11010B13E100812C") << false;
        QTest::newRow("one byte missing") << QByteArray::fromHex("BC11010B13E10081") << false;
        QTest::newRow("one byte too many") << QByteArray::fromHex("BC11010B13E100812B00") << false;
        QTest::newRow("length nibble 2, one payload byte")
            << QByteArray::fromHex("BC11010B13E200812B") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void knxValidity()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, valid);
        QCOMPARE(Telegrams::isValidKnxFrame(frame), valid);
    }

    void knxLengthNibble()
    {
        // A two-byte payload: n = 2, ten bytes; its check byte computed here by hand:
        // BC^11^01^0B^13^E2^00^81^01 = D6 -> 29.
        QVERIFY(Telegrams::isValidKnxFrame(QByteArray::fromHex("BC11010B13E200810129")));
    }

    // The frames are built while the rows are added, so the slot itself just compares. The low
    // nibble of byte 5 is the TPDU size less one: 0100 gives 1, the single byte 80 gives 0. The
    // bool sets the top bit of that byte, hence E1 for a group address and 60 for an individual
    // one.
    void knxFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // B0^11^FA^00^00^E1^01^00 = BB, inverted 44: an individual address read to everybody.
        QTest::newRow("system broadcast")
            << Telegrams::knxFrame(0xB0, 0x11FA, 0x0000, true, QByteArray::fromHex("0100"))
            << QByteArray::fromHex("B011FA0000E1010044");
        // Individual destination, no length: 60; B0^11^FA^11^05^60^80 = AF, inverted 50.
        QTest::newRow("connect to 1.1.5")
            << Telegrams::knxFrame(0xB0, 0x11FA, 0x1105, false, QByteArray::fromHex("80"))
            << QByteArray::fromHex("B011FA1105608050");
        // 3C^E0^12^01^0D^09^02^00^80^41 = 08, inverted F7.
        QTest::newRow("extended") << Telegrams::knxExtendedFrame(0x3C, 0x1201, 0x0D09, true,
                                                                 QByteArray::fromHex("008041"))
                                  << QByteArray::fromHex("3CE012010D0902008041F7");
        // A repetition: control 9C, and the check byte moves by the same bit.
        QTest::newRow("repeated") << Telegrams::withKnxControl(QByteArray::fromHex("BC11010B13E100812B"),
                                                               0x9C)
                                  << QByteArray::fromHex("9C11010B13E100810B");
        // Seventeen bytes would need the length 16, but four bits hold 15 at most. The answer is
        // an empty array, so callers have to look for that before they send.
        QTest::newRow("TPDU too long for a standard frame")
            << Telegrams::knxFrame(0xBC, 0x1101, 0x0B13, true, QByteArray(17, 'x')) << QByteArray();
    }
    void knxFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' ').toUpper(), expected.toHex(' ').toUpper());
    }

    // In a command the second argument lands in byte 1 and the first in byte 3, with 00 between
    // them. A status frame has B8 in byte 1 and moves the second argument to byte 2. scsFrame
    // takes the body alone and puts A8 before it and the XOR and A3 behind it, so its length
    // follows from the body.
    void scsFrames()
    {
        // 31^00^12^00 = 23; the off partner flips bit 0 in command and check.
        QCOMPARE(Telegrams::scsCommand(0x12, 0x31, 0x00), QByteArray::fromHex("A8310012"
                                                                              "0023A3"));
        QCOMPARE(Telegrams::scsCommand(0x12, 0x31, 0x01), QByteArray::fromHex("A8310012"
                                                                              "0122A3"));
        // B8^31^12^00 = 9B.
        QCOMPARE(Telegrams::scsStatus(0x12, 0x31, 0x00), QByteArray::fromHex("A8B83112"
                                                                             "009BA3"));
        // A frame of another length: EC^41^12^03^05^00 = B9.
        QCOMPARE(Telegrams::scsFrame(QByteArray::fromHex("EC4112030500")),
                 QByteArray::fromHex("A8EC4112030500B9A3"));
        // Dimmer on at level 5: 5D; B8^41^12^5D = B6.
        QCOMPARE(Telegrams::scsStatus(0x12, 0x41, 0x5D), QByteArray::fromHex("A8B84112"
                                                                             "5DB6A3"));
    }

    // The bad rows each depart from the sound command in one place: 24 where the XOR is 23,
    // another start byte, another end byte, the end byte missing, or one more byte behind a
    // complete frame.
    void scsValidity_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("valid");
        QTest::newRow("command") << QByteArray::fromHex("A83100120023A3") << true;
        QTest::newRow("status") << QByteArray::fromHex("A8B83112009BA3") << true;
        QTest::newRow("bad check") << QByteArray::fromHex("A83100120024A3") << false;
        QTest::newRow("bad start") << QByteArray::fromHex("A53100120023A3") << false;
        QTest::newRow("bad end") << QByteArray::fromHex("A83100120023A4") << false;
        QTest::newRow("six bytes") << QByteArray::fromHex("A83100120023") << false;
        QTest::newRow("eight bytes") << QByteArray::fromHex("A83100120023A3A3") << false;
    }
    void scsValidity()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, valid);
        QCOMPARE(Telegrams::isValidScsFrame(frame), valid);
    }

    // Only the length counts here, which is why a wrong check byte still gives true where
    // isValidKnxFrame gives false. The SCS rows carry no length field: those that end in A3 agree,
    // and the one that stops at the check byte 23 does not.
    void sizeAgrees_data()
    {
        QTest::addColumn<QByteArray>("telegram");
        QTest::addColumn<bool>("knx");
        QTest::addColumn<bool>("agrees");
        const QByteArray on = QByteArray::fromHex("BC11010B13E100812B");
        QTest::newRow("KNX sound") << on << true << true;
        QTest::newRow("KNX wrong check byte: the size still agrees") << QByteArray::fromHex("BC11010B13E100812C")
                                                                     << true << true;
        QTest::newRow("KNX one byte short") << on.left(8) << true << false;
        QTest::newRow("KNX one byte over") << on + '\0' << true << false;
        QTest::newRow("KNX nibble says 2") << QByteArray::fromHex("BC11010B13E200812B") << true << false;
        // Four bytes end before byte 5, where the length nibble would be, so there is no announced
        // size to agree with.
        QTest::newRow("KNX shorter than a header") << on.left(4) << true << false;
        // An extended frame has its length in byte 6. Four TPDU bytes give 3 there, and the frame
        // is 9 + 3 = 12 bytes long; the next row leaves eleven of them.
        QTest::newRow("KNX extended")
            << Telegrams::knxExtendedFrame(0x3C, 0x1201, 0x0D09, true, QByteArray::fromHex("0080AABB")) << true
            << true;
        QTest::newRow("KNX extended one byte short")
            << Telegrams::knxExtendedFrame(0x3C, 0x1201, 0x0D09, true, QByteArray::fromHex("0080AABB")).chopped(1)
            << true << false;
        // An empty telegram agrees, although isValidKnxFrame refuses it. A true result therefore
        // does not mean that there is a first byte to read.
        QTest::newRow("empty") << QByteArray() << true << true;
        QTest::newRow("SCS command") << QByteArray::fromHex("A83100120023A3") << false << true;
        QTest::newRow("SCS six-byte frame") << QByteArray::fromHex("A8310012A3") << false << true;
        QTest::newRow("SCS cut before its end") << QByteArray::fromHex("A83100120023") << false << false;
    }
    void sizeAgrees()
    {
        QFETCH(QByteArray, telegram);
        QFETCH(bool, knx);
        QFETCH(bool, agrees);
        QCOMPARE(Telegrams::sizeAgrees(telegram, knx), agrees);
    }

    // One length byte goes before the telegram, so 255 bytes are the most it can announce. A
    // longer telegram gives an empty result, which is not the same as the single zero byte for an
    // empty telegram.
    void linkFrame()
    {
        QCOMPARE(Telegrams::linkFrame(QByteArray::fromHex("AABBCC")), QByteArray::fromHex("03AABBCC"));
        QCOMPARE(Telegrams::linkFrame(QByteArray()), QByteArray(1, '\0'));
        QCOMPARE(Telegrams::linkFrame(QByteArray(255, 'x')).size(), 256);
        // A plain char may be signed and would then read as -1 here, so both sides are compared as
        // quint8.
        QCOMPARE(quint8(Telegrams::linkFrame(QByteArray(255, 'x'))[0]), quint8(255));
        QVERIFY(Telegrams::linkFrame(QByteArray(256, 'x')).isEmpty());
    }
};

// The guiless main runs without a display. The moc include behind it is needed because a Q_OBJECT
// class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimTelegrams)
#include "tst_simtelegrams.moc"
