/*
 * Runs knxGroupAddress over pairs of hex texts and compares the three-level address it returns.
 * The line byte gives the first two levels, its upper five bits and its lower three, and the adrs
 * byte gives the third. Each data row is one call, and an empty expected address means that the
 * input must be refused.
 */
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
};

QTEST_GUILESS_MAIN(TestKnxAddress)
#include "tst_knxaddress.moc"
