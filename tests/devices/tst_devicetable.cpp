/*
 * Checks the device table: its lookup of rows by line and address, its current cell, typing into
 * cells and resizing. Row 0 holds the titles and device rows follow, and a lookup that finds no
 * row appends one and makes it current. Lookups are answered from an index, which has to stay in
 * step with each way of changing texts or size; a long random run compares it with a plain scan.
 * The firstKey flag links movement and typing: entering a name or maxP cell of a device row arms
 * it, and the next key uses it up.
 */
#include "devicetable.h"
#include "tablefixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using KeyList = QList<QStringList>;

// Qt Test runs the private slots as tests and takes a slot ending in _data as the source of rows
// for the test of that name. The two static helpers stand outside that section, so they are not
// run as tests.
class TestDeviceTable : public QObject
{
    Q_OBJECT

    // A laid-out table holding one device row per (line, address) pair, in order.
    static void addDevices(DeviceTable &table, const KeyList &keys)
    {
        // Writes the cells directly instead of calling findGridRow, which would return the
        // existing row for a key seen before. That is how a test gets two rows with equal keys.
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
        // Reads through text(), which gives an empty string for a cell outside the table. With the
        // address column missing, a row therefore still matches an empty address.
        for (int r = 0; r < table.rows(); ++r) {
            if (table.text(r, DeviceTable::Line) == line && table.text(r, DeviceTable::Adrs) == adrs)
                return r;
        }
        return -1;
    }

private slots:
    void findGridRow_data()
    {
        QTest::addColumn<KeyList>("devices");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("addedRow"); // the texts of the row added, or empty when none is

        const KeyList two = {{u"0A"_s, u"01"_s}, {u"0B"_s, u"12"_s}};
        // Ten bars: together with the one between line and address they separate 12 cells, the ten
        // after the address being empty.
        const QString rest = u"||||||||||"_s;
        // The title row already takes row 0, so the first device row is row 1.
        QTest::newRow("first key adds the first device row")
            << KeyList() << u"0B"_s << u"12"_s << 1 << u"0B|12"_s + rest;
        QTest::newRow("exact match") << two << u"0B"_s << u"12"_s << 2 << QString();
        QTest::newRow("blanks around are trimmed") << two << u"  0B"_s << u"12 "_s << 2 << QString();
        QTest::newRow("case differs: a new row") << two << u"0b"_s << u"12"_s << 3 << u"0b|12"_s + rest;
        QTest::newRow("inner blank differs: a new row")
            << two << u"0 B"_s << u" 12"_s << 3 << u"0 B|12"_s + rest;
        // Trimming covers blanks alone; the tab stays part of the key and of the text in the new
        // row.
        QTest::newRow("a tab is not trimmed") << two << u"\t0B"_s << u"12"_s << 3 << u"\t0B|12"_s + rest;
        QTest::newRow("line and address are not interchangeable")
            << two << u"12"_s << u"0B"_s << 3 << u"12|0B"_s + rest;
        QTest::newRow("the title row is searched too") << two << u"Line"_s << u"Adrs"_s << 0 << QString();
        QTest::newRow("the first of two equal keys")
            << KeyList{{u"0A"_s, u"01"_s}, {u"0B"_s, u"12"_s}, {u"0B"_s, u"12"_s}} << u"0B"_s << u"12"_s << 2
            << QString();
        // Trimming applies to the key asked for and not to the cells. The stored "0B " with its
        // blank therefore differs from "0B", and row 2 is added.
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
        // Marks a cell outside the key columns, so that a lookup which rewrites the found row
        // shows up. Without devices the last row is the title row, whose name is then replaced;
        // this is harmless because the texts are recorded afterwards.
        table.setText(table.rows() - 1, DeviceTable::DeviceName, u"kept"_s);
        QStringList before;
        for (int r = 0; r < table.rows(); ++r)
            before.append(rowText(table, r));

        // Taken from the recorded texts, since the lookup on the next line may add a row.
        const int rowsAfter = before.size() + (addedRow.isEmpty() ? 0 : 1);
        QCOMPARE(table.findGridRow(line, adrs), expected);
        QCOMPARE(table.rows(), rowsAfter);
        QCOMPARE(table.row(), expected);
        if (!addedRow.isEmpty()) {
            QCOMPARE(rowText(table, expected), addedRow);
            // A new row starts without colour and without bold.
            QVERIFY(!table.background(expected, DeviceTable::Line).isValid());
            QVERIFY(!table.bold(expected, DeviceTable::Line));
        }
        // The same key again finds the same row, and no other row changed.
        QCOMPARE(table.findGridRow(line, adrs), expected);
        QCOMPARE(table.rows(), rowsAfter);
        for (int r = 0; r < before.size(); ++r)
            QCOMPARE(rowText(table, r), before.at(r));
    }

    // Without a title row the lookup has no special case for row 0: the first key lands there and
    // is found there again. The columns must be set first, or the new row would have no cells to
    // hold the key.
    void findGridRowOnAnEmptyGridMakesRowZero()
    {
        DeviceTable table;
        table.setCols(DeviceTable::ColumnCount);
        QCOMPARE(table.findGridRow(u"0B"_s, u"12"_s), 0);
        QCOMPARE(table.rows(), 1);
        QCOMPARE(table.text(0, DeviceTable::Adrs), u"12"_s);
        QCOMPARE(table.findGridRow(u"0B"_s, u"12"_s), 0);
    }

    void findGridRowBytes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("adrs");
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<QString>("adrsText");
        // Bytes become two-digit upper-case hex, with a blank between bytes when there are
        // several, so FE and 0B 0C are the texts to look for afterwards.
        QTest::newRow("one byte each") << hex("0B") << hex("12") << u"0B"_s << u"12"_s;
        QTest::newRow("upper-case digits") << hex("fe") << hex("ab") << u"FE"_s << u"AB"_s;
        QTest::newRow("zero bytes") << hex("00") << hex("00") << u"00"_s << u"00"_s;
        QTest::newRow("longer strings keep their inner blanks")
            << hex("0B0C") << hex("12") << u"0B 0C"_s << u"12"_s;
    }
    void findGridRowBytes()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, adrs);
        QFETCH(QString, lineText);
        QFETCH(QString, adrsText);

        DeviceTable table;
        layOut(table);
        const int row = table.findGridRowBytes(line, adrs);
        QCOMPARE(row, 1);
        QCOMPARE(table.text(row, DeviceTable::Line), lineText);
        QCOMPARE(table.text(row, DeviceTable::Adrs), adrsText);
        QCOMPARE(table.findGridRow(lineText, adrsText), row);
        // The casts matter for values from 80 up: at() returns a char, which may be signed, and FE
        // would then be -2 instead of 254.
        if (line.size() == 1 && adrs.size() == 1)
            QCOMPARE(table.findGridRowBytes(quint8(line.at(0)), quint8(adrs.at(0))), row);
        // One title row and one device row: the byte forms and the text form must have met in the
        // same row, with nothing added by the later calls.
        QCOMPARE(table.rows(), 2);
    }

    // The scan passes through rows, so finding a device row re-enters it: in the name or maxP column that
    // arms firstKey even when the row was current already. Finding the title row never does.
    void findGridRowEntersTheRowFound_data()
    {
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("adrs");
        QTest::addColumn<bool>("firstKey");
        QTest::addColumn<int>("moves");
        QTest::newRow("name column, another row")
            << 2 << int(DeviceTable::DeviceName) << u"01"_s << true << 1;
        // The current cell does not change, so no signal is sent, yet firstKey is armed again. The
        // signal count alone would not show that the row was entered.
        QTest::newRow("name column, the same row")
            << 1 << int(DeviceTable::DeviceName) << u"01"_s << true << 0;
        // Rows 1 and 2 hold the addresses 01 and 03, so 99 is appended as row 3 and entered like a
        // row that was found.
        QTest::newRow("maxP column, a new row") << 1 << int(DeviceTable::MaxP) << u"99"_s << true << 1;
        QTest::newRow("status column") << 2 << int(DeviceTable::Status) << u"01"_s << false << 1;
        QTest::newRow("title row found") << 1 << int(DeviceTable::DeviceName) << u"Adrs"_s << false << 1;
    }
    void findGridRowEntersTheRowFound()
    {
        QFETCH(int, startRow);
        QFETCH(int, col);
        QFETCH(QString, adrs);
        QFETCH(bool, firstKey);
        QFETCH(int, moves);

        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setCurrentCell(startRow, col);
        table.typeKey('x'); // a key clears firstKey where it is armed
        QVERIFY(!table.firstKey());
        // Created after the setup moves, so the count covers findGridRow alone.
        QSignalSpy moved(&table, &DeviceTable::currentCellChanged);
        // The title row is found by its own texts, so its line key has to be the title as well.
        const QString line = adrs == u"Adrs"_s ? u"Line"_s : u"0B"_s;
        const int row = table.findGridRow(line, adrs);
        QCOMPARE(table.row(), row);
        QCOMPARE(table.col(), col);
        QCOMPARE(table.firstKey(), firstKey);
        QCOMPARE(moved.count(), moves);
        if (moves)
            QCOMPARE(moved.last(), (QVariantList{row, col}));
    }

    void setGridFormatsACellOfTheCurrentRow()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setCurrentCell(2, DeviceTable::Line);
        QSignalSpy moved(&table, &DeviceTable::currentCellChanged);
        // setGrid takes its row from the current cell and moves the column, which makes one
        // signal. A caller must select the row first, or the text and colour land in another
        // device's row.
        table.setGrid(DeviceTable::Cmd1, CellColour::green, true, u"ON  "_s);
        QCOMPARE(table.row(), 2);
        QCOMPARE(table.col(), int(DeviceTable::Cmd1));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(table.text(2, DeviceTable::Cmd1), u"ON  "_s);
        QCOMPARE(table.background(2, DeviceTable::Cmd1), CellColour::green);
        QVERIFY(table.bold(2, DeviceTable::Cmd1));
        QCOMPARE(table.text(1, DeviceTable::Cmd1), QString());
        QVERIFY(!table.background(1, DeviceTable::Cmd1).isValid());

        // Formatting is replaced as a whole, an invalid colour meaning the default again.
        table.setGrid(DeviceTable::Cmd1, QColor(), false, u"x"_s);
        QVERIFY(!table.background(2, DeviceTable::Cmd1).isValid());
        QVERIFY(!table.bold(2, DeviceTable::Cmd1));
        // The column was current already, so the second write sends no further signal.
        QCOMPARE(moved.count(), 1);

        // Writing the name column through setGrid enters it like any other move.
        table.setGrid(DeviceTable::DeviceName, CellColour::white, false, u"hall"_s);
        // Armed again, so the next key typed would replace "hall" instead of adding to it.
        QVERIFY(table.firstKey());
        // A column outside the table is ignored and the current column stays where it was.
        table.setGrid(99, CellColour::white, false, u"nowhere"_s);
        QCOMPARE(table.col(), int(DeviceTable::DeviceName));
    }

    void typing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("firstKeyAfter");

        // Turns a text into the key codes that typeKey expects, one for each UTF-16 unit.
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
        // Twenty-one letters are typed and the last one, u, is dropped.
        QTest::newRow("name stops at 20")
            << 1 << name << u""_s << keys(u"abcdefghijklmnopqrstu"_s) << u"abcdefghijklmnopqrst"_s << false;
        // The first digit replaces the old "1" and the next five fill the cell, so the 7 finds it
        // full.
        QTest::newRow("maxP stops at 6") << 1 << maxP << u"1"_s << keys(u"1234567"_s) << u"123456"_s << false;
        // A backspace uses up firstKey without deleting anything; in the next case the second one
        // removes a character.
        QTest::newRow("backspace as first key keeps the text")
            << 1 << name << u"hall"_s << QList<int>{8} << u"hall"_s << false;
        QTest::newRow("then backspace removes the last character")
            << 1 << name << u"hall"_s << QList<int>{8, 8} << u"hal"_s << false;
        QTest::newRow("backspace on empty text")
            << 1 << maxP << u""_s << QList<int>{8, 8, 8} << u""_s << false;
        QTest::newRow("control and high codes are letters")
            << 1 << name << u""_s << QList<int>{13, 0, 255, 9} << u"\r"_s + QChar(0) + QChar(255) + u"\t"_s
            << false;
        // The a replaces x, the keys up to f fill the cell and g is refused. The backspace leaves
        // "abcde", h makes it "abcdeh", and i is refused again.
        QTest::newRow("a full cell takes keys again after a backspace")
            << 1 << maxP << u"x"_s << QList<int>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 8, 'h', 'i'}
            << u"abcdeh"_s << false;
        // The limit stops additions but does not cut a text that is already longer: the first
        // backspace only clears the flag, the a is refused at eight characters, and the second
        // backspace leaves seven.
        QTest::newRow("a text loaded too long only shrinks")
            << 1 << maxP << u"12345678"_s << QList<int>{8, 'a', 8} << u"1234567"_s << false;
        // Such codes are dropped before firstKey is looked at, so the flag remains armed for the
        // next real key.
        QTest::newRow("codes outside 0 to 255 do nothing")
            << 1 << name << u"hall"_s << QList<int>{256, -1} << u"hall"_s << true;
        QTest::newRow("status column is not typed")
            << 1 << int(DeviceTable::Status) << u"ON  "_s << keys(u"ab"_s) << u"ON  "_s << false;
        // The column is the name column, but entering it in the title row does not arm firstKey.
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
        table.setCurrentCell(row, col);
        for (int key : keys)
            table.typeKey(key);
        QCOMPARE(table.text(row, col), after);
        QCOMPARE(table.firstKey(), firstKeyAfter);
        // Only the current cell ever changes.
        QCOMPARE(table.text(1, DeviceTable::Adrs), u"01"_s);
    }

    void enteringArmsFirstKeyOnlyForANewCell()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setText(1, DeviceTable::DeviceName, u"hall"_s);
        table.setCurrentCell(1, DeviceTable::DeviceName);
        QVERIFY(table.firstKey());
        table.typeKey('x');
        // The x has replaced "hall" and cleared the flag. Had this call armed it again, the y
        // would replace the x and the cell would read "y" instead of "xy".
        table.setRow(1); // already current: not entered again
        table.typeKey('y');
        QCOMPARE(table.text(1, DeviceTable::DeviceName), u"xy"_s);
        table.setCol(DeviceTable::Status); // leaving does not disarm, entering another column does not arm
        QVERIFY(!table.firstKey());
        table.setCol(DeviceTable::DeviceName);
        QVERIFY(table.firstKey());
        table.setCol(DeviceTable::Status);
        QVERIFY(table.firstKey()); // stays armed until a key uses it
        // The flag armed in row 1 is carried along through these moves, since neither the title
        // row nor another column clears it.
        table.setRow(0);
        table.setCol(DeviceTable::DeviceName);
        table.typeKey('z'); // title row: nothing changes, the flag stays
        QVERIFY(table.firstKey());
        QCOMPARE(table.text(0, DeviceTable::DeviceName), u"Device name"_s);
        table.setRow(5); // outside the table: ignored
        QCOMPARE(table.row(), 0);
    }

    void resizingKeepsCellsAndTheCurrentCellInside()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}, {u"0B"_s, u"05"_s}});
        table.setCurrentCell(3, DeviceTable::MaxP);
        table.setGrid(DeviceTable::MaxP, CellColour::yellow, true, u"7"_s);

        // Growing leaves the existing rows alone, the 7 in the twelfth column included, and
        // appends an empty one.
        table.setRows(5);
        QCOMPARE(rowText(table, 3), u"0B|05||||||||||7"_s);
        QCOMPARE(rowText(table, 4), u"|||||||||||"_s);

        table.setRows(2);
        QCOMPARE(table.rows(), 2);
        // The current row was 3 and is pulled back to the last row that is left.
        QCOMPARE(table.row(), 1);
        QCOMPARE(table.text(3, DeviceTable::Line), QString());
        // The index has to forget the keys of dropped rows; otherwise it would return a row number
        // past the end.
        QCOMPARE(table.rowOf(u"0B"_s, u"05"_s), -1);
        table.setRows(4);
        QCOMPARE(rowText(table, 3), u"|||||||||||"_s);
        QVERIFY(!table.background(3, DeviceTable::MaxP).isValid()); // a dropped row comes back empty

        table.setText(1, DeviceTable::MaxP, u"9"_s);
        table.setCols(5);
        // The current column moves from maxP to 4, the last of five columns.
        QCOMPARE(table.col(), 4);
        QCOMPARE(table.text(1, DeviceTable::MaxP), QString());
        QCOMPARE(table.text(0, DeviceTable::DeviceName), u"Device name"_s);
        // Widening brings the column back empty: the 9 was lost with it and is not restored.
        table.setCols(12);
        QCOMPARE(table.text(1, DeviceTable::MaxP), QString());
        QCOMPARE(table.findGridRow(u"0B"_s, u"01"_s), 1);

        // Without its key columns no row holds a key, as a scan would find.
        table.setCols(1);
        QCOMPARE(table.rowOf(u"0B"_s, u"01"_s), -1);
        // Four rows exist and none of them can match, so the key is appended as row 4. Only its
        // line text has a column to go into.
        QCOMPARE(table.findGridRow(u"0B"_s, u"01"_s), 4);
        QCOMPARE(table.text(4, DeviceTable::Line), u"0B"_s);
        table.setRows(0);
        // With no rows left the current row still reads 0, so code that uses row() must allow for
        // a cell that does not exist.
        QCOMPARE(table.row(), 0);
        QCOMPARE(table.text(0, DeviceTable::Line), QString());
    }

    void outsideCellsReadEmptyAndIgnoreWrites()
    {
        DeviceTable table;
        layOut(table);
        // After layOut there is one row of 12 columns, so the last two pairs lie just past the end
        // in each direction and the first two just before the start.
        for (const auto &[r, c] :
             std::initializer_list<std::pair<int, int>>{{-1, 0}, {0, -1}, {1, 0}, {0, 12}}) {
            table.setText(r, c, u"x"_s);
            QCOMPARE(table.text(r, c), QString());
            QVERIFY(!table.background(r, c).isValid());
            QVERIFY(!table.bold(r, c));
        }
        QCOMPARE(table.rows(), 1);
        // A negative count is treated as zero.
        table.setRows(-3);
        QCOMPARE(table.rows(), 0);
    }

    void clearTextsEmptiesEveryKey()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}});
        table.setCurrentCell(2, DeviceTable::Status);
        table.setGrid(DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
        table.clearTexts();
        QCOMPARE(rowText(table, 0), u"|||||||||||"_s);
        QCOMPARE(rowText(table, 2), u"|||||||||||"_s);
        QCOMPARE(table.background(2, DeviceTable::Status), CellColour::yellow);
        QCOMPARE(table.rowOf(u"0B"_s, u"03"_s), -1);
        // The blank is trimmed to an empty key, which all three rows now hold, and the first of
        // them wins.
        QCOMPARE(table.findGridRow(u" "_s, u""_s), 0); // every row now holds the empty key
        // This key stood in row 2 before the clearing. It is no longer found, so it goes into a
        // new row after the three existing ones.
        QCOMPARE(table.findGridRow(u"0B"_s, u"03"_s), 3);
    }

    void setAllTextsLoadsAWholeTable()
    {
        DeviceTable table;
        layOut(table);
        addDevices(table, {{u"0B"_s, u"01"_s}, {u"0B"_s, u"03"_s}, {u"0B"_s, u"05"_s}});
        table.setCurrentCell(1, DeviceTable::Status);
        table.setGrid(DeviceTable::Status, CellColour::white, false, u"OFF "_s);
        table.setCurrentCell(3, DeviceTable::Line);

        // Two equal keys, a short last row, fewer rows and one more column than before.
        const QList<QStringList> texts = {
            {u"Line"_s, u"Adrs"_s, u"Sub"_s},
            {u"0C"_s, u"07"_s, u""_s, u"LUCE"_s},
            {u"0C"_s, u"07"_s, u"01"_s},
        };
        // The sizes come from the caller and not from the list: the third list holds three texts
        // although the table gets 13 columns.
        table.setAllTexts(3, 13, texts);
        QCOMPARE(table.rows(), 3);
        QCOMPARE(table.cols(), 13);
        // rowCount() leaves out the title row, whereas rows() counts it.
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(table.columnCount(), 13);
        QCOMPARE(table.text(1, DeviceTable::Tipo), u"LUCE"_s);
        // Cells the file does not reach keep their text and every colour stays.
        QCOMPARE(table.text(1, DeviceTable::Status), u"OFF "_s);
        QCOMPARE(table.background(1, DeviceTable::Status), CellColour::white);
        QCOMPARE(table.text(0, DeviceTable::MaxP), u"maxP"_s);
        // The current row was 3, which no longer exists after the load.
        QCOMPARE(table.row(), 2);
        QCOMPARE(table.findGridRow(u"0C"_s, u"07"_s), 1);
        // The old keys were overwritten by the load, so the index must not answer for them.
        QCOMPARE(table.rowOf(u"0B"_s, u"01"_s), -1);
        QCOMPARE(table.findGridRow(u"Line"_s, u"Adrs"_s), 0);

        const int many = 30000;
        // Entry 0 stays an empty list, so the title row keeps its texts. Row r gets r % 256 as its
        // line and r / 256 as its address, both in hex, and no two of these rows share a key.
        QList<QStringList> big(many);
        for (int r = 1; r < many; ++r)
            big[r] = {QString::number(r % 256, 16), QString::number(r / 256, 16)};
        table.setAllTexts(many, 12, big);
        QCOMPARE(table.rows(), many);
        QCOMPARE(table.findGridRow(u"ff"_s, u"0"_s), 255);
        // Hex 75 is 117, so the row is 1 + 117 * 256 = 29953, close to the end of the 30000.
        QCOMPARE(table.findGridRow(u"1"_s, u"75"_s), 1 + 0x75 * 256);
        // The unchanged count shows that both keys were found and not appended.
        QCOMPARE(table.rows(), many);
    }

    // The index must answer exactly what a scan from row 0 answers, whatever mix of writes came before:
    // single cells, growing, shrinking, columns, clearing and whole loads, with many equal keys.
    void indexAgreesWithAScan()
    {
        DeviceTable table;
        layOut(table);
        // The fixed seed lets a failing step be reached again by running the test again.
        QRandomGenerator random(20240611);
        // Few values give many equal keys. The empty text matches cleared and missing cells, " 0B"
        // is a cell text that a trimmed key cannot match, and the two titles can match row 0.
        const QStringList values = {u""_s,   u"0B"_s, u"0C"_s,   u" 0B"_s,
                                    u"12"_s, u"13"_s, u"Line"_s, u"Adrs"_s};
        const auto pick = [&] { return values.at(random.bounded(int(values.size()))); };
        for (int step = 0; step < 20000; ++step) {
            const int op = random.bounded(100);
            if (op < 45) {
                // The row may be one past the end and the column may be missing after setCols, so
                // writes that must be ignored are part of the mix.
                table.setText(random.bounded(table.rows() + 1), random.bounded(3), pick());
            } else if (op < 75) {
                // Drawn in separate statements, since the order in which function arguments are
                // evaluated is not fixed.
                const QString line = pick();
                const QString adrs = pick();
                // The scan runs before findGridRow, which may add the row. QString::trimmed()
                // would also strip tabs, which findGridRow keeps, but the values contain no tabs,
                // so both trim alike here.
                const int expected = scan(table, line.trimmed(), adrs.trimmed());
                const int rowsBefore = table.rows();
                const int found = table.findGridRow(line, adrs);
                // Without a match the new row takes the old row count as its number.
                QCOMPARE(found, expected < 0 ? rowsBefore : expected);
                QCOMPARE(table.rows(), expected < 0 ? rowsBefore + 1 : rowsBefore);
                QCOMPARE(table.row(), found);
            } else if (op < 85) {
                table.setRows(random.bounded(40));
            } else if (op < 90) {
                // From no column to three, so the key columns themselves vanish and come back
                // during the run.
                table.setCols(random.bounded(4));
            } else if (op < 93) {
                table.clearTexts();
            } else if (op < 96) {
                QList<QStringList> texts;
                for (int r = random.bounded(20); r > 0; --r)
                    texts.append({pick(), pick(), pick()});
                // The row count is drawn apart from the number of texts, so some loads leave rows
                // without a text and others bring more texts than rows.
                table.setAllTexts(random.bounded(25), random.bounded(1, 4), texts);
            } else {
                table.typeKey('a');
            }
            // After each step the key of each row is looked up exactly as stored, untrimmed. With
            // equal keys the answer must be the first such row, not the row the key was read from.
            for (int r = 0; r < table.rows(); ++r) {
                const QString line = table.text(r, DeviceTable::Line);
                const QString adrs = table.text(r, DeviceTable::Adrs);
                QCOMPARE(table.rowOf(line, adrs), scan(table, line, adrs));
            }
            // The loop above asks for keys that exist; this one also asks for some that may not,
            // where both sides must give -1.
            for (const QString &line : values)
                QCOMPARE(table.rowOf(line, u"12"_s), scan(table, line, u"12"_s));
        }
    }

    void columnAlignmentFollowsTheColumns()
    {
        DeviceTable table;
        layOut(table);
        // Both sides are given the type Qt::Alignment because QCOMPARE expects equal types and a
        // single flag is a plain enum value.
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignLeft));
        table.setColumnAlignment(DeviceTable::Line, Qt::AlignRight);
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignRight));
        // Setting a column outside the table is ignored, and reading one gives the default, left.
        table.setColumnAlignment(40, Qt::AlignRight);
        QCOMPARE(table.columnAlignment(40), Qt::Alignment(Qt::AlignLeft));
        // Widening keeps the alignment already set and gives the new columns the default.
        table.setCols(14);
        QCOMPARE(table.columnAlignment(DeviceTable::Line), Qt::Alignment(Qt::AlignRight));
        QCOMPARE(table.columnAlignment(13), Qt::Alignment(Qt::AlignLeft));
    }
};

QTEST_GUILESS_MAIN(TestDeviceTable)
#include "tst_devicetable.moc"
