// The bus capture file: a frame written and read back is the same frame on the same line, whatever its
// link and bus; the header names the format and its version; a malformed line is refused with the reason,
// and the reader gives its number and reads on.

#include "capturefixture.h"
#include "captureformat.h"
#include "capturereader.h"

#include <QBuffer>
#include <QTest>

using Kind = CaptureReader::Entry::Kind;
// A data row keeps its cells by Qt metatype, so the type must be known to Qt before addColumn and
// QFETCH can store and fetch a CaptureFrame.
Q_DECLARE_METATYPE(CaptureFrame)
Q_DECLARE_METATYPE(Kind)

class TestCaptureFormat : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a frame with the exact bytes of its line: time, link, bus and payload
    // separated by tabs, the payload as upper-case hex pairs with one blank between them, and a
    // line feed at the end. roundTrip() checks the pair in both directions.
    void roundTrip_data()
    {
        QTest::addColumn<CaptureFrame>("frame");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("KNX on a serial port")
            << frameAt("2026-12-16T01:47:00.123+01:00", "COM2 /dev/ttyUSB0", BusMode::Knx,
                       "BC11010B13E100812B")
            << QByteArray(
                   "2026-12-16T01:47:00.123+01:00\tCOM2 /dev/ttyUSB0\tKNX\tBC 11 01 0B 13 E1 00 81 2B\n");
        // The offset is negative and not a whole hour, so its sign and its minutes must both
        // survive. The two hex literals are joined by the compiler into one payload of seven
        // bytes.
        QTest::newRow("SCS on UDP, an offset west of UTC")
            << frameAt("2026-03-29T23:59:59.999-03:30", "UDP 192.168.1.50:52056", BusMode::Scs,
                       "A8310012"
                       "0023A3")
            << QByteArray(
                   "2026-03-29T23:59:59.999-03:30\tUDP 192.168.1.50:52056\tSCS\tA8 31 00 12 00 23 A3\n");
        // An unknown bus still fills its field, with NONE, and a zero offset is written as +00:00.
        // A single byte 00 is a payload and must not be taken for an empty one.
        QTest::newRow("bus not known, one byte 00")
            << frameAt("2026-01-01T00:00:00.000+00:00", "COM1 /dev/ttyS0", BusMode::Unknown, "00")
            << QByteArray("2026-01-01T00:00:00.000+00:00\tCOM1 /dev/ttyS0\tNONE\t00\n");
        // The address has colons of its own, so brackets keep it apart from the port number.
        QTest::newRow("UDP over IPv6")
            << frameAt("2026-07-04T12:30:05.050+14:00", "UDP [fe80::1]:52056", BusMode::Knx, "CC")
            << QByteArray("2026-07-04T12:30:05.050+14:00\tUDP [fe80::1]:52056\tKNX\tCC\n");
        // A raw tab in the path would split the link field in two, so it is written as %09. The
        // percent sign that marks an escape becomes %25, and the letter is escaped byte by byte
        // from its UTF-8 form, as %C3%A9. The blank stays as it is.
        QTest::newRow("a device path with a tab, a percent sign and a non-ASCII letter")
            << frameAt("2026-12-16T01:47:00.001+01:00", QString::fromUtf8("COM4 /tmp/my\tport%\xC3\xA9"),
                       BusMode::Scs, "A5")
            << QByteArray("2026-12-16T01:47:00.001+01:00\tCOM4 /tmp/my%09port%25%C3%A9\tSCS\tA5\n");
        // The expected text is built from 254 * 3 = 762 letters F: each run of three becomes "FF
        // ", which gives 254 pairs with a blank after each, and the closing "FF" makes the 255th
        // pair with no blank behind it.
        QTest::newRow("the longest payload, every bit set")
            << CaptureFrame{QDateTime::fromString("2026-12-16T01:47:00.500+01:00", Qt::ISODateWithMs),
                            "COM3 /dev/ttyS2", BusMode::Knx, QByteArray(255, '\xFF')}
            << "2026-12-16T01:47:00.500+01:00\tCOM3 /dev/ttyS2\tKNX\t" +
                   QByteArray(254 * 3, 'F').replace("FFF", "FF ") + "FF\n";
    }

    void roundTrip()
    {
        QFETCH(CaptureFrame, frame);
        QFETCH(QByteArray, line);
        QCOMPARE(CaptureFormat::formatLine(frame), line);
        // formatLine() ends the line with a line feed, while parseLine() is given the line without
        // it, hence chopped(1).
        const CaptureFormat::Parsed parsed = CaptureFormat::parseLine(line.chopped(1));
        // Checked before std::get, which throws when the variant holds another alternative.
        QVERIFY(std::holds_alternative<CaptureFrame>(parsed));
        const CaptureFrame &back = std::get<CaptureFrame>(parsed);
        QCOMPARE(back, frame);
        // The wall-clock time and its offset stay as recorded, not only the instant.
        QCOMPARE(CaptureFormat::formatLine(back), line);
        // CR LF line ends read alike.
        QCOMPARE(std::get<CaptureFrame>(CaptureFormat::parseLine(line.chopped(1) + '\r')), frame);
    }

    // Uses the zone of the machine that runs the test, where the other rows have fixed offsets.
    void localTimeKeepsItsClockAndOffset()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const CaptureFrame frame{now, "COM1 /dev/ttyS0", BusMode::Knx, "\x81"};
        const QByteArray line = CaptureFormat::formatLine(frame);
        // Compares only the clock digits at the start of the line; a time converted to UTC on
        // writing would fail here wherever the local offset is not zero.
        QVERIFY2(line.startsWith(now.toString(u"yyyy-MM-ddThh:mm:ss.zzz").toLatin1()), line.constData());
        const CaptureFrame back = std::get<CaptureFrame>(CaptureFormat::parseLine(line.chopped(1)));
        // Instant and offset are compared one by one, because two QDateTime values with different
        // offsets are equal when they mean the same instant.
        QCOMPARE(back.time.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
        QCOMPARE(back.time.offsetFromUtc(), now.offsetFromUtc());
    }

    void header_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("refusal"); // a part of the reason; empty: read
        QTest::newRow("this format") << QByteArray("ponteva-bus-capture 1") << QString();
        QTest::newRow("CR LF") << QByteArray("ponteva-bus-capture 1\r") << QString();
        // The mark is the three bytes EF BB BF. The last escape ends at the p, which is no hex
        // digit, so the literal needs no split.
        QTest::newRow("an editor's BOM") << QByteArray("\xEF\xBB\xBFponteva-bus-capture 1") << QString();
        // A later version gets a reason that names its number, so that it can be told from a file
        // of another kind.
        QTest::newRow("a later format") << QByteArray("ponteva-bus-capture 2") << "format 2";
        QTest::newRow("no version") << QByteArray("ponteva-bus-capture") << "not a bus capture";
        QTest::newRow("a word after") << QByteArray("ponteva-bus-capture 1 beta") << "not a bus capture";
        QTest::newRow("a data file") << QByteArray("\"Line\",\"Adrs\"") << "not a bus capture";
        QTest::newRow("a frame first")
            << QByteArray("2026-12-16T01:47:00.123+01:00\tCOM1 x\tKNX\tCC") << "not a bus capture";
        // The number does not fit in 32 bits. The line is then refused like a foreign file, not
        // reported as a later format.
        QTest::newRow("a huge version")
            << QByteArray("ponteva-bus-capture 99999999999") << "not a bus capture";
    }

    void header()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, refusal);
        const std::optional<QString> reason = CaptureFormat::checkHeader(line);
        if (refusal.isEmpty()) {
            // value_or supplies a text for the message even when there is no reason, which is the
            // case that passes; dereferencing the empty optional would be undefined.
            QVERIFY2(!reason, qPrintable(reason.value_or(QString())));
        } else {
            QVERIFY(reason);
            QVERIFY2(reason->contains(refusal), qPrintable(*reason));
        }
        // What the writer puts first is read.
        QVERIFY(!CaptureFormat::checkHeader(CaptureFormat::header().split('\n').first()));
    }

    // Each row spoils one thing in an otherwise valid line, so the word expected in the reason
    // shows which check refused it. `good` ends with the tab before the payload, and a row only
    // has to append its own.
    void malformedLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reason"); // a part of it
        const QByteArray time = "2026-12-16T01:47:00.123+01:00";
        const QByteArray good = time + "\tCOM1 /dev/ttyS0\tKNX\t";
        QTest::newRow("three fields") << time + "\tCOM1 /dev/ttyS0\tKNX"
                                      << "3 fields";
        QTest::newRow("five fields") << good + "CC\textra"
                                     << "more than 4";
        QTest::newRow("a blank for the T")
            << QByteArray("2026-12-16 01:47:00.123+01:00\tCOM1 x\tKNX\tCC") << "time";
        QTest::newRow("no milliseconds")
            << QByteArray("2026-12-16T01:47:00+01:00\tCOM1 x\tKNX\tCC") << "time";
        QTest::newRow("no offset") << QByteArray("2026-12-16T01:47:00.123\tCOM1 x\tKNX\tCC") << "time";
        // The shape is right but the day does not exist, so matching digits and separators is not
        // enough.
        QTest::newRow("30 February") << QByteArray("2026-02-30T01:47:00.123+01:00\tCOM1 x\tKNX\tCC")
                                     << "time";
        // ISO 8601 has a use for 24:00 as the end of a day; this format refuses it.
        QTest::newRow("hour 24") << QByteArray("2026-12-16T24:00:00.000+01:00\tCOM1 x\tKNX\tCC") << "time";
        QTest::newRow("offset beyond 18 h")
            << QByteArray("2026-12-16T01:47:00.123+19:00\tCOM1 x\tKNX\tCC") << "time";
        QTest::newRow("a sign in the digits")
            << QByteArray("2026-12-16T01:4-:00.123+01:00\tCOM1 x\tKNX\tCC") << "time";
        QTest::newRow("empty link") << time + "\t\tKNX\tCC"
                                    << "link";
        QTest::newRow("a raw control byte in the link") << time + "\tCOM1 \x01\tKNX\tCC"
                                                        << "link";
        QTest::newRow("a raw byte above 126 in the link") << time + "\tCOM1 \xE9\tKNX\tCC"
                                                          << "link";
        QTest::newRow("a bad escape") << time + "\tCOM1 %G1\tKNX\tCC"
                                      << "link";
        QTest::newRow("an escape cut") << time + "\tCOM1 %4\tKNX\tCC"
                                       << "link";
        QTest::newRow("bus in lower case") << time + "\tCOM1 x\tknx\tCC"
                                           << "bus";
        QTest::newRow("bus empty") << time + "\tCOM1 x\t\tCC"
                                   << "bus";
        QTest::newRow("an odd digit") << good + "BC 1"
                                      << "hex pairs";
        QTest::newRow("not hex") << good + "BC X1"
                                 << "hex pairs";
        QTest::newRow("pairs run together") << good + "BC11"
                                            << "hex pairs";
        QTest::newRow("no payload") << good << "empty";
        // Blanks alone count as a missing payload, not as bad hex pairs.
        QTest::newRow("blanks only") << good + "   "
                                     << "empty";
        // Trimming drops the blank after the last pair, so the length is the only thing wrong: 256
        // bytes, one more than the longest payload in roundTrip_data().
        QTest::newRow("256 bytes") << good + QByteArray("00 ").repeated(256).trimmed() << "longer than 255";
    }

    void malformedLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        const CaptureFormat::Parsed parsed = CaptureFormat::parseLine(line);
        // get_if gives null when the line was read as a frame or as no frame, and QVERIFY then
        // leaves the test before the pointer is used. The pointer refers into `parsed`.
        const auto *malformed = std::get_if<CaptureFormat::Malformed>(&parsed);
        QVERIFY(malformed);
        QVERIFY2(malformed->reason.contains(reason), qPrintable(malformed->reason));
    }

    void linesWithoutFrames()
    {
        // Blank lines and notes are neither frames nor errors. "\r" is what remains of an empty CR
        // LF line once the line feed is gone, and the last note has a tab, which must not make it
        // count as fields.
        for (const QByteArray line : {"", "   ", "\r", "# a note by the installer", "#\tlocal time"})
            QVERIFY2(std::holds_alternative<CaptureFormat::NoFrame>(CaptureFormat::parseLine(line)),
                     line.constData());
    }

    void readerNumbersEveryLine()
    {
        const QByteArray good = "2026-12-16T01:47:00.123+01:00\tCOM1 /dev/ttyS0\tKNX\t";
        QByteArray file = CaptureFormat::header();   // lines 1 and 2
        file += good + "CC\r\n";                     // 3: a frame, CR LF
        file += "\n";                                // 4: blank
        file += good + "ZZ\n";                       // 5: malformed
        // Beyond the reader's limit of 4096. It must yield one entry and skip to the line end; if
        // the rest came back as further lines, the numbers after it would shift.
        file += good + QByteArray(5000, 'A') + "\n"; // 6: too long, read past
        file += "# note\n";                          // 7
        file += good + "BC 11\n";                    // 8: a frame
        file += good + "81";                         // 9: a frame without a line end
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CaptureReader reader(buffer);
        QVERIFY(!reader.readHeader());

        const QList<std::pair<Kind, QByteArray>> expected = {
            {Kind::Ignored, {}},       {Kind::Frame, "\xCC"}, {Kind::Ignored, {}},
            {Kind::Malformed, {}},     {Kind::Malformed, {}}, {Kind::Ignored, {}},
            {Kind::Frame, "\xBC\x11"}, {Kind::Frame, "\x81"}, {Kind::End, {}}};
        for (int i = 0; i < expected.size(); ++i) {
            const CaptureReader::Entry entry = reader.next();
            QCOMPARE(entry.kind, expected[i].first);
            if (entry.kind != Kind::End)
                QCOMPARE(entry.lineNumber, i + 2);
            if (entry.kind == Kind::Frame)
                QCOMPARE(entry.frame.payload, expected[i].second);
            if (i + 2 == 6)
                QVERIFY2(entry.reason.contains(u"longer than 4096"), qPrintable(entry.reason));
            if (entry.kind == Kind::Malformed)
                QVERIFY(!entry.reason.isEmpty());
        }
        // Asking again after the end gives End once more.
        QCOMPARE(reader.next().kind, Kind::End);
    }

    void readerRefusesWhatIsNoCapture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("a log") << QByteArray("communication on COM1:\r\n") << "not a bus capture";
        // With no line feed in 100000 bytes, the header check must still come to a refusal.
        QTest::newRow("one endless line") << QByteArray(100000, 'x') << "not a bus capture";
    }

    void readerRefusesWhatIsNoCapture()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CaptureReader reader(buffer);
        const std::optional<QString> refusal = reader.readHeader();
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(reason), qPrintable(*refusal));
    }

    void linkNames_data()
    {
        QTest::addColumn<int>("commPort");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        // A serial port is named by its number and device; the address is filled in to show that
        // it does not get into the name.
        QTest::newRow("COM2") << 2 << "/dev/ttyUSB0"
                              << "10.0.0.1"
                              << "COM2 /dev/ttyUSB0";
        QTest::newRow("UDP IPv4") << int(CommPort::Udp) << ""
                                  << "192.168.1.50"
                                  << "UDP 192.168.1.50:52056";
        QTest::newRow("UDP IPv6") << int(CommPort::Udp) << ""
                                  << "fe80::1"
                                  << "UDP [fe80::1]:52056";
        // The blanks around the host name are dropped.
        QTest::newRow("UDP by name") << int(CommPort::Udp) << ""
                                     << " pontebox.local "
                                     << "UDP pontebox.local:52056";
        // Without a port the name still forms, with the blank kept before the empty device.
        QTest::newRow("no port chosen") << int(CommPort::NoPort) << ""
                                        << ""
                                        << "COM5 ";
    }

    void linkNames()
    {
        QFETCH(int, commPort);
        QFETCH(QString, device);
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(CaptureFormat::linkName(qint16(commPort), device, address, 52056), name);
    }
};

// Runs the tests without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestCaptureFormat)
#include "tst_captureformat.moc"
