// What importing a list of names does to the device table: which rows it names, what it keeps, what it
// cuts, what it leaves out and tells, and that nothing is written before apply.

#include "nameimport.h"

#include "tablefixture.h"

#include <QTest>

using ProjectNames::Format;

namespace {

// Device rows by their bus keys and names, after the title row.
struct Table
{
    // The key splits into its high and low byte, so 0x0B13 becomes 0B/13. New keys get rows in
    // list order, the first pair being row 1, below the titles.
    explicit Table(const QList<std::pair<quint16, QString>> &rows)
    {
        layOut(table);
        for (const auto &[key, name] : rows) {
            const int row = table.findGridRow(BusKey{quint8(key >> 8), quint8(key & 0xFF)});
            table.setText(row, DeviceTable::DeviceName, name);
        }
    }
    QString name(int row) const { return table.text(row, DeviceTable::DeviceName); }

    DeviceTable table;
};

ProjectNames::Entry entry(qint64 line, quint16 address, const QString &name, const char *type = nullptr)
{
    return {line, address, name, type ? DatapointType::parse(QString::fromLatin1(type)) : std::nullopt};
}

// Renders a change as row:name and its flags, for example "5:Living room ceiling (cut)". The texts
// go into one arg call, so a % in a name is not taken for a placeholder.
QStringList changeTexts(const QList<NameImport::Change> &changes)
{
    QStringList texts;
    for (const NameImport::Change &c : changes)
        texts.append(QStringLiteral("%1:%2%3%4")
                         .arg(c.row)
                         .arg(c.name, c.cut ? QStringLiteral(" (cut)") : QString(),
                              c.notLatin1 ? QStringLiteral(" (not Latin-1)") : QString()));
    return texts;
}

// A KNX site: six rows, some named already.
Table knxSite()
{
    // These become rows 1 to 6 in this order. Rows 1, 4, 5 and 6 have no name; the list below
    // repeats Garden in row 3 and has another name for hall in row 2.
    return Table(
        {{0x0B13, ""}, {0x0B15, "hall"}, {0x0B17, "Garden"}, {0x0D01, ""}, {0x0B21, ""}, {0x0C01, ""}});
}

// An address one above a row's own, such as 0x0D02 beside row 0x0D01, counts as that row's second
// object. 0x1001 and 0x0B19 match no row either way.
ProjectNames::List knxList()
{
    ProjectNames::List list;
    list.entries = {entry(2, 0x0B13, "Kitchen", "DPST-1-1"), entry(3, 0x0B15, "Hall light", "DPST-1-1"),
                    entry(4, 0x0B17, "Garden"),
                    // The temperature has no name: its row takes its second object's.
                    entry(5, 0x0D01, "", "DPST-9-1"), entry(6, 0x0D02, "Brightness", "DPST-5-1"),
                    // The row's own name wins over its second object's, whichever comes first.
                    entry(7, 0x0B22, "Living dim", "DPST-3-7"),
                    entry(8, 0x0B21, "Living room ceiling lights", "DPST-1-1"),
                    entry(9, 0x0C01, QString::fromUtf8("Garage \xE2\x9C\x93\tdoor")),
                    entry(10, 0x1001, "Attic"), entry(11, 0x0B19, "Terrace")};
    return list;
}

} // namespace

// Planning and applying are tested apart: plan sorts the list against the table, and apply later
// writes what the plan holds into the rows that still fit it. Each test that needs a site builds a
// fresh one, since apply changes it.
class TestNameImport : public QObject
{
    Q_OBJECT

private slots:
    void cellText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("notLatin1");
        QTest::newRow("as it is") << "Kitchen"
                                  << "Kitchen" << false << false;
        QTest::newRow("Latin-1 letters stay") << "Salà Küche"
                                              << "Salà Küche" << false << false;
        // Exactly the limit, so the cut flag stays off.
        QTest::newRow("twenty characters fit") << "12345678901234567890"
                                               << "12345678901234567890" << false << false;
        // The first twenty characters end in the blank after ceiling, which is trimmed too, so
        // nineteen remain.
        QTest::newRow("longer names are cut") << "Living room ceiling lights"
                                              << "Living room ceiling" << true << false;
        QTest::newRow("others become ?") << "Garage \u2713"
                                         << "Garage ?" << false << true;
        // Line feed, tab and 0x7F each turn into one blank. This sets neither flag, unlike a
        // character replaced by a question mark.
        QTest::newRow("control characters become blanks") << "Two\nlines\tand\x7f"
                                                             "more"
                                                          << "Two lines and more" << false << false;
        QTest::newRow("blanks around go") << "  Porch  "
                                          << "Porch" << false << false;
    }
    void cellText()
    {
        QFETCH(QString, name);
        QFETCH(QString, cell);
        QFETCH(bool, cut);
        QFETCH(bool, notLatin1);
        const NameImport::Change change = NameImport::cellText(3, name);
        QCOMPARE(change.name, cell);
        QCOMPARE(change.cut, cut);
        QCOMPARE(change.notLatin1, notLatin1);
        QVERIFY(change.name.size() <= DeviceTable::deviceNameLimit);
    }

    void knxPlan()
    {
        Table site = knxSite();
        const QStringList before = {site.name(1), site.name(2), site.name(3),
                                    site.name(4), site.name(5), site.name(6)};
        const NameImport::Plan plan = NameImport::plan(site.table, knxList(), Format::KnxGroupAddresses);
        // Row 4 is named by 0x0D02 and row 5 by 0x0B21, not by 0x0B22. In row 6 the check mark
        // became ? and the tab a blank.
        QCOMPARE(changeTexts(plan.intoEmpty),
                 (QStringList{"1:Kitchen", "4:Brightness", "5:Living room ceiling (cut)",
                              "6:Garage ? door (not Latin-1)"}));
        QCOMPARE(changeTexts(plan.overNamed), QStringList{"2:Hall light"});
        // Garden in row 3: it needs no change, so it appears in neither list of changes.
        QCOMPARE(plan.sameName, 1);
        // Shown as main/middle/sub: in 0x1001 the high byte is 2 times 8 plus 0 and the low byte
        // is 1, hence 2/0/1. In the same way 0x0B19 gives 1/3/25.
        QCOMPARE(plan.unmatched, (QStringList{"2/0/1", "1/3/25"}));
        // Types are kept by group address and not by row, so 0x0D02 and 0x0B22 count although no
        // row has them as its key. The other four of the ten entries have no type.
        QCOMPARE(plan.types.size(), 6);
        QCOMPARE(plan.types.value(0x0D01).text(), u"9.001"_qs);
        QCOMPARE(plan.types.value(0x0D02).text(), u"5.001"_qs);
        QCOMPARE(plan.types.value(0x0B22).text(), u"3.007"_qs);
        // Only a plan so far: the table is as it was.
        QCOMPARE(
            (QStringList{site.name(1), site.name(2), site.name(3), site.name(4), site.name(5), site.name(6)}),
            before);
    }

    void applyFillsTheEmptyCellsOrAll_data()
    {
        QTest::addColumn<bool>("replaceNames");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("written");
        // Rows 1, 4, 5 and 6 are written and hall stays. The case below adds row 2 and makes five;
        // Garden counts in neither, being the same already.
        QTest::newRow("empty cells only")
            << false
            << QStringList{"Kitchen", "hall", "Garden", "Brightness", "Living room ceiling", "Garage ? door"}
            << 4;
        QTest::newRow("all") << true << QStringList{"Kitchen",    "Hall light",          "Garden",
                                                    "Brightness", "Living room ceiling", "Garage ? door"}
                             << 5;
    }
    void applyFillsTheEmptyCellsOrAll()
    {
        QFETCH(bool, replaceNames);
        QFETCH(QStringList, names);
        QFETCH(int, written);
        Table site = knxSite();
        const NameImport::Plan plan = NameImport::plan(site.table, knxList(), Format::KnxGroupAddresses);
        QCOMPARE(NameImport::apply(site.table, plan, replaceNames), written);
        QCOMPARE(
            (QStringList{site.name(1), site.name(2), site.name(3), site.name(4), site.name(5), site.name(6)}),
            names);
    }

    // While the operator reads the plan the bus or a download may change the table: a row that no longer
    // holds its device, or whose name was typed meanwhile, is left alone.
    void applyLeavesRowsThatChanged()
    {
        Table site = knxSite();
        const NameImport::Plan plan = NameImport::plan(site.table, knxList(), Format::KnxGroupAddresses);
        site.table.setText(1, DeviceTable::Adrs, QStringLiteral("29"));
        site.table.setText(4, DeviceTable::DeviceName, QStringLiteral("typed"));
        site.table.setText(2, DeviceTable::DeviceName, QStringLiteral("hall 2"));
        // Replacing is on, yet of the five planned rows only 5 and 6 are written: row 1 has
        // another address now, and rows 2 and 4 no longer hold the name, or the empty cell, that
        // the plan saw.
        QCOMPARE(NameImport::apply(site.table, plan, true), 2);
        QCOMPARE(site.name(1), QString());
        QCOMPARE(site.name(2), u"hall 2"_qs);
        QCOMPARE(site.name(4), u"typed"_qs);
        QCOMPARE(site.name(5), u"Living room ceiling"_qs);
    }

    // SCS rows are keyed by line and address alone: no second object, no types.
    void scsPlan()
    {
        Table site({{0x1231, ""}, {0x1241, "dimmer"}});
        ProjectNames::List list;
        list.entries = {entry(1, 0x1231, "Kitchen"), entry(2, 0x1232, "Hall"), entry(3, 0x1241, "Living")};
        const NameImport::Plan plan = NameImport::plan(site.table, list, Format::ScsAddresses);
        QCOMPARE(changeTexts(plan.intoEmpty), QStringList{"1:Kitchen"});
        QCOMPARE(changeTexts(plan.overNamed), QStringList{"2:Living"});
        // 0x1232 lies one above row 0x1231. In a KNX table that would make it the row's second
        // object; here it stays unmatched.
        QCOMPARE(plan.unmatched, QStringList{"12/32"});
        QVERIFY(plan.types.isEmpty());
    }

    void texts()
    {
        Table site = knxSite();
        const NameImport::Plan plan = NameImport::plan(site.table, knxList(), Format::KnxGroupAddresses);
        // The counts are those of knxPlan. With false the one differing name is reported as kept,
        // with true, further down, as replaced. Singular and plural have their own wording.
        QCOMPARE(NameImport::summary(u"/site/ets.csv"_qs, plan, false),
                 u"Import from /site/ets.csv:\n"
                 "- 4 empty name cells filled in\n"
                 "- 1 name kept as it is\n"
                 "- 1 row has the list's name already\n"
                 "- data point types for 6 group addresses, shown with their values in the rows' tooltips\n"
                 "- 1 name cut to 20 characters, as much as the cell holds\n"
                 "- 1 name holds characters that the data file cannot keep, shown as ?\n"
                 "- 2 addresses match no row of the table and are left out: 2/0/1, 1/3/25\n"
                 "Import?"_qs);
        QVERIFY(NameImport::summary(u"f"_qs, plan, true).contains(u"\n- 1 name replaced\n"_qs));
        QCOMPARE(NameImport::replaceQuestion(plan, site.table),
                 u"1 row already has a name other than the list's (\"hall\" would become \"Hall light\"). "
                 "Replace that name too? No keeps it and only fills the empty name cells."_qs);
        QCOMPARE(NameImport::nothingText(u"f"_qs, {}),
                 u"Nothing to import from f: no address it lists matches a row of the table."_qs);
    }

    void malformedLinesInOneMessage()
    {
        QList<ProjectNames::BadLine> lines = {{3, "no address"}, {9, "\"x\" is no data point type"}};
        QCOMPARE(NameImport::malformedText(u"f.csv"_qs, lines),
                 u"2 lines of f.csv cannot be read and are left out:\n"
                 "line 3: no address\n"
                 "line 9: \"x\" is no data point type"_qs);
        // A file of many bad lines lists the first thirty and counts the rest.
        for (int i = 0; i < 40; ++i)
            lines.append({100 + i, "no address"});
        // Two lines from above and forty more make 42. The message is the heading, thirty lines
        // and the count of the rest: 32 lines.
        const QStringList text = NameImport::malformedText(u"f.csv"_qs, lines).split(u'\n');
        QCOMPARE(text.size(), 32);
        QCOMPARE(text.first(), u"42 lines of f.csv cannot be read and are left out:"_qs);
        // text[0] is the heading, so text[30] is the thirtieth bad line. Two came before the loop,
        // so it is the loop's twenty-eighth, with i = 27 and line number 127.
        QCOMPARE(text[30], u"line 127: no address"_qs);
        QCOMPARE(text.last(), u"and 12 more"_qs);
    }
};

// The table's texts need no GUI application, so QCoreApplication is enough here.
QTEST_GUILESS_MAIN(TestNameImport)
#include "tst_nameimport.moc"
