/*
 * Checks a table whose rows are found by a key of line and address, given either as texts or as
 * two bus bytes. findGridRow adds a row when the key is missing, while rowOf only looks, and both
 * must name the first matching row from row 0 on, the title row included. Texts, colours and bold
 * are written cell by cell or loaded as a whole, and a row's kind and its command roles must
 * follow the texts. Typing needs enterCell first, which arms a flag that the first key uses up. A
 * long random run compares the key lookup with a plain scan after each step.
 */
#include "devicetable.h"
#include "tablefixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using KeyList = QList<QStringList>;

class TestDeviceTable : public QObject
{
    Q_OBJECT

    // A laid-out table holding one device row per (line, address) pair, in order.
    static void addDevices(DeviceTable &table, const KeyList &keys)
    {
        // Appends rows directly instead of through findGridRow, so a test can set up equal keys
        // and cells with blanks in them. The first device lands in row 1 of a laid-out table,
        // below the titles.
        for (const QStringList &key : keys) {
            const int row = table.rows();
            table.setRows(row + 1);
            table.setText(row, DeviceTable::Line, key.at(0));
            table.setText(row, DeviceTable::Adrs, key.at(1));
        }
    }

    // What a scan from row 0 finds: the first row whose cells hold exactly the key.
    static int scan(const DeviceTable &table, const QString &line, const QString &adrs)
    {
        // The reference the lookup is measured against. It compares the cells exactly and trims
        // nothing, so a caller that stands in for findGridRow has to trim the key first.
        for (int r = 0; r < table.rows(); ++r) {
            if (table.text(r, DeviceTable::Line) == line && table.text(r, DeviceTable::Adrs) == adrs)
                return r;
        }
        return -1;
    }

private slots:
    // The key searched for is trimmed of blanks at both ends; the cells are not. Case, inner
    // blanks and tabs count, so each of those differences leads to a new row.
    void findGridRow_data()
    {
        QTest::addColumn<KeyList>("devices");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("addedRow"); // the texts of the row added, or empty when none is

        const KeyList two = {{u"0A"_s, u"01"_s}, {u"0B"_s, u"12"_s}};
        // Ten bars: together with the one between line and address they separate the twelve cells
        // of a new row, the last ten of them empty.
        const QString rest = u"||||||||||"_s;
        QTest::newRow("first key adds the first device row")
            << KeyList() << u"0B"_s << u"12"_s << 1 << u"0B|12"_s + rest;
        // Row 0 holds the titles and row 1 the first device, so the second key is in row 2.
        QTest::newRow("exact match") << two << u"0B"_s << u"12"_s << 2 << QString();
        QTest::newRow("blanks around are trimmed") << two << u"  0B"_s << u"12 "_s << 2 << QString();
        QTest::newRow("case differs: a new row") << two << u"0b"_s << u"12"_s << 3 << u"0b|12"_s + rest;
        QTest::newRow("inner blank differs: a new row")
            << two << u"0 B"_s << u" 12"_s << 3 << u"0 B|12"_s + rest;
        QTest::newRow("a tab is not trimmed") << two << u"\t0B"_s << u"12"_s << 3 << u"\t0B|12"_s + rest;
        QTest::newRow("line and address are not interchangeable")
            << two << u"12"_s << u"0B"_s << 3 << u"12|0B"_s + rest;
        QTest::newRow("the title row is searched too") << two << u"Line"_s << u"Adrs"_s << 0 << QString();
        QTest::newRow("the first of two equal keys")
            << KeyList{{u"0A"_s, u"01"_s}, {u"0B"_s, u"12"_s}, {u"0B"_s, u"12"_s}} << u"0B"_s << u"12"_s << 2
            << QString();
        // The search looks for "0B" while the cell holds "0B " with a blank. The old row does not
        // match, and the key gets a row of its own.
        QTest::newRow("a cell holding blanks is not trimmed")
            << KeyList{{u"0B "_s, u"12"_s}} << u"0B"_s << u"12"_s << 2 << u"0B|12"_s + rest;
    }
    void findGridRow()
    {
        QFETCH(KeyList, devices);
        QFETCH(QString, line);
        QFETCH(QString, adrs);
        QFETCH(int, expected);
        QFETCH(QString, addedRow);

        DeviceTable table;
        layOut(table);
        addDevices(table, devices);
        // Marks the last row before the search, so that a lookup that cleared or moved it would
        // show in the comparison below. Without devices this is the title row.
        table.setText(table.rows() - 1, DeviceTable::DeviceName, u"kept"_s);
        QStringList before;
        for (int r = 0; r < table.rows(); ++r)
            before.append(rowText(table, r));

        // An empty addedRow means the key was there already, and the number of rows must not
        // change.
        const int rowsAfter = before.size() + (addedRow.isEmpty() ? 0 : 1);
        QCOMPARE(table.findGridRow(line, adrs), expected);
        QCOMPARE(table.rows(), rowsAfter);
        if (!addedRow.isEmpty()) {
            QCOMPARE(rowText(table, expected), addedRow);
            QVERIFY(!table.background(expected, DeviceTable::Line).isValid());
            QVERIFY(!table.bold(expected, DeviceTable::Line));
        }
        // The same key again finds the same row, and no other row changed.
        QCOMPARE(table.findGridRow(line, adrs), expected);
        QCOMPARE(table.rows(), rowsAfter);
        for (int r = 0; r < before.size(); ++r)
            QCOMPARE(rowText(table, r), before.at(r));
    }

    // With columns but no rows there is no title row either, so the first key takes row 0. The
    // second search must find that row and not add another.
    void findGridRowOnAnEmptyGridMakesRowZero()
    {
        DeviceTable table;
        table.setCols(DeviceTable::ColumnCount);
        QCOMPARE(table.findGridRow(u"0B"_s, u"12"_s), 0);
        QCOMPARE(table.rows(), 1);
        QCOMPARE(table.text(0, DeviceTable::Adrs), u"12"_s);
        QCOMPARE(table.findGridRow(u"0B"_s, u"12"_s), 0);
        // The title row is searched by bus keys too.
        QCOMPARE(table.findGridRow(BusKey{0x0B, 0x12}), 0);
        QCOMPARE(table.rows(), 1);
    }

    // A key from the bus finds the row whose cells show it as two upper-case hex digits each, exactly as
    // the texts of those digits find it; a new row shows the key so.
    void findGridRowByBusKey_data()
    {
        QTest::addColumn<KeyList>("devices");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("adrs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("shown"); // Line|Adrs of the row found

        // Rows 1 and 2 look like the key but hold a lower-case letter and a leading blank. Rows 3
        // and 4 both match, and the first of them has to win.
        const KeyList keys = {
            {u"0b"_s, u"12"_s}, {u"0B"_s, u" 12"_s}, {u"0B"_s, u"12"_s}, {u"0B"_s, u"12"_s}};
        QTest::newRow("first of two equal rows, past look-alikes") << keys << 0x0B << 0x12 << 3 << u"0B|12"_s;
        QTest::newRow("upper-case digits") << KeyList() << 0xFE << 0xAB << 1 << u"FE|AB"_s;
        QTest::newRow("zero bytes") << KeyList() << 0x00 << 0x00 << 1 << u"00|00"_s;
        // Only the two look-alikes are there, in rows 1 and 2, so the key is written to a new row
        // 3.
        QTest::newRow("only look-alikes: a new row") << keys.first(2) << 0x0B << 0x12 << 3 << u"0B|12"_s;
        QTest::newRow("line and address are not interchangeable")
            << KeyList{{u"12"_s, u"0B"_s}} << 0x0B << 0x12 << 2 << u"0B|12"_s;
    }
    void findGridRowByBusKey()
    {
        QFETCH(KeyList, devices);
        QFETCH(int, line);
        QFETCH(int, adrs);
        QFETCH(int, expected);
        QFETCH(QString, shown);

        DeviceTable table;
        layOut(table);
        addDevices(table, devices);
        const BusKey key{quint8(line), quint8(adrs)};
        const int rowsBefore = table.rows();
        // rowOf runs before findGridRow, while a missing key is still missing. An expected row at
        // or past the old end means "not there yet", which rowOf reports as -1 without adding
        // anything.
        QCOMPARE(table.rowOf(key), expected < rowsBefore ? expected : -1);
        QCOMPARE(table.findGridRow(key), expected);
        // With no devices the table has one row and row 1 is expected: max(1, 2) = 2 rows
        // afterwards. A key found in an existing row leaves the count as it was.
        QCOMPARE(table.rows(), std::max(rowsBefore, expected + 1));
        QCOMPARE(table.text(expected, DeviceTable::Line) + u'|' + table.text(expected, DeviceTable::Adrs),
                 shown);
        QCOMPARE(table.findGridRow(key), expected);
        QCOMPARE(table.rowOf(key), expected);
        // The texts the row shows must lead back to the same row through the text overloads, so
        // both kinds of key agree.
        const QStringList texts = shown.split(u'|');
        QCOMPARE(table.findGridRow(texts[0], texts[1]), expected);
        QCOMPARE(table.rowOf(texts[0], texts[1]), expected);
    }

    // Only exactly two upper-case hex digits per part make a bus key, since that is how a bus key
    // is shown in a cell. Accepting "0b" would tie it to a row whose cells read "0B".
    void busKeysFromTexts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::addColumn<int>("code"); // -1: no bus key
        // The line is the high byte and the address the low one: 0B and 12 give 0x0B12. A code
        // fits 16 bits, so -1 is free to mean "no key".
        QTest::newRow("digits") << u"0B"_s << u"12"_s << 0x0B12;
        QTest::newRow("letters") << u"FF"_s << u"AF"_s << 0xFFAF;
        QTest::newRow("lower case") << u"0b"_s << u"12"_s << -1;
        QTest::newRow("one digit") << u"B"_s << u"12"_s << -1;
        QTest::newRow("three digits") << u"0B"_s << u"123"_s << -1;
        QTest::newRow("a blank") << u"0B"_s << u"1 "_s << -1;
        QTest::newRow("past F") << u"0G"_s << u"12"_s << -1;
        QTest::newRow("empty") << u""_s << u""_s << -1;
    }
    void busKeysFromTexts()
    {
        QFETCH(QString, line);
        QFETCH(QString, adrs);
        QFETCH(int, code);
        const auto key = BusKey::fromTexts(line, adrs);
        QCOMPARE(key ? int(key->code()) : -1, code);
    }

    // The table has no current cell: finding rows and writing cells leave the operator's typing alone.
    void findingAndWritingLeaveTypingAlone()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setText(2, DeviceTable::DeviceName, u"hall"_s);
        // Arms firstKey, so the 'x' that follows replaces "hall" and uses the flag up.
        table.enterCell(2, DeviceTable::DeviceName);
        table.typeKey(2, DeviceTable::DeviceName, 'x');
        QVERIFY(!table.firstKey());
        // What a decoder does with a telegram for another row, and for this one.
        for (const int row : {table.findGridRow(BusKey{0x0B, 0x01}), table.findGridRow(u"0B"_s, u"03"_s),
                              table.findGridRow(BusKey{0x0C, 0x01})}) {
            // By now all three lookups have run, since the list is built before the loop starts:
            // rows 1 and 2 were found and row 3 was added for 0C 01.
            table.setGrid(row, DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
            table.setCommand(row, DeviceTable::Cmd1, CommandRole::On);
        }
        QVERIFY(!table.firstKey());
        // The 'y' is appended, giving "xy". Had a lookup or a write armed firstKey again, it would
        // have replaced the 'x'.
        table.typeKey(2, DeviceTable::DeviceName, 'y');
        QCOMPARE(table.text(2, DeviceTable::DeviceName), u"xy"_s);
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QString());
        QCOMPARE(table.text(3, DeviceTable::DeviceName), QString());
    }

    // Only the cell named may change: the same column one row up must stay without text and
    // colour.
    void setGridFormatsTheCellItNames()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setGrid(2, DeviceTable::Cmd1, CellColour::green, true, u"ON  "_s);
        QCOMPARE(table.text(2, DeviceTable::Cmd1), u"ON  "_s);
        QCOMPARE(table.background(2, DeviceTable::Cmd1), CellColour::green);
        QVERIFY(table.bold(2, DeviceTable::Cmd1));
        QCOMPARE(table.text(1, DeviceTable::Cmd1), QString());
        QVERIFY(!table.background(1, DeviceTable::Cmd1).isValid());

        // Formatting is replaced as a whole, an invalid colour meaning the default again.
        table.setGrid(2, DeviceTable::Cmd1, QColor(), false, u"x"_s);
        QVERIFY(!table.background(2, DeviceTable::Cmd1).isValid());
        QVERIFY(!table.bold(2, DeviceTable::Cmd1));
        QCOMPARE(table.text(2, DeviceTable::Cmd1), u"x"_s);

        // Outside the table nothing is written.
        table.setGrid(2, 99, CellColour::white, false, u"nowhere"_s);
        // Row 3 is the first one past the end. setGrid must not grow the table; only findGridRow,
        // setRows and setAllTexts do that here.
        table.setGrid(3, DeviceTable::Status, CellColour::white, false, u"nowhere"_s);
        QCOMPARE(table.rows(), 3);
        QVERIFY(!table.background(3, DeviceTable::Status).isValid());
    }

    // A row's kind and a command cell's role are what its text says wherever text is written from outside:
    // a cell, a formatted cell, a whole table loaded.
    void kindAndRoleFollowTheText_data()
    {
        // The two captions are matched differently. A type must be exact, so "TAP " is Other. A
        // command may have more or fewer blanks at its end, so "OFF" and "LESS  " still count, but
        // a blank in front does not.
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text");
        QTest::addColumn<DeviceKind>("kind");
        QTest::addColumn<CommandRole>("role");
        const int tipo = DeviceTable::Tipo;
        QTest::newRow("LUCE") << tipo << u"LUCE"_s << DeviceKind::Light << CommandRole::None;
        QTest::newRow("DIM") << tipo << u"DIM"_s << DeviceKind::Dimmer << CommandRole::None;
        QTest::newRow("TAP") << tipo << u"TAP"_s << DeviceKind::Shutter << CommandRole::None;
        QTest::newRow("TAP%") << tipo << u"TAP%"_s << DeviceKind::ShutterPercent << CommandRole::None;
        QTest::newRow("empty type") << tipo << u""_s << DeviceKind::None << CommandRole::None;
        QTest::newRow("a blank after the type")
            << tipo << u"TAP "_s << DeviceKind::Other << CommandRole::None;
        QTest::newRow("lower-case type") << tipo << u"dim"_s << DeviceKind::Other << CommandRole::None;
        QTest::newRow("a name for a type")
            << tipo << u"Tapparella"_s << DeviceKind::Other << CommandRole::None;
        const int cmd1 = DeviceTable::Cmd1;
        QTest::newRow("ON  ") << cmd1 << u"ON  "_s << DeviceKind::None << CommandRole::On;
        QTest::newRow("OFF without blank")
            << int(DeviceTable::Cmd2) << u"OFF"_s << DeviceKind::None << CommandRole::Off;
        QTest::newRow("UP  ") << cmd1 << u"UP  "_s << DeviceKind::None << CommandRole::Up;
        QTest::newRow("DOWN") << int(DeviceTable::Cmd2) << u"DOWN"_s << DeviceKind::None << CommandRole::Down;
        QTest::newRow("STOP") << int(DeviceTable::Cmd3) << u"STOP"_s << DeviceKind::None << CommandRole::Stop;
        QTest::newRow("MORE") << int(DeviceTable::Cmd3) << u"MORE"_s << DeviceKind::None << CommandRole::More;
        QTest::newRow("LESS  ") << int(DeviceTable::Cmd4) << u"LESS  "_s << DeviceKind::None
                                << CommandRole::Less;
        QTest::newRow("a leading blank") << cmd1 << u" ON"_s << DeviceKind::None << CommandRole::None;
        QTest::newRow("lower-case command") << cmd1 << u"on  "_s << DeviceKind::None << CommandRole::None;
        QTest::newRow("a type in a command cell")
            << cmd1 << u"TAP"_s << DeviceKind::None << CommandRole::None;
        QTest::newRow("blanks only") << cmd1 << u"    "_s << DeviceKind::None << CommandRole::None;
        // The column counts as well as the text: a command word gives a role only in Cmd1 to Cmd4,
        // and a type gives a kind only in the Tipo cell.
        QTest::newRow("a command outside the command cells")
            << int(DeviceTable::Status) << u"ON  "_s << DeviceKind::None << CommandRole::None;
        QTest::newRow("a type outside the Tipo cell")
            << int(DeviceTable::DeviceName) << u"TAP"_s << DeviceKind::None << CommandRole::None;
    }
    void kindAndRoleFollowTheText()
    {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(DeviceKind, kind);
        QFETCH(CommandRole, role);

        // A failing check returns from the lambda only, not from the test, so the later ways of
        // writing still run. `how` tells which of them went wrong.
        const auto check = [&](const DeviceTable &table, const char *how) {
            QVERIFY2(table.kind(1) == kind, how);
            QVERIFY2(table.role(1, col) == role, how);
            QCOMPARE(table.text(1, col), text);
        };
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}});
        // Gives the row a kind and roles that differ from most expected ones, so a value left over
        // from before would show.
        table.setKind(1, DeviceKind::Dimmer);
        for (int c = DeviceTable::Cmd1; c <= DeviceTable::Cmd4; ++c)
            table.setCommand(1, c, CommandRole::Stop);
        // The rows for other columns expect no kind, so the Dimmer just set has to go. For the
        // Tipo column the text under test replaces it.
        if (col != DeviceTable::Tipo)
            table.setText(1, DeviceTable::Tipo, QString());
        table.setText(1, col, text);
        check(table, "cell written");

        // Puts another text in between, so that setGrid has to work out kind and role anew and
        // cannot pass on what setText left.
        table.setText(1, col, u"x"_s);
        table.setGrid(1, col, CellColour::green, true, text);
        check(table, "cell formatted");

        // Twelve empty strings, not an empty list: every cell of the row is overwritten by the
        // load, including the "x" and any earlier type.
        QStringList loaded(DeviceTable::ColumnCount);
        loaded[DeviceTable::Line] = u"0B"_s;
        loaded[col] = text;
        // The empty list for row 0 reaches no cell, so the titles stay.
        table.setAllTexts(2, DeviceTable::ColumnCount, {QStringList(), loaded});
        check(table, "table loaded");

        table.clearTexts();
        QVERIFY(table.kind(1) == DeviceKind::None);
        QVERIFY(table.role(1, col) == CommandRole::None);
    }

    // The decoders write a kind or a role with its caption; the command cells are green and bold.
    void captionsShowKindsAndRoles()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}});
        // None is shown as an empty cell, so setting it must also remove the caption before it.
        const std::pair<DeviceKind, QString> kinds[] = {{DeviceKind::Light, u"LUCE"_s},
                                                        {DeviceKind::Dimmer, u"DIM"_s},
                                                        {DeviceKind::Shutter, u"TAP"_s},
                                                        {DeviceKind::ShutterPercent, u"TAP%"_s},
                                                        {DeviceKind::None, QString()}};
        for (const auto &[kind, caption] : kinds) {
            table.setKind(1, kind);
            QCOMPARE(table.text(1, DeviceTable::Tipo), caption);
            QVERIFY(table.kind(1) == kind);
        }
        // Other has no caption of its own: the text stays.
        table.setText(1, DeviceTable::Tipo, u"Tapparella"_s);
        // The row is Other already because of its text; setting that kind must not wipe the name
        // the operator sees.
        table.setKind(1, DeviceKind::Other);
        QCOMPARE(table.text(1, DeviceTable::Tipo), u"Tapparella"_s);

        // Captions are filled with blanks to four characters, "ON  " and "OFF " among them.
        // Reading them back ignores those blanks.
        const std::pair<CommandRole, QString> roles[] = {
            {CommandRole::On, u"ON  "_s},   {CommandRole::Off, u"OFF "_s},  {CommandRole::Up, u"UP  "_s},
            {CommandRole::Down, u"DOWN"_s}, {CommandRole::Stop, u"STOP"_s}, {CommandRole::More, u"MORE"_s},
            {CommandRole::Less, u"LESS"_s}};
        for (const auto &[role, caption] : roles) {
            // The same cell takes every role in turn: a role is not bound to one of the four
            // command columns.
            table.setCommand(1, DeviceTable::Cmd4, role);
            QCOMPARE(table.text(1, DeviceTable::Cmd4), caption);
            QVERIFY(table.role(1, DeviceTable::Cmd4) == role);
            QCOMPARE(table.background(1, DeviceTable::Cmd4), CellColour::green);
            QVERIFY(table.bold(1, DeviceTable::Cmd4));
        }
        // Only the command cells take a role, only cells inside the table a kind.
        table.setCommand(1, DeviceTable::Status, CommandRole::On);
        QCOMPARE(table.text(1, DeviceTable::Status), QString());
        QVERIFY(!table.background(1, DeviceTable::Status).isValid());
        // Row 2 is past the end. Nothing is added, and reading kind or role there gives None.
        table.setKind(2, DeviceKind::Light);
        QCOMPARE(table.rows(), 2);
        QVERIFY(table.kind(2) == DeviceKind::None);
        QVERIFY(table.role(2, DeviceTable::Cmd1) == CommandRole::None);
    }

    void typing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("firstKeyAfter");

        // Turns a text into the key codes that typeKey takes one at a time; backspace is code 8
        // and is written as a number in the rows.
        const auto keys = [](const QString &text) {
            QList<int> codes;
            for (QChar c : text)
                codes.append(c.unicode());
            return codes;
        };
        const int name = DeviceTable::DeviceName;
        const int maxP = DeviceTable::MaxP;
        QTest::newRow("first key replaces the name")
            << 1 << name << u"kitchen"_s << keys(u"abc"_s) << u"abc"_s << false;
        // Twenty-one letters are typed and the last one, 'u', is dropped.
        QTest::newRow("name stops at 20")
            << 1 << name << u""_s << keys(u"abcdefghijklmnopqrstu"_s) << u"abcdefghijklmnopqrst"_s << false;
        QTest::newRow("maxP stops at 6") << 1 << maxP << u"1"_s << keys(u"1234567"_s) << u"123456"_s << false;
        // The first key replaces the text only if it is a letter. A backspace keeps the text but
        // still uses up firstKey, so the next one deletes.
        QTest::newRow("backspace as first key keeps the text")
            << 1 << name << u"hall"_s << QList<int>{8} << u"hall"_s << false;
        QTest::newRow("then backspace removes the last character")
            << 1 << name << u"hall"_s << QList<int>{8, 8} << u"hal"_s << false;
        QTest::newRow("backspace on empty text")
            << 1 << maxP << u""_s << QList<int>{8, 8, 8} << u""_s << false;
        // Code 8 is the only one with a special meaning. Return, zero and tab are stored as
        // characters like any other code from 0 to 255.
        QTest::newRow("control and high codes are letters")
            << 1 << name << u""_s << QList<int>{13, 0, 255, 9} << u"\r"_s + QChar(0) + QChar(255) + u"\t"_s
            << false;
        // 'a' replaces the "x", 'f' fills the sixth place and 'g' is dropped. The backspace leaves
        // "abcde", 'h' fills up again and 'i' is dropped.
        QTest::newRow("a full cell takes keys again after a backspace")
            << 1 << maxP << u"x"_s << QList<int>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 8, 'h', 'i'}
            << u"abcdeh"_s << false;
        // The limit stops typing but cuts nothing. The first backspace only uses up firstKey, 'a'
        // is refused at eight characters, and the last backspace leaves seven.
        QTest::newRow("a text loaded too long only shrinks")
            << 1 << maxP << u"12345678"_s << QList<int>{8, 'a', 8} << u"1234567"_s << false;
        // Codes out of range are ignored before the flag is touched, so firstKey is still armed
        // afterwards.
        QTest::newRow("codes outside 0 to 255 do nothing")
            << 1 << name << u"hall"_s << QList<int>{256, -1} << u"hall"_s << true;
        // Entering this cell never arms firstKey, hence false here and for the title row.
        QTest::newRow("status column is not typed")
            << 1 << int(DeviceTable::Status) << u"ON  "_s << keys(u"ab"_s) << u"ON  "_s << false;
        QTest::newRow("title row is not typed")
            << 0 << name << u"Device name"_s << keys(u"ab"_s) << u"Device name"_s << false;
    }
    void typing()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, before);
        QFETCH(QList<int>, keys);
        QFETCH(QString, after);
        QFETCH(bool, firstKeyAfter);

        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}});
        table.setText(row, col, before);
        // Has to come before the keys: without it firstKey is not armed, and the first key would
        // be added to the old text.
        table.enterCell(row, col);
        for (int key : keys)
            table.typeKey(row, col, key);
        QCOMPARE(table.text(row, col), after);
        QCOMPARE(table.firstKey(), firstKeyAfter);
        // Only the current cell ever changes.
        QCOMPARE(table.text(1, DeviceTable::Adrs), u"01"_s);
    }

    // Entering a device's name or maxP cell arms firstKey; entering any other cell leaves it as it is.
    void enteringArmsFirstKey()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setText(1, DeviceTable::DeviceName, u"hall"_s);
        table.enterCell(1, DeviceTable::DeviceName);
        QVERIFY(table.firstKey());
        table.typeKey(1, DeviceTable::DeviceName, 'x');
        table.typeKey(1, DeviceTable::DeviceName, 'y');
        QCOMPARE(table.text(1, DeviceTable::DeviceName), u"xy"_s);
        table.enterCell(1, DeviceTable::Status); // entering another column neither arms nor disarms
        QVERIFY(!table.firstKey());
        // Arms the flag in row 2. The calls that follow try to use it up from cells that take no
        // typing, and it must survive them.
        table.enterCell(2, DeviceTable::MaxP);
        QVERIFY(table.firstKey());
        table.enterCell(1, DeviceTable::Status);
        QVERIFY(table.firstKey());                  // stays armed until a key uses it
        table.typeKey(1, DeviceTable::Status, 'z'); // not a typing cell: nothing changes, the flag stays
        QVERIFY(table.firstKey());
        table.typeKey(0, DeviceTable::DeviceName, 'z'); // title row: nothing changes, the flag stays
        QVERIFY(table.firstKey());
        QCOMPARE(table.text(0, DeviceTable::DeviceName), u"Device name"_s);
        table.typeKey(2, DeviceTable::DeviceName, 'a'); // the flag is the table's, whichever cell takes it
        QVERIFY(!table.firstKey());
        QCOMPARE(table.text(2, DeviceTable::DeviceName), u"a"_s);

        // The title row and cells outside the table do not arm it.
        for (const auto &[r, c] : {std::pair{0, int(DeviceTable::DeviceName)},
                                   std::pair{3, int(DeviceTable::MaxP)}, std::pair{1, 12}}) {
            // The flag was used up just above, so these calls would show at once if one of them
            // armed it. Row 3 and column 12 are the first ones outside the table.
            table.enterCell(r, c);
            QVERIFY(!table.firstKey());
        }
    }

    void resizingKeepsCells()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}, {u"0B"_s, u"05"_s}});
        // Gives the last row text, colour and bold, so that both growing and dropping the row can
        // be checked on more than its key.
        table.setGrid(3, DeviceTable::MaxP, CellColour::yellow, true, u"7"_s);

        table.setRows(5);
        QCOMPARE(rowText(table, 3), u"0B|05||||||||||7"_s);
        QCOMPARE(rowText(table, 4), u"|||||||||||"_s);

        // Drops rows 2 and 3. Their keys must leave the lookup too, or rowOf would point past the
        // end of the table.
        table.setRows(2);
        QCOMPARE(table.rows(), 2);
        QCOMPARE(table.text(3, DeviceTable::Line), QString());
        QCOMPARE(table.rowOf(u"0B"_s, u"05"_s), -1);
        table.setRows(4);
        QCOMPARE(rowText(table, 3), u"|||||||||||"_s);
        QVERIFY(!table.background(3, DeviceTable::MaxP).isValid()); // a dropped row comes back empty

        table.setText(1, DeviceTable::MaxP, u"9"_s);
        // Keeps columns 0 to 4, so the device name survives and maxP is lost. Widening the table
        // again brings back an empty cell, not the old "9".
        table.setCols(5);
        QCOMPARE(table.cols(), 5);
        QCOMPARE(table.text(1, DeviceTable::MaxP), QString());
        QCOMPARE(table.text(0, DeviceTable::DeviceName), u"Device name"_s);
        table.setCols(12);
        QCOMPARE(table.text(1, DeviceTable::MaxP), QString());
        QCOMPARE(table.findGridRow(u"0B"_s, u"01"_s), 1);

        // Without its key columns no row holds a key, as a scan would find.
        table.setCols(1);
        QCOMPARE(table.rowOf(u"0B"_s, u"01"_s), -1);
        // The table has rows 0 to 3, so the key goes to a new row 4. Only its line can be stored,
        // as there is no address column.
        QCOMPARE(table.findGridRow(u"0B"_s, u"01"_s), 4);
        QCOMPARE(table.text(4, DeviceTable::Line), u"0B"_s);
        table.setRows(0);
        QCOMPARE(table.text(0, DeviceTable::Line), QString());
    }

    // setText, unlike findGridRow, never adds a row or column to hold a text. The four cells lie
    // just past each edge of the single title row.
    void outsideCellsReadEmptyAndIgnoreWrites()
    {
        DeviceTable table;
        layOut(table);
        for (const auto &[r, c] :
             std::initializer_list<std::pair<int, int>>{{-1, 0}, {0, -1}, {1, 0}, {0, 12}}) {
            table.setText(r, c, u"x"_s);
            QCOMPARE(table.text(r, c), QString());
            QVERIFY(!table.background(r, c).isValid());
            QVERIFY(!table.bold(r, c));
        }
        QCOMPARE(table.rows(), 1);
        // A negative count is taken as zero, which removes the title row as well.
        table.setRows(-3);
        QCOMPARE(table.rows(), 0);
    }

    // Only the texts go: rows and colours stay, and the lookup must forget the old keys in both
    // forms.
    void clearTextsEmptiesEveryKey()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setGrid(2, DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
        table.clearTexts();
        QCOMPARE(rowText(table, 0), u"|||||||||||"_s);
        QCOMPARE(rowText(table, 2), u"|||||||||||"_s);
        QCOMPARE(table.background(2, DeviceTable::Status), CellColour::yellow);
        QCOMPARE(table.rowOf(u"0B"_s, u"03"_s), -1);
        QCOMPARE(table.rowOf(BusKey{0x0B, 0x03}), -1);
        // The blank is trimmed away, so this asks for two empty texts, and row 0 is the first row
        // that has them.
        QCOMPARE(table.findGridRow(u" "_s, u""_s), 0); // every row now holds the empty key
        QCOMPARE(table.findGridRow(u"0B"_s, u"03"_s), 3);
    }

    // A load replaces the size of the table and the texts it brings, and nothing else. The lookup
    // has to be rebuilt from the cells as they stand after the load.
    void setAllTextsLoadsAWholeTable()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}, {u"0B"_s, u"05"_s}});
        table.setGrid(1, DeviceTable::Status, CellColour::white, false, u"OFF "_s);

        // Two equal keys, a short last row, fewer rows and one more column than before.
        const QList<QStringList> texts = {
            {u"Line"_s, u"Adrs"_s, u"Sub"_s},
            {u"0C"_s, u"07"_s, u""_s, u"LUCE"_s},
            {u"0C"_s, u"07"_s, u"01"_s},
        };
        // Thirteen columns are asked for although no row brings more than four texts; the width
        // comes from the argument, not from the texts.
        table.setAllTexts(3, 13, texts);
        QCOMPARE(table.rows(), 3);
        QCOMPARE(table.cols(), 13);
        // rows() counts the title row and rowCount() does not, so the two differ by one: 3 and 2.
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.columnCount(), 13);
        QCOMPARE(table.text(1, DeviceTable::Tipo), u"LUCE"_s);
        // Cells the file does not reach keep their text and every colour stays.
        QCOMPARE(table.text(1, DeviceTable::Status), u"OFF "_s);
        QCOMPARE(table.background(1, DeviceTable::Status), CellColour::white);
        // The loaded title row has only three texts, so the title in the last column is one of
        // those kept.
        QCOMPARE(table.text(0, DeviceTable::MaxP), u"maxP"_s);
        QCOMPARE(table.findGridRow(u"0C"_s, u"07"_s), 1);
        QCOMPARE(table.findGridRow(BusKey{0x0C, 0x07}), 1);
        QCOMPARE(table.rowOf(u"0B"_s, u"01"_s), -1);
        QCOMPARE(table.rowOf(BusKey{0x0B, 0x01}), -1);
        QCOMPARE(table.findGridRow(u"Line"_s, u"Adrs"_s), 0);

        const int many = 30000;
        QList<QStringList> big(many);
        // Each row gets its own key: the line is the low byte of the row number and the address
        // the rest, in lower-case hex. Row 255 is "ff" and "0". Row 0 stays an empty list and
        // keeps its titles.
        for (int r = 1; r < many; ++r)
            big[r] = {QString::number(r % 256, 16), QString::number(r / 256, 16)};
        table.setAllTexts(many, 12, big);
        QCOMPARE(table.rows(), many);
        QCOMPARE(table.findGridRow(u"ff"_s, u"0"_s), 255);
        // 0x75 is 117, so the row is 1 + 117 * 256 = 29953, close to the end. The count is checked
        // afterwards because a missed key would have added a row.
        QCOMPARE(table.findGridRow(u"1"_s, u"75"_s), 1 + 0x75 * 256);
        QCOMPARE(table.rows(), many);
    }

    // The index must answer exactly what a scan from row 0 answers, whatever mix of writes came before:
    // single cells, growing, shrinking, columns, clearing and whole loads, with many equal keys.
    void indexAgreesWithAScan()
    {
        DeviceTable table;
        layOut(table);
        // The fixed seed makes a failing run repeatable with the same build. Several draws stand
        // in one argument list, whose order of evaluation C++ leaves open, so another compiler may
        // give another sequence.
        QRandomGenerator random(20240611);
        // Few values, so that equal keys and hits are common. " 0B" can stand in a cell but is
        // trimmed when searched for, and the two titles can hit row 0.
        const QStringList values = {u""_s,   u"0B"_s, u"0C"_s,   u" 0B"_s,
                                    u"12"_s, u"13"_s, u"Line"_s, u"Adrs"_s};
        const auto pick = [&] { return values.at(random.bounded(int(values.size()))); };
        for (int step = 0; step < 20000; ++step) {
            // Out of 100 steps about 45 write a cell, 30 look up a key, 10 set the rows, 5 the
            // columns, 3 clear, 3 load and 4 type.
            const int op = random.bounded(100);
            if (op < 45) {
                // The row may be one past the end, which must change nothing. The columns drawn
                // are the two of the key and the one after them.
                table.setText(random.bounded(table.rows() + 1), random.bounded(3), pick());
            } else if (op < 75) {
                const QString line = pick();
                const QString adrs = pick();
                // Taken before findGridRow, which may add the row itself. trimmed() also strips
                // tabs, which findGridRow does not, but no value here holds one.
                const int expected = scan(table, line.trimmed(), adrs.trimmed());
                const int rowsBefore = table.rows();
                // A key of hex digits is also looked for as the bus gives it.
                const auto busKey = BusKey::fromTexts(line.trimmed(), adrs.trimmed());
                // When the texts form a bus key, about half the lookups go through the other
                // overload, which must find the same row.
                const int found =
                    busKey && random.bounded(2) ? table.findGridRow(*busKey) : table.findGridRow(line, adrs);
                QCOMPARE(found, expected < 0 ? rowsBefore : expected);
                QCOMPARE(table.rows(), expected < 0 ? rowsBefore + 1 : rowsBefore);
            } else if (op < 85) {
                table.setRows(random.bounded(40));
            } else if (op < 90) {
                // From no column to three, so the key columns come and go. A missing cell reads as
                // empty, so the lookup must then treat that part of the key as empty, just as the
                // scan does.
                table.setCols(random.bounded(4));
            } else if (op < 93) {
                table.clearTexts();
            } else if (op < 96) {
                QList<QStringList> texts;
                for (int r = random.bounded(20); r > 0; --r)
                    texts.append({pick(), pick(), pick()});
                // Up to 19 rows of texts for a table of 0 to 24 rows: there may be too many, too
                // few or none, and rows beyond them keep their old texts.
                table.setAllTexts(random.bounded(25), random.bounded(1, 4), texts);
            } else {
                // None of these three columns takes typing, so the key must leave the cells and
                // the lookup as they were.
                table.typeKey(random.bounded(table.rows() + 1), random.bounded(3), 'a');
            }
            // Runs after every step, whatever it did: each row's own key must lead to the first
            // row that holds it, which is an earlier row when keys are equal.
            for (int r = 0; r < table.rows(); ++r) {
                const QString line = table.text(r, DeviceTable::Line);
                const QString adrs = table.text(r, DeviceTable::Adrs);
                QCOMPARE(table.rowOf(line, adrs), scan(table, line, adrs));
            }
            // Asks for keys that may be in no row as well, so an entry left behind by a removed or
            // changed row is found out.
            for (const QString &line : values)
                QCOMPARE(table.rowOf(line, u"12"_s), scan(table, line, u"12"_s));
        }
    }

    // A column that does not exist reads as left-aligned, and setting it has no effect. Widening
    // the table keeps the alignments set before and starts the new columns at the left.
    void columnAlignmentFollowsTheColumns()
    {
        DeviceTable table;
        layOut(table);
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignLeft));
        table.setColumnAlignment(DeviceTable::Line, Qt::AlignRight);
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignRight));
        table.setColumnAlignment(40, Qt::AlignRight);
        QCOMPARE(table.columnAlignment(40), Qt::Alignment(Qt::AlignLeft));
        table.setCols(14);
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(table.columnAlignment(13), Qt::Alignment(Qt::AlignLeft));
    }
};

QTEST_GUILESS_MAIN(TestDeviceTable)
#include "tst_devicetable.moc"
