#include "devicetable.h"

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

std::optional<BusKey> BusKey::fromTexts(QStringView line, QStringView adrs)
{
    if (line.size() != 2 || adrs.size() != 2)
        return std::nullopt;
    int code = 0;
    for (QChar c : {line[0], line[1], adrs[0], adrs[1]}) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        code = code * 16 + digit;
    }
    return BusKey{quint8(code >> 8), quint8(code)};
}

DeviceTable::DeviceTable(QObject *parent) : QAbstractTableModel(parent) {}

void DeviceTable::setRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rows)
        return;
    const int oldRows = m_rows;
    const int oldModelRows = rowCount();
    const int newModelRows = std::max(rows - 1, 0);
    const bool titleRowChanges = (m_rows == 0) != (rows == 0);
    if (newModelRows > oldModelRows) {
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

quint8 DeviceTable::meaningOf(int col, const QString &text)
{
    if (col == Tipo)
        return quint8(DeviceCaptions::kindOf(text));
    if (col >= Cmd1 && col <= Cmd4)
        return quint8(DeviceCaptions::roleOf(text));
    return 0;
}

void DeviceTable::setText(int row, int col, const QString &text)
{
    if (contains(row, col))
        writeText(row, col, text, meaningOf(col, text));
}

void DeviceTable::writeText(int row, int col, const QString &text, quint8 meaning)
{
    Cell &c = cell(row, col);
    // The meaning follows from the text, so an equal text leaves both as they are.
    if (c.text == text)
        return;
    c.meaning = meaning;
    if (col == Line || col == Adrs) {
        unindexRow(row);
        c.text = text;
        indexRow(row);
        emit devicesReplaced(row, row);
    } else {
        c.text = text;
    }
    markChanged(row, col, row, col);
}

DeviceKind DeviceTable::kind(int row) const
{
    return contains(row, Tipo) ? DeviceKind(cell(row, Tipo).meaning) : DeviceKind::None;
}

void DeviceTable::setKind(int row, DeviceKind kind)
{
    if (kind != DeviceKind::Other && contains(row, Tipo))
        writeText(row, Tipo, DeviceCaptions::kind(kind), quint8(kind));
}

CommandRole DeviceTable::role(int row, int col) const
{
    if (col < Cmd1 || col > Cmd4 || !contains(row, col))
        return CommandRole::None;
    return CommandRole(cell(row, col).meaning);
}

void DeviceTable::setCommand(int row, int col, CommandRole role)
{
    if (col < Cmd1 || col > Cmd4 || !contains(row, col))
        return;
    setFormat(row, col, CellColour::green, true);
    writeText(row, col, DeviceCaptions::command(role), quint8(role));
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

void DeviceTable::clearTexts()
{
    for (Cell &c : m_cells) {
        c.text.clear();
        c.meaning = 0;
    }
    rebuildIndex();
    if (m_rows > 0 && m_cols > 0) {
        emit devicesReplaced(0, m_rows - 1);
        markChanged(0, 0, m_rows - 1, m_cols - 1);
    }
}

int DeviceTable::findGridRow(const QString &line, const QString &adrs)
{
    const QString l = trimBlanks(line);
    const QString a = trimBlanks(adrs);
    const int found = rowOf(l, a);
    return found >= 0 ? found : addRow(l, a);
}

int DeviceTable::findGridRow(BusKey key)
{
    const int found = rowOf(key);
    return found >= 0 ? found : addRow(HexTexts::pair(key.line), HexTexts::pair(key.adrs));
}

int DeviceTable::addRow(const QString &line, const QString &adrs)
{
    const int row = m_rows;
    setRows(m_rows + 1);
    setText(row, Line, line);
    setText(row, Adrs, adrs);
    return row;
}

int DeviceTable::rowOf(const QString &line, const QString &adrs) const
{
    if (const auto key = BusKey::fromTexts(line, adrs))
        return rowOf(*key);
    const auto it = m_index.constFind(Key{line, adrs});
    return it == m_index.cend() ? -1 : it->first;
}

int DeviceTable::rowOf(BusKey key) const
{
    return m_firstRow.empty() ? -1 : m_firstRow[key.code()];
}

void DeviceTable::indexRow(int row)
{
    const Key key = keyOf(row);
    const auto busKey = BusKey::fromTexts(key.first, key.second);
    if (!busKey) {
        m_index[key].insert(row);
        return;
    }
    if (m_firstRow.empty())
        m_firstRow.assign(std::size_t(1) << 16, -1);
    KeyRows &rows = m_busIndex[busKey->code()];
    rows.insert(row);
    m_firstRow[busKey->code()] = rows.first;
}

void DeviceTable::unindexRow(int row)
{
    const Key key = keyOf(row);
    const auto busKey = BusKey::fromTexts(key.first, key.second);
    if (!busKey) {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return;
        it->erase(row);
        if (it->first < 0)
            m_index.erase(it);
        return;
    }
    const auto it = m_busIndex.find(busKey->code());
    if (it == m_busIndex.end())
        return;
    it->erase(row);
    m_firstRow[busKey->code()] = it->first;
    if (it->first < 0)
        m_busIndex.erase(it);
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

void DeviceTable::rebuildIndex()
{
    m_index.clear();
    m_busIndex.clear();
    if (!m_firstRow.empty())
        std::fill(m_firstRow.begin(), m_firstRow.end(), -1);
    for (int r = 0; r < m_rows; ++r)
        indexRow(r);
}

void DeviceTable::setGrid(int row, int col, const QColor &back, bool bold, const QString &text)
{
    if (!contains(row, col))
        return;
    setFormat(row, col, back, bold);
    setText(row, col, text);
}

void DeviceTable::setFormat(int row, int col, const QColor &back, bool bold)
{
    Cell &c = cell(row, col);
    const bool hasBackground = back.isValid();
    const QRgb rgba = hasBackground ? back.rgba() : 0;
    if (c.hasBackground != hasBackground || c.background != rgba || c.bold != bold) {
        c.hasBackground = hasBackground;
        c.background = rgba;
        c.bold = bold;
        markChanged(row, col, row, col);
    }
}

void DeviceTable::enterCell(int row, int col)
{
    if (row > 0 && isTypingColumn(col) && contains(row, col))
        m_firstKey = true;
}

void DeviceTable::typeKey(int row, int col, int code)
{
    if (code < 0 || code > 255 || row <= 0 || !isTypingColumn(col) || !contains(row, col))
        return;
    const int limit = col == DeviceName ? deviceNameLimit : maxPLimit;
    QString t = cell(row, col).text;
    if (m_firstKey) {
        if (code != backspace)
            t = QString(QChar(code));
        m_firstKey = false;
    } else if (code == backspace) {
        t.chop(1);
    } else if (t.size() < limit) {
        t.append(QChar(code));
    }
    setText(row, col, t);
}

void DeviceTable::setAllTexts(int rows, int cols, const QList<QStringList> &texts)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    const int replaced = std::max(rows, m_rows);
    beginResetModel();
    if (cols != m_cols)
        relayoutColumns(cols);
    m_cells.resize(std::size_t(rows) * std::size_t(m_cols));
    m_rows = rows;
    const int filledRows = std::min<qsizetype>(rows, texts.size());
    for (int r = 0; r < filledRows; ++r) {
        const QStringList &line = texts.at(r);
        const int filledCols = std::min<qsizetype>(cols, line.size());
        for (int c = 0; c < filledCols; ++c) {
            Cell &target = cell(r, c);
            target.text = line.at(c);
            target.meaning = meaningOf(c, target.text);
        }
    }
    rebuildIndex();
    m_dirtySpans.clear();
    m_dirtyAsOne = false;
    m_headerDirty = false;
    endResetModel();
    if (replaced > 0)
        emit devicesReplaced(0, replaced - 1);
}

DeviceTable::DirtySpan DeviceTable::around(const DirtySpan &a, const DirtySpan &b)
{
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

void DeviceTable::markChanged(int top, int left, int bottom, int right)
{
    if (top == 0) {
        m_headerLeft = m_headerDirty ? std::min(m_headerLeft, left) : left;
        m_headerRight = m_headerDirty ? std::max(m_headerRight, right) : right;
        m_headerDirty = true;
        top = 1;
    }
    if (bottom >= top) {
        const DirtySpan change{top, left, bottom, right};
        // The span of the same rows, or the one rectangle once the spans have become it.
        const auto same =
            m_dirtyAsOne ? m_dirtySpans.begin()
                         : std::find_if(m_dirtySpans.begin(), m_dirtySpans.end(), [&](const DirtySpan &s) {
                               return s.top == top && s.bottom == bottom;
                           });
        if (same != m_dirtySpans.end()) {
            *same = around(*same, change);
        } else if (m_dirtySpans.size() < MaxDirtySpans) {
            m_dirtySpans.push_back(change);
        } else {
            DirtySpan all = change;
            for (const DirtySpan &s : m_dirtySpans)
                all = around(all, s);
            m_dirtySpans.assign(1, all);
            m_dirtyAsOne = true;
        }
    }
    if (m_beat)
        m_beat->ask(this, [this] { flushChanges(); });
    else if (!m_flushTimer.isActive())
        m_flushTimer.start(0, this);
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
    m_flushTimer.stop();
    // Rows and columns may have been dropped since the change; announce only what still exists.
    if (m_headerDirty) {
        m_headerDirty = false;
        const int right = std::min(m_headerRight, m_cols - 1);
        if (m_rows > 0 && m_headerLeft <= right)
            emit headerDataChanged(Qt::Horizontal, m_headerLeft, right);
    }
    std::vector<DirtySpan> spans = std::exchange(m_dirtySpans, {});
    m_dirtyAsOne = false;
    std::sort(spans.begin(), spans.end(),
              [](const DirtySpan &a, const DirtySpan &b) { return a.top < b.top; });
    for (const DirtySpan &s : spans) {
        const int bottom = std::min(s.bottom, m_rows - 1);
        const int right = std::min(s.right, m_cols - 1);
        if (s.top <= bottom && s.left <= right)
            emit dataChanged(index(s.top - 1, s.left), index(bottom - 1, right));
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
