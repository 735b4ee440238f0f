#include "serialline.h"

#include <QTest>

Q_DECLARE_METATYPE(LineSettings)

namespace {
LineSettings at(int baud, int dataBits = 8, LineSettings::Parity parity = LineSettings::Parity::None,
                int stopBits = 1)
{
    LineSettings s;
    s.baud = baud;
    s.dataBits = dataBits;
    s.parity = parity;
    s.stopBits = stopBits;
    return s;
}
} // namespace

// The wire between two UARTs. Expected bytes are worked out by hand from the bit times (see each row).
class TestSimSerialLine : public QObject
{
    Q_OBJECT

private slots:
    void breaches_data()
    {
        QTest::addColumn<LineSettings>("settings");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("breaches");
        QTest::newRow("the gateway's own") << LineSettings::gateway() << "115200 8N1" << QStringList{};
        LineSettings slow = at(1200, 7, LineSettings::Parity::Even, 2);
        slow.rtsCts = true;
        QTest::newRow("1200 7E2 RTS/CTS")
            << slow << "1200 7E2, RTS/CTS"
            << QStringList{"1200 baud", "7 data bits", "even parity", "2 stop bits", "RTS/CTS flow control"};
        LineSettings xon = LineSettings::gateway();
        xon.xonXoff = true;
        QTest::newRow("XON/XOFF") << xon << "115200 8N1, XON/XOFF" << QStringList{"XON/XOFF flow control"};
    }
    void breaches()
    {
        QFETCH(LineSettings, settings);
        QFETCH(QString, text);
        QFETCH(QStringList, breaches);
        QCOMPARE(settings.text(), text);
        QCOMPARE(settings.breaches(), breaches);
    }

    void transfer_data()
    {
        QTest::addColumn<LineSettings>("sender");
        QTest::addColumn<LineSettings>("receiver");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("read");
        const QByteArray all = [] {
            QByteArray b;
            for (int i = 0; i < 256; ++i)
                b.append(char(i));
            return b;
        }();
        QTest::newRow("same settings") << at(115200) << at(115200) << all << all;
        // The receiver checks one stop bit, so a second one is just idle line to it.
        QTest::newRow("two stop bits into one")
            << at(115200, 8, LineSettings::Parity::None, 2) << at(115200) << all << all;
        QTest::newRow("one stop bit into two")
            << at(115200) << at(115200, 8, LineSettings::Parity::None, 2) << all << all;
        // '@' (40: 0 0 0 0 0 0 1 0 from the lowest bit) at half the rate: each sent bit lasts two read bits.
        // Start 0-2, d0..d5 2-14, d6 = 1 at 14-16, d7 16-18, stop 18-20 (in read bits). The first character
        // starts at 0 and reads 0.5 (start), 1.5 .. 8.5 all 0: 00. The next falling edge is at 16 (d7):
        // start at 16.5, then 17.5 = 0 and 18.5 .. 23.5 = 1 (stop, idle): FE.
        QTest::newRow("@ at 57600 read at 115200")
            << at(57600) << at(115200) << QByteArray("@") << QByteArray::fromHex("00FE");
        // The other way: one read bit lasts two sent bits. In sent bits, '@' (start, 0 0 0 0 0 0 1 0, stop)
        // fills 0-9 and 'q' (71: start, 1 0 0 0 1 1 1 0, stop) 10-19. The receiver starts at 0 and samples
        // at 1 (start), then 3, 5, .., 17: 0 0 1 1 1 0 1 1 from the lowest bit, DC; its stop bit at 19 is 1.
        // Hunting from 19 finds no falling edge: nothing more.
        QTest::newRow("@q at 230400 read at 115200")
            << at(230400) << at(115200) << QByteArray("@q") << QByteArray::fromHex("DC");
        // Seven data bits and even parity read as eight bits: the parity bit becomes the eighth. 'k' (6B)
        // has five ones, so its parity bit is 1: EB.
        QTest::newRow("7E1 read as 8N1") << at(115200, 7, LineSettings::Parity::Even) << at(115200)
                                         << QByteArray("k") << QByteArray::fromHex("EB");
    }
    void transfer()
    {
        QFETCH(LineSettings, sender);
        QFETCH(LineSettings, receiver);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, read);
        QCOMPARE(SerialLine::transfer(sent, sender, receiver).toHex(' '), read.toHex(' '));
    }

    void wrongRatesNeverPassTheProbe_data()
    {
        QTest::addColumn<int>("baud");
        for (int baud : {1200, 9600, 19200, 38400, 57600, 230400, 460800})
            QTest::addRow("%d", baud) << baud;
    }
    void wrongRatesNeverPassTheProbe()
    {
        // Neither the tool's "@q" nor the gateway's reply survive another rate, in either direction.
        QFETCH(int, baud);
        const QByteArray probe = "@q";
        const QByteArray reply = "qkKNX 2.1";
        QVERIFY(SerialLine::transfer(probe, at(baud), LineSettings::gateway()) != probe);
        const QByteArray read = SerialLine::transfer(reply, LineSettings::gateway(), at(baud));
        QVERIFY2(!read.startsWith("qk") && !read.startsWith("k"), read.toHex(' ').constData());
    }

    void nothingInNothingOut() { QCOMPARE(SerialLine::transfer({}, at(9600), at(115200)), QByteArray()); }
};

QTEST_GUILESS_MAIN(TestSimSerialLine)
#include "tst_simserialline.moc"
