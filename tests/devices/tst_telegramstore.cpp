/*
 * Tests the store that keeps telegrams by table row and slot, first alone and then attached to a
 * DeviceTable. The first tests write and read slots directly, including far rows and indices out
 * of range. The followsTheTable cases each carry a function that changes the table: the test
 * attaches the store with follow(), learns one telegram per device row, runs the change and
 * compares what is left. The last test lets the store be destroyed while its table goes on being
 * changed.
 */
#include "devicetable.h"
#include "tablefixture.h"
#include "telegramstore.h"

#include <QTest>

#include <functional>

using TableChange = std::function<void(DeviceTable &)>;
// QTest::addColumn and QFETCH handle column values through Qt's meta-type system, so the function
// type is declared to it before it serves as a column.
Q_DECLARE_METATYPE(TableChange)

class TestTelegramStore : public QObject
{
    Q_OBJECT

private slots:
    void slotsStartEmptyAndKeepWhatIsSet()
    {
        TelegramStore store;
        const QByteArray on = QByteArray::fromHex("A83100120023A3");
        QVERIFY(store.isEmpty(1, TelegramStore::SwitchOn));
        store.setSlot(1, TelegramStore::SwitchOn, on);
        QCOMPARE(store.slot(1, TelegramStore::SwitchOn), on);
        // The write touched one slot of one row. The other slot of row 1, row 0 below it and row 2
        // past the end must all still read as empty.
        QVERIFY(store.isEmpty(1, TelegramStore::SwitchOff));
        QVERIFY(store.isEmpty(0, TelegramStore::SwitchOn));
        QVERIFY(store.isEmpty(2, TelegramStore::SwitchOn));
        store.setSlot(1, TelegramStore::SwitchOn, QByteArray("x"));
        QCOMPARE(store.slot(1, TelegramStore::SwitchOn), QByteArray("x"));
        // Written by name and read back by number, which pins the enumerator to 7, the highest
        // slot the store accepts.
        store.setSlot(1, TelegramStore::Unused, on);
        QCOMPARE(store.slot(1, 7), on);
    }

    void rowsAboveTheOldLimitLearnToo()
    {
        TelegramStore store;
        store.setSlot(32768, TelegramStore::DimDown, QByteArray("\x01\x02", 2));
        QCOMPARE(store.slot(32768, TelegramStore::DimDown), QByteArray("\x01\x02", 2));
        // The count is the highest row written plus one, as rows are numbered from 0: 32768 + 1 =
        // 32769.
        QCOMPARE(store.rowCount(), 32769);
        // Row 129 lies inside the store but was not written; row 32769 is the first one past its
        // end. Both read as empty.
        QVERIFY(store.isEmpty(129, TelegramStore::DimDown));
        QVERIFY(store.isEmpty(32769, TelegramStore::DimDown));
    }

    void outsideSlotsAreEmptyAndIgnoreWrites()
    {
        TelegramStore store;
        // Slots run from 0 to 7, so 8 is the first one refused. A refused write must not grow the
        // store either, even where the row itself is valid.
        store.setSlot(-1, 0, "a");
        store.setSlot(0, -1, "a");
        store.setSlot(0, 8, "a");
        QCOMPARE(store.rowCount(), 0);
        // Makes row 0 exist, so the bad slot numbers below are tried on a real row and not on an
        // empty store.
        store.setSlot(0, 0, "a");
        QVERIFY(store.slot(0, 8).isEmpty());
        QVERIFY(store.slot(0, -1).isEmpty());
        QVERIFY(store.slot(-1, 0).isEmpty());
        QCOMPARE(store.slot(0, 0), QByteArray("a"));
    }

    // A store that follows the table forgets a row's telegrams once the row holds another device, and
    // only then. Rows 1 to 3 hold 0B/13, 0B/14 and 0B/15, each with a telegram learned.
    void followsTheTable_data()
    {
        QTest::addColumn<TableChange>("change");
        QTest::addColumn<QList<bool>>("kept"); // rows 1 to 3

        // The parameter types turn each lambda into a TableChange and each braced list into a
        // QList<bool>, which streaming them straight into newRow() would not do.
        const auto row = [](const char *name, TableChange change, QList<bool> kept) {
            QTest::newRow(name) << change << kept;
        };
        row("name, type and status written",
            [](DeviceTable &t) {
                t.setText(2, DeviceTable::DeviceName, QStringLiteral("hall"));
                t.setText(2, DeviceTable::Tipo, QStringLiteral("DIM"));
                t.setGrid(2, DeviceTable::Status, CellColour::yellow, false, QStringLiteral("ON  "));
            },
            {true, true, true});
        // Row 2 already holds 14, so the device is still the same one and its telegram stays.
        row("the same key written again", [](DeviceTable &t) { t.setText(2, DeviceTable::Adrs, "14"); },
            {true, true, true});
        row("address changed", [](DeviceTable &t) { t.setText(2, DeviceTable::Adrs, "21"); },
            {true, false, true});
        row("line changed", [](DeviceTable &t) { t.setText(1, DeviceTable::Line, "0C"); },
            {false, true, true});
        row("rows found or added",
            [](DeviceTable &t) {
                // The first call finds row 2 and the second adds a row below the three checked;
                // neither changes the key of an existing row.
                t.findGridRow(QStringLiteral("0B"), QStringLiteral("14"));
                t.findGridRow(QStringLiteral("0C"), QStringLiteral("01"));
            },
            {true, true, true});
        // The title row counts too: setRows(3) keeps rows 0 to 2 and drops row 3.
        row("last row dropped", [](DeviceTable &t) { t.setRows(3); }, {true, true, false});
        // A row added where a dropped one was starts with nothing learned.
        row("dropped, then another device added",
            [](DeviceTable &t) {
                // Leaves the title row and row 1. The new device then lands in row 2, where the
                // telegram of 0B/14 must not come back.
                t.setRows(2);
                t.findGridRow(QStringLiteral("0C"), QStringLiteral("21"));
            },
            {true, false, false});
        row("table replaced",
            [](DeviceTable &t) {
                // Rows 2 and 3 get the keys they had before, yet they are forgotten along with row
                // 1.
                t.setAllTexts(4, DeviceTable::ColumnCount,
                              {{"Line", "Adrs"}, {"0C", "21"}, {"0B", "14"}, {"0B", "15"}});
            },
            {false, false, false});
        row("table replaced by the same devices",
            [](DeviceTable &t) {
                // Replacing the whole table forgets everything, even when every key comes back in
                // its old row.
                t.setAllTexts(4, DeviceTable::ColumnCount,
                              {{"Line", "Adrs"}, {"0B", "13"}, {"0B", "14"}, {"0B", "15"}});
            },
            {false, false, false});
        row("texts cleared", [](DeviceTable &t) { t.clearTexts(); }, {false, false, false});
        // A single column keeps Line but loses Adrs, so no row has a full key any more.
        row("key columns dropped", [](DeviceTable &t) { t.setCols(1); }, {false, false, false});
        row("columns dropped after the keys", [](DeviceTable &t) { t.setCols(4); }, {true, true, true});
    }
    void followsTheTable()
    {
        QFETCH(TableChange, change);
        QFETCH(QList<bool>, kept);
        DeviceTable table;
        layOut(table);
        TelegramStore store;
        store.follow(table);
        for (int r = 1; r <= 3; ++r) {
            // Adds 0B/13, 0B/14 and 0B/15 in turn, and makes sure each landed in the row that the
            // kept list assumes.
            QCOMPARE(table.findGridRow(QStringLiteral("0B"), QString::number(12 + r)), r);
            // The row's own number serves as its telegram, so one that slipped into another row
            // would be noticed.
            store.setSlot(r, TelegramStore::SwitchOff, QByteArray::number(r));
        }
        change(table);
        // kept counts from 0, so row 1 is kept[0]. A forgotten slot compares equal to an empty
        // byte array.
        for (int r = 1; r <= 3; ++r)
            QCOMPARE(store.slot(r, TelegramStore::SwitchOff),
                     kept[r - 1] ? QByteArray::number(r) : QByteArray());
    }

    // Learning into a row again after it was forgotten works, and a store that has gone leaves the
    // table working.
    void relearnsAndOutlivesNothing()
    {
        DeviceTable table;
        layOut(table);
        table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
        {
            TelegramStore store;
            store.follow(table);
            store.setSlot(1, TelegramStore::SwitchOn, "a");
            table.setText(1, DeviceTable::Adrs, QStringLiteral("21"));
            QVERIFY(store.isEmpty(1, TelegramStore::SwitchOn));
            store.setSlot(1, TelegramStore::SwitchOn, "b");
            QCOMPARE(store.slot(1, TelegramStore::SwitchOn), QByteArray("b"));
        }
        // The store is gone by now. A new key and a dropped row are changes it would have reacted
        // to, so a notification still bound to it would reach a destroyed object here.
        table.setText(1, DeviceTable::Adrs, QStringLiteral("22"));
        table.setRows(1);
        QCOMPARE(table.rows(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTelegramStore)
#include "tst_telegramstore.moc"
