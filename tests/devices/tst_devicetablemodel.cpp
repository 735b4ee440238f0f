/*
 * Drives a DeviceTable through its grid calls and checks the outcome through the item-model
 * interface and its signals. Each case builds its own table, so no state passes between cases.
 * Grid row 0 holds the titles, so grid row n is model row n - 1, and the expected indexes depend
 * on that offset. Cell changes stay pending until turn() processes events, so the cases that count
 * dataChanged lay out the table, take a turn, attach the spies, write, take another turn and only
 * then compare. Row insertions and resets are checked without a turn.
 */
#include "devicetable.h"
#include "tablefixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The table as a view sees it: device rows as model rows, the title row as the horizontal header, and
// change announcements batched per event-loop turn.
class TestDeviceTableModel : public QObject
{
    Q_OBJECT

    static void turn() { QCoreApplication::processEvents(); }

private slots:
    void modelTesterAcceptsEveryKindOfChange()
    {
        DeviceTable table;
        // The tester listens to the model's signals and reports any inconsistency as a test
        // failure, so most steps here need no comparison of their own. It is attached before
        // layOut() so that the initial filling is checked too.
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        layOut(table);
        turn();
        for (int a = 1; a < 40; a += 2) {
            const int row = table.findGridRow(u"0B"_s, QString::number(a));
            table.setGrid(row, DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
            table.setCommand(row, DeviceTable::Cmd1, CommandRole::On);
        }
        turn();
        table.setText(5, DeviceTable::DeviceName, u"hall"_s);
        table.setText(0, DeviceTable::Status, u"State"_s);
        table.setRows(3); // pending changes below the new end must not be announced
        turn();
        table.setColumnAlignment(DeviceTable::Line, Qt::AlignRight);
        // Shrinks below the 12 columns laid out, then grows past them, so the tester sees the
        // column count change in both directions.
        table.setCols(5);
        table.setCols(14);
        table.clearTexts();
        turn();
        // Only the first two of the 300 rows are given texts. Row 299 is the last valid grid row,
        // and it is written and then cut off by setRows(1) within the same turn, so its change is
        // still pending when the row goes.
        table.setAllTexts(300, 12, {{u"Line"_s, u"Adrs"_s}, {u"0B"_s, u"01"_s}});
        table.setText(299, DeviceTable::Line, u"0C"_s);
        table.setRows(1);
        turn();
        // With no rows left, not even titles, the next findGridRow() call fills grid row 0. The
        // pair 0B/01 therefore becomes the title row and 0B/03 the first device, which is why the
        // model ends with one row and "01" as a header text.
        table.setRows(0);
        table.findGridRow(u"0B"_s, u"01"_s);
        table.findGridRow(u"0B"_s, u"03"_s);
        turn();
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.headerData(DeviceTable::Adrs, Qt::Horizontal).toString(), u"01"_s);
    }

    void devicesAreRowsAndTitlesAreTheHeader()
    {
        DeviceTable table;
        layOut(table);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 12);
        QCOMPARE(table.headerData(DeviceTable::Tipo, Qt::Horizontal).toString(), u"Tipo "_s);
        QCOMPARE(table.headerData(DeviceTable::Cmd4, Qt::Horizontal).toString(), u"    "_s);
        QVERIFY(!table.headerData(12, Qt::Horizontal).isValid());

        // The first device lands in grid row 1, below the titles, so the indexes below use row - 1
        // = 0.
        const int row = table.findGridRow(u"0B"_s, u"13"_s);
        table.setGrid(row, DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
        table.setGrid(row, DeviceTable::Cmd1, CellColour::green, true, u"ON  "_s);
        QCOMPARE(table.rowCount(), 1);
        const QModelIndex line = table.index(row - 1, DeviceTable::Line);
        const QModelIndex status = table.index(row - 1, DeviceTable::Status);
        const QModelIndex command = table.index(row - 1, DeviceTable::Cmd1);
        QCOMPARE(line.data().toString(), u"0B"_s);
        QCOMPARE(status.data().toString(), u"ON  "_s);
        QCOMPARE(status.data(Qt::BackgroundRole).value<QColor>(), CellColour::yellow);
        QVERIFY(!line.data(Qt::BackgroundRole).isValid());
        QVERIFY(!status.data(Qt::FontRole).isValid());

        // A bold cell keeps the view's family and size: the font served sets nothing but the weight.
        const QFont viewFont(u"Courier New"_s, 11);
        // resolve() takes from viewFont whatever the served font leaves unset, much as a view
        // combines the two. A family or size set by the model would win here and fail the
        // comparisons below.
        const QFont shown = command.data(Qt::FontRole).value<QFont>().resolve(viewFont);
        QVERIFY(shown.bold());
        QCOMPARE(shown.family(), viewFont.family());
        QCOMPARE(shown.pointSize(), 11);

        table.setColumnAlignment(DeviceTable::Line, Qt::AlignRight);
        // The column was given only a horizontal alignment; the model adds the vertical centring,
        // for cells and header alike.
        QCOMPARE(line.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(table.headerData(DeviceTable::Line, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(table.headerData(0, Qt::Vertical).toInt(), 1); // rows are numbered as in the grid

        // Dropping to zero rows removes the titles as well, so the header text reads as empty.
        table.setRows(0);
        QCOMPARE(table.headerData(DeviceTable::Line, Qt::Horizontal).toString(), QString());
    }

    void changesAreAnnouncedOncePerTurn()
    {
        DeviceTable table;
        layOut(table);
        for (int a = 1; a <= 9; ++a)
            table.findGridRow(u"0B"_s, QString::number(a));
        // Flushes what the setup left pending; otherwise it would be counted by the spies attached
        // next.
        turn();
        QSignalSpy cells(&table, &DeviceTable::dataChanged);
        QSignalSpy header(&table, &DeviceTable::headerDataChanged);

        // The rows are written in the order 3, 7, 5 but expected in the order 3, 5, 7, which are
        // model rows 2, 4 and 6.
        table.setText(3, DeviceTable::Status, u"ON  "_s);
        table.setText(7, DeviceTable::Sub, u"01"_s);
        table.setGrid(5, DeviceTable::Cmd2, CellColour::green, true, u"OFF "_s);
        table.setText(0, DeviceTable::Tipo, u"Type"_s);
        table.setText(0, DeviceTable::MaxP, u"max"_s);
        QCOMPARE(cells.count(), 0);
        QCOMPARE(header.count(), 0);
        turn();
        // Each row's changed cells, in the order of the rows: a view repaints them, not all between.
        const auto announced = [&cells](qsizetype i) {
            return std::pair(cells.at(i).at(0).value<QModelIndex>(), cells.at(i).at(1).value<QModelIndex>());
        };
        const auto cell = [&table](int row, int column) {
            return std::pair(table.index(row, column), table.index(row, column));
        };
        QCOMPARE(cells.count(), 3);
        QCOMPARE(announced(0), cell(2, DeviceTable::Status));
        QCOMPARE(announced(1), cell(4, DeviceTable::Cmd2));
        QCOMPARE(announced(2), cell(6, DeviceTable::Sub));
        QCOMPARE(header.count(), 1);
        // The two title edits merge into one signal whose span, columns 3 to 11, also takes in the
        // unchanged titles between them.
        QCOMPARE(header.at(0), (QVariantList{QVariant::fromValue(Qt::Horizontal), 3, 11}));

        // Writing what a cell already holds is no change.
        table.setText(3, DeviceTable::Status, u"ON  "_s);
        table.setGrid(5, DeviceTable::Cmd2, CellColour::green, true, u"OFF "_s);
        // The Off command is expected to match the green, bold "OFF " cell already there, so it
        // adds no announcement.
        table.setCommand(5, DeviceTable::Cmd2, CommandRole::Off);
        turn();
        QCOMPARE(cells.count(), 3);

        // Two cells of a row are one span of it.
        table.setText(4, DeviceTable::Status, u"OFF "_s);
        // Status is written before Line, yet the span must run from the left column to the right
        // one, whatever the order of writing.
        table.setText(4, DeviceTable::Line, u"0C"_s);
        turn();
        QCOMPARE(cells.count(), 4);
        QCOMPARE(announced(3),
                 std::pair(table.index(3, DeviceTable::Line), table.index(3, DeviceTable::Status)));

        // A change on a row dropped before the turn ends is not announced; the rest still is.
        table.setText(2, DeviceTable::Status, u"OFF "_s);
        table.setText(9, DeviceTable::Status, u"OFF "_s);
        // Grid rows 0 to 3 remain, so the change on row 9 is dropped while the one on row 2 is
        // announced as model row 1.
        table.setRows(4);
        turn();
        QCOMPARE(cells.count(), 5);
        QCOMPARE(announced(4), cell(1, DeviceTable::Status));
        table.setText(3, DeviceTable::Status, u"x"_s);
        // Removes grid row 3, which holds the only pending change, so the turn must announce
        // nothing and the count stays at 5.
        table.setRows(3);
        turn();
        QCOMPARE(cells.count(), 5);
    }

    // Changes on more rows than are kept apart are announced as the one rectangle around them.
    void manyChangedRowsAreOneRectangle()
    {
        DeviceTable table;
        layOut(table);
        for (int a = 1; a <= 40; ++a)
            table.findGridRow(u"0B"_s, QString::number(a));
        turn();
        QSignalSpy cells(&table, &DeviceTable::dataChanged);
        // Odd rows change in Status and even rows in Sub, over 38 rows. The rectangle's corners
        // are therefore cells that were not written: grid row 3 changed in Status, but the top
        // left is Sub in model row 2, and grid row 40 changed in Sub, but the bottom right is
        // Status in model row 39.
        for (int row = 3; row <= 40; ++row)
            table.setText(row, row % 2 ? DeviceTable::Status : DeviceTable::Sub, u"ON  "_s);
        turn();
        QCOMPARE(cells.count(), 1);
        QCOMPARE(cells.at(0).at(0).value<QModelIndex>(), table.index(2, DeviceTable::Sub));
        QCOMPARE(cells.at(0).at(1).value<QModelIndex>(), table.index(39, DeviceTable::Status));
    }

    void newDeviceRowsAreInsertedAtTheEnd()
    {
        DeviceTable table;
        QSignalSpy inserted(&table, &DeviceTable::rowsInserted);
        QSignalSpy header(&table, &DeviceTable::headerDataChanged);
        table.setCols(DeviceTable::ColumnCount);
        table.findGridRow(u"Line"_s, u"Adrs"_s); // becomes the title row: no model row
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(header.count(), 1);
        table.findGridRow(u"0B"_s, u"01"_s);
        table.findGridRow(u"0B"_s, u"03"_s);
        // The pair 0B/01 is already in the table, so the existing row is found and no third
        // insertion follows.
        table.findGridRow(u"0B"_s, u"01"_s);
        QCOMPARE(inserted.count(), 2);
        // Arguments 1 and 2 of rowsInserted are the first and last new rows; both are 1 because
        // the second device is added alone, after model row 0.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(inserted.at(1).at(2).toInt(), 1);
        QCOMPARE(table.rowCount(), 2);

        QSignalSpy reset(&table, &DeviceTable::modelReset);
        // Replacing all the texts is announced as a single model reset.
        table.setAllTexts(3, 12, {});
        QCOMPARE(reset.count(), 1);
    }
};

// Creates a QCoreApplication, which turn() needs for processing events; no window or view is
// involved.
QTEST_GUILESS_MAIN(TestDeviceTableModel)
#include "tst_devicetablemodel.moc"
