#pragma once

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// Colours the decoders and the command cells paint with.
namespace CellColour {
constexpr QColor yellow{255, 255, 0};  // a device that is on
constexpr QColor white{255, 255, 255}; // a device that is off, stopped or moving
constexpr QColor green{0, 255, 0};     // command cells (bold)
} // namespace CellColour

// The device table: a grid of text cells by (row, column), both from 0. Grid row 0 is the title row; every
// further row is one bus device, keyed by the texts of its Line and Adrs cells. Every cell has a text, a
// background colour (invalid = the view's default) and a bold flag. The table has a current cell, which the
// operator's typing edits and which setGrid writes; the decoders move it too, exactly as the window's grid
// always did.
//
// Lookup by key never scans: a hash from (Line text, Adrs text) to the rows holding that key is kept true
// on every write to columns 0 and 1. findGridRow still returns what a scan from row 0 would (the first row
// with the key, the title row included), moves the current row the same way and adds a row in the same
// cases; only its cost is constant.
//
// As a model for a QTableView the table serves its device rows only: model row r is grid row r + 1, and
// grid row 0 is the horizontal header. Cell changes are announced once per event-loop turn, as one
// dataChanged over the cells that changed (and one headerDataChanged for the title row), so a busy bus
// costs at most one repaint a turn (or one per setChangeInterval); rows are inserted and removed with the
// model's row signals at once. Announcing needs the thread's event loop (or flushChanges); the values
// themselves are always current.
class DeviceTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Line,
        Adrs,
        Sub,
        Tipo,
        DeviceName,
        LastCmd,
        Status,
        Cmd1,
        Cmd2,
        Cmd3,
        Cmd4,
        MaxP,
        ColumnCount
    };

    // Longest texts the operator may type into the name and maxP cells.
    static constexpr int deviceNameLimit = 20;
    static constexpr int maxPLimit = 6;
    static constexpr int backspace = 8;

    explicit DeviceTable(QObject *parent = nullptr);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Growing adds empty rows (columns) at the end; shrinking drops them from the end. The current cell
    // moves onto the last row (column) when its own one is dropped.
    void setRows(int rows);
    void setCols(int cols);

    // Cells outside the table read as empty text, no colour, not bold; writes to them are ignored.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    QColor background(int row, int col) const;
    bool bold(int row, int col) const;

    // Alignment of a whole column, titles included. Columns start left-aligned.
    void setColumnAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int col) const;

    // The current cell. Setting a row or column outside the table is ignored. A different cell becoming
    // current is "entering" it: a device cell of the name or maxP column arms firstKey.
    int row() const { return m_row; }
    int col() const { return m_col; }
    void setRow(int row);
    void setCol(int col);
    void setCurrentCell(int row, int col);

    // Empties the text of every cell; colours, bold flags and the current cell stay.
    void clearTexts();

    // The row keyed by the line and address with blanks trimmed; a new row at the end when none is.
    int findGridRow(const QString &line, const QString &adrs);
    // The same for keys given as bytes, each rendered as upper-case hex.
    int findGridRowBytes(const QByteArray &line, const QByteArray &adrs);
    int findGridRowBytes(quint8 line, quint8 adrs);
    // The first row whose cells hold exactly this key, or -1. Moves nothing and adds nothing.
    int rowOf(const QString &line, const QString &adrs) const;

    // Makes column col of the current row current, then sets its background, bold flag and text.
    void setGrid(int col, const QColor &back, bool bold, const QString &text);

    // A key with character code 0 to 255 typed while the table has the focus.
    void typeKey(int code);
    bool firstKey() const { return m_firstKey; }

    // Loads a whole table at once: the column count, then the row count, then texts[i][j] into cell (i, j)
    // wherever both exist. Cells the list does not reach keep their text, and no colour or bold flag
    // changes. The views see one model reset.
    void setAllTexts(int rows, int cols, const QList<QStringList> &texts);

    // Announces the pending cell changes now instead of at the end of this event-loop turn.
    void flushChanges();
    // Announces cell changes at most once per `interval` instead of once per event-loop turn: a view on a
    // screen need not repaint more often than the screen refreshes, however fast the bus writes.
    void setChangeInterval(std::chrono::milliseconds interval) { m_changeInterval = interval; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // DisplayRole: the text. BackgroundRole: the colour, when one is set. FontRole: for a bold cell a font
    // with only its weight set, which the item delegate resolves against the view's font, so family and
    // size stay the view's; nothing for other cells. TextAlignmentRole: the column's alignment, centred
    // vertically.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int column, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentCellChanged(int row, int col);
    // Grid rows first to last no longer hold the devices they held: their Line or Adrs changed, they were
    // dropped, or the whole table was replaced or emptied. Sent at once, before anything else is written.
    void devicesReplaced(int first, int last);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Cell
    {
        QString text;
        QRgb background = 0;
        bool hasBackground = false;
        bool bold = false;
    };
    using Key = std::pair<QString, QString>;
    // The rows holding one key, in ascending order. The first sits in the hash node itself, so a lookup
    // reads no further memory; the others, rare, in a set.
    struct KeyRows
    {
        int first = -1;
        std::set<int> others;

        void insert(int row);
        void erase(int row); // leaves first at -1 when no row is left
    };

    bool contains(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < m_cols; }
    Cell &cell(int row, int col)
    {
        return m_cells[std::size_t(row) * std::size_t(m_cols) + std::size_t(col)];
    }
    const Cell &cell(int row, int col) const
    {
        return m_cells[std::size_t(row) * std::size_t(m_cols) + std::size_t(col)];
    }
    Key keyOf(int row) const { return {text(row, Line), text(row, Adrs)}; }
    void indexRow(int row);
    void unindexRow(int row);
    void rebuildIndex();
    // Keys of two upper-case hex digits each, the decoders' keys, as a number from 0 to FFFF; -1 for others.
    static int hexKeyCode(const QString &line, const QString &adrs);
    void noteFirstRow(const Key &key, int first);

    void moveCurrent(int row, int col);
    void clampCurrent();
    void resizeRows(int rows);
    void relayoutColumns(int cols);

    void markChanged(int top, int left, int bottom, int right);

    std::vector<Cell> m_cells; // row after row, m_cols cells each
    std::vector<Qt::Alignment> m_alignment;
    int m_rows = 0;
    int m_cols = 0;
    int m_row = 0;
    int m_col = 0;
    bool m_firstKey = false;

    // Each key's rows; the first is the one a scan from row 0 meets.
    QHash<Key, KeyRows> m_index;
    // The first row of every hex key, -1 for none, by line then address, so the decoders' lookups need no
    // hashing and read two small arrays instead of hash nodes spread over the heap. A line's page is made
    // with its first key.
    using HexPage = std::array<int, 256>;
    std::array<std::unique_ptr<HexPage>, 256> m_hexFirst;

    // Cells changed since the last announcement, as one rectangle in grid coordinates.
    bool m_cellsDirty = false;
    int m_dirtyTop = 0, m_dirtyLeft = 0, m_dirtyBottom = 0, m_dirtyRight = 0;
    bool m_headerDirty = false;
    int m_headerLeft = 0, m_headerRight = 0;
    // A zero timer fires once the events of this turn are done. Unlike a posted event it does not wake the
    // event loop, which on a glib loop costs a system call each time.
    QBasicTimer m_flushTimer;
    std::chrono::milliseconds m_changeInterval{0};
};
