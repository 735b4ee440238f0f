#include "knxaddress.h"

#include <QTest>

class TestKnxAddress : public QObject
{
    Q_OBJECT

private slots:
    void threeLevels_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::addColumn<QString>("address"); // empty: none
        // 0B is 00001 011 in binary, giving 1 and 3, and hex 15 is 21.
        QTest::newRow("line 0B, address 15") << "0B"
                                             << "15"
                                             << "1/3/21";
        QTest::newRow("lowest") << "00"
                                << "01"
                                << "0/0/1";
        // FF splits into 31 and 7, the largest values that five and three bits can hold.
        QTest::newRow("highest") << "FF"
                                 << "FE"
                                 << "31/7/254";
        QTest::newRow("lower-case digits") << "0b"
                                           << "1f"
                                           << "1/3/31";
        QTest::newRow("one digit, as a download splits 0B5") << "0B"
                                                             << "5"
                                                             << "1/3/5";
        QTest::newRow("blanks around") << " 0B"
                                       << "15 "
                                       << "1/3/21";
        QTest::newRow("empty line") << ""
                                    << "15"
                                    << "";
        // Hex 100 is 256, one more than a byte holds.
        QTest::newRow("more than a byte") << "0B"
                                          << "100"
                                          << "";
        QTest::newRow("not hex") << "ZZ"
                                 << "01"
                                 << "";
        QTest::newRow("a sign") << "-1"
                                << "01"
                                << "";
    }
    void threeLevels()
    {
        QFETCH(QString, line);
        QFETCH(QString, adrs);
        QFETCH(QString, address);
        // A refused input returns no value, which value_or turns into an empty text that equals
        // the expected one.
        QCOMPARE(knxGroupAddress(line, adrs).value_or(QString()), address);
    }

    // The three-level text back to the 16-bit address a frame carries, and the way there again.
    void parsed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("address"); // -1: none
        QTest::newRow("1/3/21") << "1/3/21" << 0x0B15;
        QTest::newRow("lowest") << "0/0/0" << 0x0000;
        QTest::newRow("highest") << "31/7/255" << 0xFFFF;
        QTest::newRow("blanks around the levels") << " 1 / 5 /1 " << 0x0D01;
        QTest::newRow("leading zeros") << "01/003/021" << 0x0B15;
        QTest::newRow("main above 31") << "32/0/0" << -1;
        QTest::newRow("middle above 7") << "1/8/0" << -1;
        QTest::newRow("sub above 255") << "1/3/256" << -1;
        QTest::newRow("two levels") << "1/277" << -1;
        QTest::newRow("four levels") << "1/3/21/0" << -1;
        QTest::newRow("a middle group's range") << "1/3/-" << -1;
        QTest::newRow("a sign") << "+1/3/21" << -1;
        QTest::newRow("hex digits") << "1/3/1F" << -1;
        QTest::newRow("an empty level") << "1//21" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void parsed()
    {
        QFETCH(QString, text);
        QFETCH(int, address);
        const std::optional<quint16> parsed = parseKnxGroupAddress(text);
        QCOMPARE(parsed ? int(*parsed) : -1, address);
        if (parsed)
            QCOMPARE(parseKnxGroupAddress(knxGroupAddress(*parsed)), parsed);
    }
};

QTEST_GUILESS_MAIN(TestKnxAddress)
#include "tst_knxaddress.moc"
