// The group values behind a KNX row's tooltip: the types a project gave, the last value each address
// carried, and the lines shown for the row's two addresses.

#include "groupvalues.h"

#include "knxframes.h"

#include <QTest>

namespace {

DatapointType type(const char *text)
{
    return *DatapointType::parse(QString::fromLatin1(text));
}

} // namespace

class TestGroupValues : public QObject
{
    Q_OBJECT

private slots:
    // Row 0D/01 holds the temperature (1/5/1) and, as its second object, the brightness (1/5/2).
    void bothAddressesOfARow()
    {
        GroupValues values;
        values.setTypes({{0x0D01, type("DPST-9-1")}, {0x0D02, type("DPST-5-1")}});
        QCOMPARE(values.rowLines("0D", "01"),
                 (QStringList{"1/5/1 (9.001): no value read yet", "1/5/2 (5.001): no value read yet"}));
        values.knxFrame(knxFrame("BC12010D01E300800C33"));
        values.knxFrame(knxFrame("BC12010D02E2008080"));
        QCOMPARE(values.rowLines("0D", "01"), (QStringList{"1/5/1 (9.001): 21.5 °C", "1/5/2 (5.001): 50 %"}));
        // The last value counts; a read carries none and changes nothing.
        values.knxFrame(knxFrame("BC12010D01E30080860C"));
        values.knxFrame(knxFrame("BC11FA0D01E10000"));
        QCOMPARE(values.rowLines("0D", "01").first(), u"1/5/1 (9.001): -5 °C"_qs);
    }

    void rowsWithoutLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::newRow("no type for its addresses") << "0B"
                                                   << "13";
        QTest::newRow("not keyed by two hex bytes") << "0d"
                                                    << "01";
        QTest::newRow("the title row") << "Line"
                                       << "Adrs";
        // Its second object would be 0E/00, on another line.
        QTest::newRow("the last address of a line") << "0D"
                                                    << "FF";
    }
    void rowsWithoutLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, adrs);
        GroupValues values;
        values.setTypes({{0x0D01, type("9.001")}, {0x0E00, type("1.001")}});
        values.knxFrame(knxFrame("BC11010E00E10081"));
        QCOMPARE(values.rowLines(line, adrs), QStringList());
    }

    void aNewImportReplacesTheTypes()
    {
        GroupValues values;
        values.setTypes({{0x0B13, type("1.001")}});
        values.knxFrame(knxFrame("BC11010B13E10081"));
        QCOMPARE(values.rowLines("0B", "13"), QStringList{"1/3/19 (1.001): on"});
        values.setTypes({{0x0B14, type("5.001")}});
        QCOMPARE(values.type(0x0B13), std::nullopt);
        QCOMPARE(values.rowLines("0B", "13"), QStringList{"1/3/20 (5.001): no value read yet"});
        // A value read before the type came is still the last one.
        QVERIFY(values.lastValue(0x0B13));
    }
};

QTEST_GUILESS_MAIN(TestGroupValues)
#include "tst_groupvalues.moc"
