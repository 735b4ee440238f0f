/*
 * Keeps the device grid in one array, row after row, and serves it to views as a Qt table model.
 * Row 0 holds the titles and appears as the header, so model row r is table row r + 1. An index
 * over the Line and Adrs texts finds a device's row and has to follow each change to those texts
 * or to the row count. Changed cells are gathered by markChanged() and announced later by
 * flushChanges(), while inserted or removed rows and columns are announced at once.
 */
#include "devicetable.h"

#include "hexstring.h"
#include "hextexts.h"

#include <QFont>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Only blanks are trimmed: a tab or any other white space is part of the key.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    // Nothing to trim: the string is shared, not copied.
    if (first == 0 && last == text.size())
        return text;
    return text.mid(first, last - first);
}

bool isTypingColumn(int col)
{
    return col == DeviceTable::DeviceName || col == DeviceTable::MaxP;
}

} // namespace

DeviceTable::DeviceTable(QObject *parent) : QAbstractTableModel(parent) {}

void DeviceTable::setRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rows)
        return;
    const int oldRows = m_rows;
    const int oldModelRows = rowCount();
    const int newModelRows = std::max(rows - 1, 0);
    // Going from 0 rows to 1 adds only the title row: the model still has 0 rows, so nothing is
    // inserted and only the header signal tells the views.
    const bool titleRowChanges = (m_rows == 0) != (rows == 0);
    if (newModelRows > oldModelRows) {
        // From 3 rows to 5 the model grows from 2 to 4, so its rows 2 and 3 are announced.
        beginInsertRows(QModelIndex(), oldModelRows, newModelRows - 1);
        resizeRows(rows);
        endInsertRows();
    } else if (newModelRows < oldModelRows) {
        beginRemoveRows(QModelIndex(), newModelRows, oldModelRows - 1);
        resizeRows(rows);
        endRemoveRows();
    } else {
        resizeRows(rows);
    }
    if (titleRowChanges && m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
    if (rows < oldRows)
        emit devicesReplaced(rows, oldRows - 1);
    clampCurrent();
}

void DeviceTable::resizeRows(int rows)
{
    const int old = m_rows;
    // Before the cells are cut off, because the key of a row is made from its texts.
    for (int r = rows; r < old; ++r)
        unindexRow(r);
    m_cells.resize(std::size_t(rows) * std::size_t(m_cols));
    m_rows = rows;
    if (rows > old) {
        // New rows all hold the empty key, which has no code.
        KeyRows &empty = m_index[keyOf(old)];
        for (int r = old; r < rows; ++r)
            empty.insert(r);
    }
}

void DeviceTable::setCols(int cols)
{
    cols = std::max(cols, 0);
    if (cols == m_cols)
        return;
    // The key columns may appear or go.
    const bool keysChange = std::min(cols, int(Adrs) + 1) != std::min(m_cols, int(Adrs) + 1);
    if (cols > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
        relayoutColumns(cols);
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
        relayoutColumns(cols);
        endRemoveColumns();
    }
    if (keysChange && m_rows > 0)
        emit devicesReplaced(0, m_rows - 1);
    clampCurrent();
}

void DeviceTable::relayoutColumns(int cols)
{
    // The place of a cell depends on the column count, so the cells move to a new array. m_cols
    // changes only after that, as cell() must still find the old places.
    std::vector<Cell> cells(std::size_t(m_rows) * std::size_t(cols));
    const int kept = std::min(cols, m_cols);
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < kept; ++c)
            cells[std::size_t(r) * std::size_t(cols) + std::size_t(c)] = std::move(cell(r, c));
    }
    m_cells = std::move(cells);
    m_cols = cols;
    m_alignment.resize(std::size_t(cols), Qt::AlignLeft);
    // The key columns may have appeared or gone.
    rebuildIndex();
}

QString DeviceTable::text(int row, int col) const
{
    return contains(row, col) ? cell(row, col).text : QString();
}

void DeviceTable::setText(int row, int col, const QString &text)
{
    if (!contains(row, col))
        return;
    Cell &c = cell(row, col);
    if (c.text == text)
        return;
    if (col == Line || col == Adrs) {
        // The row has to leave the index under its old key, so this comes before the text changes.
        unindexRow(row);
        c.text = text;
        indexRow(row);
        emit devicesReplaced(row, row);
    } else {
        c.text = text;
    }
    markChanged(row, col, row, col);
}

QColor DeviceTable::background(int row, int col) const
{
    if (!contains(row, col) || !cell(row, col).hasBackground)
        return QColor();
    return QColor::fromRgba(cell(row, col).background);
}

bool DeviceTable::bold(int row, int col) const
{
    return contains(row, col) && cell(row, col).bold;
}

void DeviceTable::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= m_cols || m_alignment[std::size_t(col)] == alignment)
        return;
    m_alignment[std::size_t(col)] = alignment;
    if (m_rows > 0)
        markChanged(0, col, m_rows - 1, col);
}

Qt::Alignment DeviceTable::columnAlignment(int col) const
{
    return col >= 0 && col < m_cols ? m_alignment[std::size_t(col)] : Qt::Alignment(Qt::AlignLeft);
}

void DeviceTable::setRow(int row)
{
    if (row >= 0 && row < m_rows)
        moveCurrent(row, m_col);
}

void DeviceTable::setCol(int col)
{
    if (col >= 0 && col < m_cols)
        moveCurrent(m_row, col);
}

void DeviceTable::setCurrentCell(int row, int col)
{
    if (contains(row, col))
        moveCurrent(row, col);
}

void DeviceTable::moveCurrent(int row, int col)
{
    if (row == m_row && col == m_col)
        return;
    m_row = row;
    m_col = col;
    // Entering a typing cell arms m_firstKey: the first character typed there replaces the text
    // instead of adding to it.
    if (row > 0 && isTypingColumn(col))
        m_firstKey = true;
    emit currentCellChanged(row, col);
}

void DeviceTable::clampCurrent()
{
    // With no rows or no columns the current cell becomes 0 in that direction though no such cell
    // exists, so users of it check contains().
    moveCurrent(std::clamp(m_row, 0, std::max(m_rows - 1, 0)), std::clamp(m_col, 0, std::max(m_cols - 1, 0)));
}

void DeviceTable::clearTexts()
{
    // Colours, bold and the current cell stay. Afterwards all rows share the empty key.
    for (Cell &c : m_cells)
        c.text.clear();
    rebuildIndex();
    if (m_rows > 0 && m_cols > 0) {
        emit devicesReplaced(0, m_rows - 1);
        markChanged(0, 0, m_rows - 1, m_cols - 1);
    }
}

// Makes the row of a device current, adding it at the bottom when it is not there, and leaves the
// column as it is. Of several rows with the same key the topmost is found.
int DeviceTable::findGridRow(const QString &line, const QString &adrs)
{
    const QString l = trimBlanks(line);
    const QString a = trimBlanks(adrs);
    int found = rowOf(l, a);
    if (found < 0) {
        found = m_rows;
        setRows(m_rows + 1);
        // The key is built in two steps, so the row is indexed under the line with an empty
        // address until the second call, and devicesReplaced goes out for each text that changes.
        setText(found, Line, l);
        setText(found, Adrs, a);
    }
    // A scan makes every row up to the one found current in turn, so a device row found is always
    // entered afresh, even when it was current before.
    const bool moved = found != m_row;
    m_row = found;
    if (found > 0 && isTypingColumn(m_col))
        m_firstKey = true;
    if (moved)
        emit currentCellChanged(m_row, m_col);
    return found;
}

int DeviceTable::findGridRowBytes(const QByteArray &line, const QByteArray &adrs)
{
    // StringToHex() puts a blank after each pair; the trimming in findGridRow() takes the last one
    // off, so the byte 0x12 gives "12 " and is sought as "12".
    return findGridRow(Hex::StringToHex(line), Hex::StringToHex(adrs));
}

int DeviceTable::findGridRowBytes(quint8 line, quint8 adrs)
{
    return findGridRow(HexTexts::pair(line), HexTexts::pair(adrs));
}

int DeviceTable::rowOf(const QString &line, const QString &adrs) const
{
    // Line "1A" and address "0F" give the code 0x1A0F: page 0x1A, entry 0x0F. A missing page means
    // that none of its 256 keys has a row. Other keys go through the hash.
    if (const int code = hexKeyCode(line, adrs); code >= 0) {
        const auto &page = m_hexFirst[std::size_t(code >> 8)];
        return page ? (*page)[std::size_t(code & 0xFF)] : -1;
    }
    const auto it = m_index.constFind(Key{line, adrs});
    return it == m_index.cend() ? -1 : it->first;
}

void DeviceTable::indexRow(int row)
{
    const Key key = keyOf(row);
    KeyRows &rows = m_index[key];
    rows.insert(row);
    noteFirstRow(key, rows.first);
}

void DeviceTable::unindexRow(int row)
{
    const Key key = keyOf(row);
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return;
    it->erase(row);
    // Done while the entry still exists; a first row of -1 clears the place in the page.
    noteFirstRow(key, it->first);
    if (it->first < 0)
        m_index.erase(it);
}

// `first` is the lowest row of the key and `others` holds the rest in ascending order. Inserting
// 5, 3 and 7 gives first 3 and others 5 and 7. The row must not be held already, or it would be
// listed twice.
void DeviceTable::KeyRows::insert(int row)
{
    if (first < 0) {
        first = row;
    } else if (row < first) {
        others.insert(others.begin(), first);
        first = row;
    } else {
        // Rows mostly arrive in ascending order: try the end first.
        others.insert(others.end(), row);
    }
}

void DeviceTable::KeyRows::erase(int row)
{
    if (row != first) {
        others.erase(row);
    } else if (others.empty()) {
        first = -1;
    } else {
        // The lowest of the others moves up, so `first` stays the topmost row.
        first = *others.begin();
        others.erase(others.begin());
    }
}

// The code is 0 to 0xFFFF for two pairs of digits, else -1. Only capitals count: "1a" has no code
// and is a different key from "1A".
int DeviceTable::hexKeyCode(const QString &line, const QString &adrs)
{
    if (line.size() != 2 || adrs.size() != 2)
        return -1;
    int code = 0;
    for (QChar c : {line[0], line[1], adrs[0], adrs[1]}) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

void DeviceTable::noteFirstRow(const Key &key, int first)
{
    const int code = hexKeyCode(key.first, key.second);
    if (code < 0)
        return;
    auto &page = m_hexFirst[std::size_t(code >> 8)];
    if (!page) {
        // No page is made just to note that a key has no row.
        if (first < 0)
            return;
        page = std::make_unique<HexPage>();
        page->fill(-1);
    }
    (*page)[std::size_t(code & 0xFF)] = first;
}

void DeviceTable::rebuildIndex()
{
    m_index.clear();
    // rowOf() trusts the pages without asking m_index, so an entry left over would still be found.
    for (auto &page : m_hexFirst)
        page.reset();
    for (int r = 0; r < m_rows; ++r)
        indexRow(r);
}

void DeviceTable::setGrid(int col, const QColor &back, bool bold, const QString &text)
{
    // Works on the current row and moves the current column. A column out of range is ignored here
    // and then stopped by the check below.
    setCol(col);
    if (!contains(m_row, col))
        return;
    Cell &c = cell(m_row, col);
    const bool hasBackground = back.isValid();
    // Without a background the colour is always stored as 0, so that two such cells compare equal.
    const QRgb rgba = hasBackground ? back.rgba() : 0;
    if (c.hasBackground != hasBackground || c.background != rgba || c.bold != bold) {
        c.hasBackground = hasBackground;
        c.background = rgba;
        c.bold = bold;
        markChanged(m_row, col, m_row, col);
    }
    setText(m_row, col, text);
}

void DeviceTable::typeKey(int code)
{
    if (code < 0 || code > 255 || m_row <= 0 || !isTypingColumn(m_col) || !contains(m_row, m_col))
        return;
    const int limit = m_col == DeviceName ? deviceNameLimit : maxPLimit;
    QString t = cell(m_row, m_col).text;
    // With "Lamp" in the cell, a first key A gives "A". A first backspace keeps "Lamp" and only
    // ends the replacing, so a following s gives "Lamps".
    if (m_firstKey) {
        if (code != backspace)
            t = QString(QChar(code));
        m_firstKey = false;
    } else if (code == backspace) {
        // At the limit a further character is dropped, while backspace still works.
        t.chop(1);
    } else if (t.size() < limit) {
        t.append(QChar(code));
    }
    setText(m_row, m_col, t);
}

void DeviceTable::setAllTexts(int rows, int cols, const QList<QStringList> &texts)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    // Rows that vanish are reported as well: 10 rows replaced by 4 announce rows 0 to 9.
    const int replaced = std::max(rows, m_rows);
    beginResetModel();
    // Before m_rows changes, because the relayout copies the rows that exist now.
    if (cols != m_cols)
        relayoutColumns(cols);
    m_cells.resize(std::size_t(rows) * std::size_t(m_cols));
    m_rows = rows;
    const int filledRows = std::min<qsizetype>(rows, texts.size());
    for (int r = 0; r < filledRows; ++r) {
        const QStringList &line = texts.at(r);
        const int filledCols = std::min<qsizetype>(cols, line.size());
        // Cells beyond the given texts keep what they held, and no cell loses its colour or bold.
        for (int c = 0; c < filledCols; ++c)
            cell(r, c).text = line.at(c);
    }
    rebuildIndex();
    // The reset makes views read everything again, so changes still waiting need no signal of
    // their own.
    m_cellsDirty = false;
    m_headerDirty = false;
    endResetModel();
    if (replaced > 0)
        emit devicesReplaced(0, replaced - 1);
    clampCurrent();
}

// Rows 0 to 4 are split into the header and the cells of rows 1 to 4. The cells are kept as one
// rectangle around all changes: (2, 1) and (9, 5) become rows 2 to 9, columns 1 to 5, with
// unchanged cells between them.
void DeviceTable::markChanged(int top, int left, int bottom, int right)
{
    if (top == 0) {
        m_headerLeft = m_headerDirty ? std::min(m_headerLeft, left) : left;
        m_headerRight = m_headerDirty ? std::max(m_headerRight, right) : right;
        m_headerDirty = true;
        top = 1;
    }
    if (bottom >= top) {
        if (m_cellsDirty) {
            m_dirtyTop = std::min(m_dirtyTop, top);
            m_dirtyLeft = std::min(m_dirtyLeft, left);
            m_dirtyBottom = std::max(m_dirtyBottom, bottom);
            m_dirtyRight = std::max(m_dirtyRight, right);
        } else {
            m_dirtyTop = top;
            m_dirtyLeft = left;
            m_dirtyBottom = bottom;
            m_dirtyRight = right;
            m_cellsDirty = true;
        }
    }
    // A running timer is not restarted, so a steady stream of changes cannot put off the
    // announcement.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(int(m_changeInterval.count()), this);
}

void DeviceTable::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_flushTimer.timerId())
        flushChanges();
    else
        QAbstractTableModel::timerEvent(event);
}

void DeviceTable::flushChanges()
{
    // The timer would otherwise keep firing; the next change starts it again.
    m_flushTimer.stop();
    // Rows and columns may have been dropped since the change; announce only what still exists.
    if (m_headerDirty) {
        m_headerDirty = false;
        const int right = std::min(m_headerRight, m_cols - 1);
        if (m_rows > 0 && m_headerLeft <= right)
            emit headerDataChanged(Qt::Horizontal, m_headerLeft, right);
    }
    if (m_cellsDirty) {
        // Cleared before the signal, so that a change made by a handler is kept for the next
        // flush.
        m_cellsDirty = false;
        const int bottom = std::min(m_dirtyBottom, m_rows - 1);
        const int right = std::min(m_dirtyRight, m_cols - 1);
        if (m_dirtyTop <= bottom && m_dirtyLeft <= right)
            emit dataChanged(index(m_dirtyTop - 1, m_dirtyLeft), index(bottom - 1, right));
    }
}

int DeviceTable::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell, so a valid parent has none.
    return parent.isValid() ? 0 : std::max(m_rows - 1, 0);
}

int DeviceTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant DeviceTable::data(const QModelIndex &index, int role) const
{
    // Views ask with the invalid index on purpose; only a valid index from elsewhere is a fault worth a
    // warning.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::ParentIsInvalid))
        return QVariant();
    // checkIndex() has bounded the model row, so the row after it exists in the table.
    const Cell &c = cell(index.row() + 1, index.column());
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::BackgroundRole:
        return c.hasBackground ? QVariant(QColor::fromRgba(c.background)) : QVariant();
    case Qt::FontRole:
        if (c.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        return int(columnAlignment(index.column()) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant DeviceTable::headerData(int column, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(column, orientation, role);
    if (column < 0 || column >= m_cols)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // With no title row yet, text() gives an empty string.
        return text(0, column);
    case Qt::TextAlignmentRole:
        return int(columnAlignment(column) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}
