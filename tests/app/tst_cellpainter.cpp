#include "cellpainter.h"
#include "devicecolumns.h"
#include "devicetable.h"
#include "devicetablelayout.h"
#include "manualclock.h"
#include "qtwarnings.h"
#include "rowactivity.h"
#include "rowhighlighter.h"

#include <QPainter>
#include <QTableView>
#include <QTest>

#include <optional>

namespace {

// The highlighter's colours and selection band with every cell painted by the style itself: how each cell
// must look.
class StylePaintedHighlighter : public RowHighlighter
{
public:
    using RowHighlighter::RowHighlighter;
    void paintCell(QPainter *painter, const QStyleOptionViewItem &cell) const override
    {
        cell.widget->style()->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
    }
};

// The device table as the window shows it, with rows of every kind of cell: captions and hex bytes in
// right-aligned columns, names left-aligned (one cut short, one of two lines, one empty), bold green
// command cells, a yellow status.
void fill(DeviceTable &table)
{
    DeviceColumns::setUp(table);
    const QStringList names = {QStringLiteral("kitchen"),
                               QStringLiteral("living room lamp by the window sill"),
                               QStringLiteral("two\nlines"), QString(), QStringLiteral("W")};
    table.setRows(int(names.size()) + 1);
    for (int row = 1; row <= names.size(); ++row) {
        table.setText(row, DeviceTable::Line, QStringLiteral("0B"));
        table.setText(row, DeviceTable::Adrs, QStringLiteral("%1").arg(0x10 + row, 2, 16).toUpper());
        table.setKind(row, row % 2 ? DeviceKind::Light : DeviceKind::Shutter);
        table.setText(row, DeviceTable::DeviceName, names[row - 1]);
        table.setText(row, DeviceTable::LastCmd, QStringLiteral("81 "));
        table.setGrid(row, DeviceTable::Status, row % 2 ? CellColour::yellow : CellColour::white, false,
                      row % 2 ? QStringLiteral("ON  ") : QStringLiteral("OFF "));
        table.setCommand(row, DeviceTable::Cmd1, CommandRole::On);
        table.setCommand(row, DeviceTable::Cmd2, CommandRole::Off);
        table.setText(row, DeviceTable::MaxP, QStringLiteral("100"));
    }
    table.flushChanges();
}

// A cell of a table view as its delegate would hand it over, and what painting it leaves on a white image.
struct Cell
{
    Cell()
    {
        view.resize(300, 100);
        option.initFrom(&view);
        option.widget = &view;
        option.rect = QRect(4, 3, 120, 30);
        option.font = DeviceTableLayout::cellFont();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.state |= QStyle::State_Enabled | QStyle::State_Active;
    }
    static QImage blank()
    {
        QImage image(140, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }
    QImage byStyle() const
    {
        QImage image = blank();
        QPainter painter(&image);
        view.style()->drawControl(QStyle::CE_ItemViewItem, &option, &painter, &view);
        return image;
    }
    // Empty when it left the cell to the style.
    std::optional<QImage> byCellPainter(const CellPainter &cells) const
    {
        QImage image = blank();
        QPainter painter(&image);
        if (!cells.paint(&painter, option, view.style()))
            return std::nullopt;
        painter.end();
        return image;
    }

    QTableView view;
    QStyleOptionViewItem option;
};

} // namespace

// The highlighter paints most cells from text it laid out once, and leaves the others to the style. Every
// cell must come out exactly as the style alone paints it.
class TestCellPainter : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void plainCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("wrap");
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        QTest::newRow("left") << QStringLiteral("kitchen") << left << false << QColor() << false;
        QTest::newRow("right") << QStringLiteral("81 ") << right << false << QColor() << false;
        QTest::newRow("centred") << QStringLiteral("ON  ") << int(Qt::AlignCenter) << false << QColor()
                                 << false;
        QTest::newRow("top") << QStringLiteral("LUCE") << int(Qt::AlignRight | Qt::AlignTop) << false
                             << QColor() << false;
        QTest::newRow("bold on green")
            << QStringLiteral("OFF ") << right << true << QColor(CellColour::green) << false;
        QTest::newRow("glowing yellow") << QStringLiteral("ON  ") << right << false
                                        << RowHighlighter::blend(CellColour::yellow, 0.7) << false;
        QTest::newRow("word wrap, one line")
            << QStringLiteral("living room") << left << false << QColor() << true;
        QTest::newRow("just fits") << QString(14, u'W') << left << false << QColor() << false;
        QTest::newRow("empty, coloured") << QString() << left << false << QColor(CellColour::yellow) << false;
    }
    void plainCells()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(bool, bold);
        QFETCH(QColor, background);
        QFETCH(bool, wrap);
        Cell cell;
        cell.option.text = text;
        cell.option.displayAlignment = Qt::Alignment(alignment);
        cell.option.font.setBold(bold);
        if (background.isValid())
            cell.option.backgroundBrush = background;
        if (wrap)
            cell.option.features |= QStyleOptionViewItem::WrapText;
        const CellPainter cells;
        const auto painted = cell.byCellPainter(cells);
        QVERIFY(painted);
        QCOMPARE(*painted, cell.byStyle());
        // Again, from the layout kept.
        QCOMPARE(*cell.byCellPainter(cells), cell.byStyle());
        QVERIFY(*painted != Cell::blank());
    }

    // What the style must work out afresh: a selected or current cell, one being edited, a text cut short or
    // on two lines, an icon.
    void cellsLeftToTheStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("icon");
        QTest::newRow("selected") << QStringLiteral("kitchen") << int(QStyle::State_Selected) << false;
        QTest::newRow("current") << QStringLiteral("kitchen") << int(QStyle::State_HasFocus) << false;
        QTest::newRow("edited") << QStringLiteral("kitchen") << int(QStyle::State_Editing) << false;
        QTest::newRow("cut short") << QStringLiteral("living room lamp by the window") << 0 << false;
        QTest::newRow("two lines") << QStringLiteral("two") + QChar::LineSeparator + QStringLiteral("lines")
                                   << 0 << false;
        QTest::newRow("icon") << QStringLiteral("kitchen") << 0 << true;
    }
    void cellsLeftToTheStyle()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        QFETCH(bool, icon);
        Cell cell;
        cell.option.text = text;
        cell.option.state |= QStyle::State(state);
        if (icon) {
            QPixmap pixmap(8, 8);
            pixmap.fill(Qt::red);
            cell.option.icon = QIcon(pixmap);
            cell.option.features |= QStyleOptionViewItem::HasDecoration;
            cell.option.decorationSize = QSize(8, 8);
        }
        const CellPainter cells;
        QVERIFY(!cell.byCellPainter(cells));
    }

    // Layouts are kept up to the capacity, the most recently used.
    void keepsABoundedNumber()
    {
        Cell cell;
        const CellPainter cells;
        for (int i = 0; i < CellPainter::Capacity + 50; ++i) {
            cell.option.text = QString::number(i);
            QVERIFY(cell.byCellPainter(cells));
        }
        QCOMPARE(cells.kept(), CellPainter::Capacity);
    }
    // The highlighted table as the window shows it.
    void tableLooksAsTheStylePaintsIt_data()
    {
        QTest::addColumn<bool>("wordWrap");
        QTest::addColumn<bool>("selection");
        QTest::newRow("as in the window") << false << false;
        QTest::newRow("word wrap") << true << false;
        QTest::newRow("a row selected") << false << true;
    }
    void tableLooksAsTheStylePaintsIt()
    {
        QFETCH(bool, wordWrap);
        QFETCH(bool, selection);
        ManualClock clock;
        RowActivity activity(clock);
        DeviceTable table;
        fill(table);
        QTableView views[2];
        new RowHighlighter(views[0], table, activity);
        new StylePaintedHighlighter(views[1], table, activity);
        for (QTableView &view : views) {
            view.setModel(&table);
            DeviceTableLayout::apply(view, DeviceTableLayout::Fonts());
            view.setWordWrap(wordWrap);
            view.setSelectionMode(selection ? QAbstractItemView::SingleSelection
                                            : QAbstractItemView::NoSelection);
            view.resize(900, 260);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            view.setCurrentIndex(table.index(0, DeviceTable::DeviceName));
            if (selection)
                view.selectRow(2);
        }
        // Each view is grabbed with the focus, which the current cell's frame shows.
        const auto shownAlike = [&views] {
            QImage grabs[2];
            for (int i = 0; i < 2; ++i) {
                views[i].activateWindow();
                views[i].setFocus();
                if (!QTest::qWaitFor([&] { return views[i].hasFocus(); }))
                    return false;
                grabs[i] = views[i].viewport()->grab().toImage();
            }
            return grabs[0] == grabs[1];
        };
        // Rows dark, then one just lit and one half faded.
        QVERIFY(shownAlike());
        activity.telegram(2);
        clock.advance(1500);
        activity.telegram(4);
        QVERIFY(shownAlike());
        // Painted again from the kept layouts.
        QVERIFY(shownAlike());
    }
};

QTEST_MAIN(TestCellPainter)
#include "tst_cellpainter.moc"
