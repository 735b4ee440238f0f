#pragma once

#include "devicecaptions.h"
#include "paintbeat.h"

#include <QAbstractTableModel>
#include <QBasicTimer>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <set>
#include <utility>
#include <vector>

// Colours the decoders and the command cells paint with.
namespace CellColour {
constexpr QColor yellow{255, 255, 0};  // a device that is on
constexpr QColor white{255, 255, 255}; // a device that is off, stopped or moving
constexpr QColor green{0, 255, 0};     // command cells (bold)
} // namespace CellColour

// A device's key as the bus gives it: the line and the address, one byte each. A row whose Line and Adrs
// cells hold exactly two upper-case hex digits each (as the decoders write them) has this key; a row keyed
// by other texts (typed, loaded, downloaded) is found by its texts only.
struct BusKey
{
    quint8 line = 0;
    quint8 adrs = 0;

    quint16 code() const { return quint16(line << 8 | adrs); }
    // The key two cell texts name; nothing unless each is exactly two upper-case hex digits.
    static std::optional<BusKey> fromTexts(QStringView line, QStringView adrs);
};

// The device table: a grid of text cells by (row, column), both from 0. Grid row 0 is the title row; every
// further row is one bus device, keyed by the texts of its Line and Adrs cells. Every cell has a text, a
// background colour (invalid = the view's default) and a bold flag. A row's device kind and a command
// cell's role are data beside the texts: written with their captions by the decoders (setKind,
// setCommand), and read from the text wherever text is written (setText, setAllTexts), so that a table
// loaded from a file means what it says. The table has no current cell: every write names its cell, and the
// operator's typing goes to the cell the view has current.
//
// Lookup by key never scans: the rows holding each key are indexed on every write to columns 0 and 1,
// bus keys (BusKey) apart from the others. findGridRow still returns what a scan from row 0 would
// (the first row with the key, the title row included) and adds a row in the same cases; only its cost is
// constant.
//
// As a model for a QTableView the table serves its device rows only: model row r is grid row r + 1, and
// grid row 0 is the horizontal header. Cell changes are announced once per event-loop turn, as one
// dataChanged over the cells that changed (and one headerDataChanged for the title row), so a busy bus
// costs at most one repaint a turn (or one a paint beat, setChangeBeat); rows are inserted and removed with
// the model's row signals at once. Announcing needs the thread's event loop (or flushChanges); the values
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
    // Growing adds empty rows (columns) at the end; shrinking drops them from the end.
    void setRows(int rows);
    void setCols(int cols);

    // Cells outside the table read as empty text, no colour, not bold; writes to them are ignored. A text
    // written to the Tipo cell or a command cell also sets the kind or role it names.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    QColor background(int row, int col) const;
    bool bold(int row, int col) const;

    // The row's kind, from its Tipo cell; None outside the table.
    DeviceKind kind(int row) const;
    // The kind and its caption into the row's Tipo cell. Other has no caption and is not written.
    void setKind(int row, DeviceKind kind);
    // The role of a command cell (Cmd1 to Cmd4); None for any other cell.
    CommandRole role(int row, int col) const;
    // Makes a command cell send `role`: its caption, green and bold.
    void setCommand(int row, int col, CommandRole role);

    // Alignment of a whole column, titles included. Columns start left-aligned.
    void setColumnAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int col) const;

    // Empties the text of every cell, kinds and roles with them; colours and bold flags stay.
    void clearTexts();

    // The row keyed by the line and address with blanks trimmed; a new row at the end when none is.
    int findGridRow(const QString &line, const QString &adrs);
    // The same for a key from the bus; a new row shows it as two upper-case hex digits each.
    int findGridRow(BusKey key);
    // The first row whose cells hold exactly this key, or -1. Adds nothing.
    int rowOf(const QString &line, const QString &adrs) const;
    int rowOf(BusKey key) const;

    // Sets the background, bold flag and text of cell (row, col), in that order.
    void setGrid(int row, int col, const QColor &back, bool bold, const QString &text);

    // The operator entered cell (row, col): a device cell of the name or maxP column arms firstKey.
    void enterCell(int row, int col);
    // A key with character code 0 to 255 typed into cell (row, col), the cell the view has current. Only
    // device cells of the name and maxP columns take it.
    void typeKey(int row, int col, int code);
    bool firstKey() const { return m_firstKey; }

    // Loads a whole table at once: the column count, then the row count, then texts[i][j] into cell (i, j)
    // wherever both exist. Cells the list does not reach keep their text, and no colour or bold flag
    // changes. The views see one model reset.
    void setAllTexts(int rows, int cols, const QList<QStringList> &texts);

    // Announces the pending cell changes now instead of at the end of this event-loop turn.
    void flushChanges();
    // Announces cell changes on the beat of the window's live views instead of once per event-loop turn: a
    // view need not repaint more often than they do, however fast the bus writes, and repaints with them.
    // Null goes back to once a turn.
    void setChangeBeat(PaintBeat *beat) { m_beat = beat; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // DisplayRole: the text. BackgroundRole: the colour, when one is set. FontRole: for a bold cell a font
    // with only its weight set, which the item delegate resolves against the view's font, so family and
    // size stay the view's; nothing for other cells. TextAlignmentRole: the column's alignment, centred
    // vertically.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int column, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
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
        // What the text means to the code: the DeviceKind in the Tipo column, the CommandRole in the command
        // columns, 0 elsewhere.
        quint8 meaning = 0;
    };
    using Key = std::pair<QString, QString>;
    // The rows holding one key, in ascending order. The first sits in the hash node itself, so a
    // lookup reads no further memory; the others, rare, in a set.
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
    static quint8 meaningOf(int col, const QString &text);
    void setFormat(int row, int col, const QColor &back, bool bold);
    // Writes a cell's text with the meaning it already has worked out.
    void writeText(int row, int col, const QString &text, quint8 meaning);
    Key keyOf(int row) const { return {text(row, Line), text(row, Adrs)}; }
    void indexRow(int row);
    void unindexRow(int row);
    void rebuildIndex();
    int addRow(const QString &line, const QString &adrs);

    void resizeRows(int rows);
    void relayoutColumns(int cols);

    void markChanged(int top, int left, int bottom, int right);

    std::vector<Cell> m_cells; // row after row, m_cols cells each
    std::vector<Qt::Alignment> m_alignment;
    int m_rows = 0;
    int m_cols = 0;
    bool m_firstKey = false;

    // Each key's rows, the keys of text apart from the bus keys; the first is the one a scan from row 0
    // meets.
    QHash<Key, KeyRows> m_index;
    QHash<quint16, KeyRows> m_busIndex; // by BusKey::code()
    // The first row of every bus key, -1 for none, made with the first such key: the decoders' lookups
    // read one int and hash nothing.
    std::vector<int> m_firstRow;

    // Cells changed since the last announcement, in grid coordinates: a span of columns for each row or
    // block of rows changed, so that a view repaints those cells and not the rectangle around them all.
    // Beyond MaxDirtySpans they become that one rectangle.
    struct DirtySpan
    {
        int top, left, bottom, right;
    };
    static constexpr std::size_t MaxDirtySpans = 32;
    // The rectangle around both.
    static DirtySpan around(const DirtySpan &a, const DirtySpan &b);
    std::vector<DirtySpan> m_dirtySpans;
    bool m_dirtyAsOne = false;
    bool m_headerDirty = false;
    int m_headerLeft = 0, m_headerRight = 0;
    // A zero timer fires once the events of this turn are done. Unlike a posted event it does not wake the
    // event loop, which on a glib loop costs a system call each time.
    QBasicTimer m_flushTimer;
    QPointer<PaintBeat> m_beat;
};
