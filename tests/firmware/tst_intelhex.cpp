/*
 * Feeds Intel HEX text held in memory to IntelHex::convert and checks the image bytes, the
 * findings about the records and the sentences that describe those findings. The tables pair an
 * input text with its expected outcome; convertText runs the conversion, image() builds the
 * expected bytes from a list of writes, and findings() folds a HexCheck into one short string, so
 * that a row states everything reported and not just the finding it is about. The rows also fix
 * which faults end the conversion and which only cost one record.
 */
#include "hexrecords.h"
#include "intelhex.h"

#include <QBuffer>
#include <QTest>

using namespace HexRecords;

namespace {

// The data must be set before the buffer is opened, since QBuffer refuses new data while open. It
// is opened without QIODevice::Text, so CR and LF reach the converter as written, which the
// line-end rows depend on.
IntelHex::Conversion convertText(const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return IntelHex::convert(buffer);
}

// The findings in one short line, empty for a sound file: "checksum 2@5" is two records with a wrong
// checksum, the first on line 5.
QString findings(const HexCheck &check)
{
    QStringList parts;
    const auto add = [&parts](const char *name, const HexFinding &f) {
        if (f)
            parts << QStringLiteral("%1 %2@%3").arg(QLatin1String(name)).arg(f.count).arg(f.firstLine);
    };
    // The order of these calls is part of every expected string: a row with two findings must name
    // them in this order, as in "malformed 1@1 dropped 1@2".
    add("checksum", check.badChecksum);
    add("malformed", check.malformed);
    add("dropped", check.dropped);
    add("segment", check.segmentAddress);
    add("unread", check.unread);
    if (check.unread)
        parts << QStringLiteral("stop@%1").arg(check.stopLine);
    if (!check.endRecordSeen)
        parts << QStringLiteral("noend");
    if (check.noData())
        parts << QStringLiteral("nodata");
    return parts.join(u' ');
}

} // namespace

class TestIntelHex : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and then calls conversion() once per row. The values of a row
    // must follow the order of the columns; a bare "" fills the QString column and stands for a
    // sound file.
    void conversion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<QString>("found");

        // Written out by hand, so at least one record does not depend on the helpers. Its checksum
        // brings the sum of all bytes to 0 modulo 256: 04 + 01 + 02 + 03 + 04 is 0x0E, and 0x100 -
        // 0x0E is 0xF2.
        const QByteArray one = ":0400000001020304F2";
        QTest::newRow("four bytes at 0") << lines({one, endOfFile}) << Writes{{0, counting(4)}} << "";
        QTest::newRow("lower-case digits")
            << lines({data(0x0A0B, QByteArray::fromHex("ABCDEF")).toLower(), endOfFile})
            << Writes{{0x0A0B, QByteArray::fromHex("ABCDEF")}} << "";
        QTest::newRow("LF line ends")
            << lines({one, data(4, "\x05"), endOfFile}, "\n") << Writes{{0, counting(5)}} << "";
        QTest::newRow("CR line ends")
            << lines({one, data(4, "\x05"), endOfFile}, "\r") << Writes{{0, counting(5)}} << "";
        QTest::newRow("no line end after the last record")
            << lines({one}) + endOfFile << Writes{{0, counting(4)}} << "";
        QTest::newRow("last 16 bytes of the image")
            << lines({data(0xF7F0, counting(16)), endOfFile}) << Writes{{0xF7F0, counting(16)}} << "";
        QTest::newRow("at 0xF800 and above: left out")
            << lines({one, data(0xF800, counting(16)), data(0xFFF0, counting(16)), endOfFile})
            << Writes{{0, counting(4)}} << "dropped 2@2";
        // The image ends before 0xF800, so of the 16 bytes from 0xF7F8 the first 8 are stored. The
        // record still counts as dropped although part of it was used.
        QTest::newRow("running past the end: the bytes that fit")
            << lines({data(0xF7F8, counting(16)), endOfFile}) << Writes{{0xF7F8, counting(8)}}
            << "dropped 1@1";
        QTest::newRow("base 0001 leaves data out, base 0000 takes it again")
            << lines({base(1), data(0x10, counting(4)), base(0), data(0x20, counting(4, 9)), endOfFile})
            << Writes{{0x20, counting(4, 9)}} << "dropped 1@2";
        QTest::newRow("a blank line ends the conversion")
            << lines({one, "", data(0x40, counting(4)), endOfFile}) << Writes{{0, counting(4)}}
            << "unread 2@3 stop@2 noend";
        QTest::newRow("a line that is not a record ends it")
            << lines({one, "garbage", data(0x40, counting(4)), "", endOfFile}) << Writes{{0, counting(4)}}
            << "unread 2@3 stop@2 noend";
        // Unlike a stop at a bad line, a proper end leaves no "unread" finding for what follows.
        QTest::newRow("records after the end of file are not read")
            << lines({one, endOfFile, data(0x40, counting(4))}) << Writes{{0, counting(4)}} << "";
        QTest::newRow("a wrong checksum converts all the same")
            << lines({data(0, counting(4), 1), endOfFile}) << Writes{{0, counting(4)}} << "checksum 1@1";
        // Without its last two digits the record still holds all four data bytes, so they are
        // stored and only the checksum is reported.
        QTest::newRow("a missing checksum")
            << lines({one.chopped(2), endOfFile}) << Writes{{0, counting(4)}} << "checksum 1@1";
        QTest::newRow("a spoilt end-of-file record still ends it")
            << lines({one, ":00000001FE", one}) << Writes{{0, counting(4)}} << "checksum 1@2";
        QTest::newRow("a character that is not a hex digit: nothing stored")
            << lines({one, ":04001000010G0304E2", endOfFile}) << Writes{{0, counting(4)}} << "malformed 1@2";
        QTest::newRow("a count that is not hex digits")
            << lines({":1G00100001020304E2", one, endOfFile}) << Writes{{0, counting(4)}} << "malformed 1@1";
        // The 15 characters hold the colon, 8 digits of header and 3 of the 8 data bytes
        // announced; none of the three is stored.
        QTest::newRow("a record cut short: nothing stored")
            << lines({one, data(0x10, counting(8)).left(15), endOfFile}) << Writes{{0, counting(4)}}
            << "malformed 1@2";
        QTest::newRow("a base that cannot be read leaves the data after it out")
            << lines({":02000004000GF9", data(0, counting(4)), base(0), data(0x10, counting(2)), endOfFile})
            << Writes{{0x10, counting(2)}} << "malformed 1@1 dropped 1@2";
        QTest::newRow("a segment address is not applied")
            << lines({record(0x02, 0, QByteArray::fromHex("1000")), data(0, counting(4)), endOfFile})
            << Writes{{0, counting(4)}} << "segment 1@1";
        QTest::newRow("segment 0 and other types are read past")
            << lines({record(0x02, 0, QByteArray::fromHex("0000")), record(0x03, 0, counting(4)),
                      record(0x05, 0, counting(4)), data(0, counting(4)), endOfFile})
            << Writes{{0, counting(4)}} << "";
        QTest::newRow("no end-of-file record") << lines({one}) << Writes{{0, counting(4)}} << "noend";
        // The second line begins with a colon, which is enough to count it as an unread record.
        QTest::newRow("a text file") << QByteArray("Hello, this is not a firmware file\r\n:-)\r\n")
                                     << Writes{} << "unread 1@2 stop@1 noend nodata";
        QTest::newRow("an empty file") << QByteArray() << Writes{} << "noend nodata";
        QTest::newRow("only data outside the image")
            << lines({data(0xF800, counting(4)), endOfFile}) << Writes{} << "dropped 1@1 nodata";
        // Such a line is both malformed and the end of the conversion, whereas the longer
        // malformed records above cost only themselves.
        QTest::newRow("a short line ends it")
            << lines({one, ":0", one}) << Writes{{0, counting(4)}} << "malformed 1@2 unread 1@3 stop@2 noend";
        // The count field, 04, decides how much is used; the characters after the checksum are
        // ignored and raise no finding.
        QTest::newRow("a very long line")
            << lines({one + QByteArray(100000, 'A'), endOfFile}) << Writes{{0, counting(4)}} << "";
        QTest::newRow("later records overwrite earlier ones")
            << lines({one, data(2, "\x09"), endOfFile}) << Writes{{0, QByteArray::fromHex("01020904")}} << "";
    }

    void conversion()
    {
        QFETCH(QByteArray, text);
        QFETCH(Writes, writes);
        QFETCH(QString, found);

        const IntelHex::Conversion result = convertText(text);
        QCOMPARE(result.image.size(), 63488);
        QCOMPARE(result.image, image(writes));
        QCOMPARE(findings(result.check), found);
        // Ties sound() to the string: a single finding, even just a missing end record or a
        // segment address, must make it false.
        QCOMPARE(result.check.sound(), found.isEmpty());
        QVERIFY(!result.readError);
    }

    // At most 50001 lines are read: a record on line 50002 is not used.
    void lineCap()
    {
        QList<QByteArray> records(50000, record(0x03, 0, {}));
        records << data(0, counting(4)) << data(4, counting(4, 5)) << endOfFile;
        const IntelHex::Conversion result = convertText(lines(records));
        QCOMPARE(result.image, image({{0, counting(4)}}));
        QCOMPARE(findings(result.check), QStringLiteral("unread 2@50002 stop@50001 noend"));
    }

    void byteCountsAreStored()
    {
        const IntelHex::Conversion result =
            convertText(lines({data(0, counting(16)), data(0xF7FC, counting(8)), endOfFile}));
        // Counts bytes that landed in the image, not bytes in the file: 16 from the first record,
        // and 4 of the 8 at 0xF7FC, where the image ends after 0xF7FF.
        QCOMPARE(result.check.bytesStored, 20);
    }

    void describe_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("sentences");
        QTest::newRow("sound") << lines({data(0, counting(4)), endOfFile}) << QStringList();
        QTest::newRow("one bad checksum") << lines({data(0, counting(4)), data(4, counting(4), 3), endOfFile})
                                          << QStringList{"1 record with a wrong checksum, on line 2"};
        // Two findings of one kind give the plural and "the first on line"; a single one gives "on
        // line". Sentences are compared as a list, so their order counts too.
        QTest::newRow("dropped and cut short")
            << lines({data(0, counting(4)), data(0xF800, counting(4)), data(0xF900, counting(4))})
            << QStringList{"2 records with data outside the gateway's memory, left out, the first on line 2",
                           "no end-of-file record: the file may be cut short"};
        QTest::newRow("a text file") << QByteArray("firmware\r\n:0400000001020304F2\r\n")
                                     << QStringList{
                                            "1 record not read, on line 2: the conversion stopped at line 1",
                                            "no data for the gateway's memory: the image is blank",
                                            "no end-of-file record: the file may be cut short"};
        QTest::newRow("malformed and segment")
            << lines({":0400000001020G04F2", record(0x02, 0, QByteArray::fromHex("2000")),
                      data(0, counting(1)), endOfFile})
            << QStringList{"1 malformed record (not hex digits, or cut short), left out, on line 1",
                           "1 segment address record, not applied, on line 2"};
    }

    void describe()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, sentences);
        QCOMPARE(convertText(text).check.describe(), sentences);
    }
};

QTEST_GUILESS_MAIN(TestIntelHex)
#include "tst_intelhex.moc"
