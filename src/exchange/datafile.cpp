#include "datafile.h"

#include "devicetable.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace DataFile {

namespace {

// Appends the file's bytes through a raw pointer: a table holds hundreds of thousands of cells.
class Writer
{
public:
    explicit Writer(qsizetype estimate) : m_out(estimate, Qt::Uninitialized) {}

    void append(QByteArrayView bytes)
    {
        reserve(bytes.size());
        std::memcpy(m_out.data() + m_size, bytes.data(), std::size_t(bytes.size()));
        m_size += bytes.size();
    }
    void appendCell(const QString &text)
    {
        reserve(2 * text.size() + 3); // every character a doubled quote at worst
        char *d = m_out.data() + m_size;
        *d++ = '"';
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // The file is Latin-1; the table's cells only ever hold Latin-1 text, whatever wrote them.
            const char byte = u > 0xFF ? '?' : char(u);
            *d++ = byte;
            if (byte == '"')
                *d++ = '"';
        }
        *d++ = '"';
        *d++ = ',';
        m_size = d - m_out.data();
    }
    QByteArray take()
    {
        m_out.truncate(m_size);
        return std::move(m_out);
    }

private:
    void reserve(qsizetype more)
    {
        if (m_size + more > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_size + more));
    }

    QByteArray m_out;
    qsizetype m_size = 0;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Reads the file's bytes front to back. A quoted cell runs to its closing quote, line ends included; a row
// ends at the first line end (CR LF, LF or CR) outside quotes.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    bool atEnd() const { return m_pos >= m_size; }
    qsizetype position() const { return m_pos; }

    // Line 1: the two counts.
    bool readCounts(int &rows, int &cols)
    {
        return readNumber(rows) && skipBlanks() && take(',') && readNumber(cols) && skipBlanks() &&
               (atEnd() || takeLineEnd());
    }

    // One row's cells into `cells`; the empty field after a row's closing comma is not a cell. An empty
    // text when the row is sound, else what is wrong with it.
    QString readRow(QStringList &cells)
    {
        cells.clear();
        bool afterComma = false;
        for (;;) {
            skipBlanks();
            if (!atEnd() && m_data[m_pos] == '"') {
                QString cell;
                if (!readQuoted(cell))
                    return QStringLiteral("a quoted cell is not closed");
                cells.append(cell);
                skipBlanks();
                if (!atEnd() && !isLineEnd(m_data[m_pos]) && m_data[m_pos] != ',')
                    return QStringLiteral("a closing quote is followed by other text");
            } else {
                const qsizetype start = m_pos;
                while (!atEnd() && m_data[m_pos] != ',' && !isLineEnd(m_data[m_pos]))
                    ++m_pos;
                if (m_pos == start && afterComma && (atEnd() || isLineEnd(m_data[m_pos])))
                    break; // the field after the closing comma
                cells.append(text(m_data + start, m_pos - start));
            }
            if (atEnd() || isLineEnd(m_data[m_pos]))
                break;
            ++m_pos; // the comma
            afterComma = true;
        }
        if (!atEnd())
            takeLineEnd();
        return QString();
    }

    // The number of the line that holds a position, from 1.
    qsizetype lineNumber(qsizetype position) const
    {
        qsizetype line = 1;
        for (qsizetype i = 0; i < position && i < m_size; ++i) {
            if (m_data[i] == '\n' || (m_data[i] == '\r' && (i + 1 >= m_size || m_data[i + 1] != '\n')))
                ++line;
        }
        return line;
    }

private:
    // Short texts repeat from row to row ("LUCE", "ON  ", "0B"): they are made once and shared, which spares
    // an allocation per cell on load and memory for as long as the table holds them.
    QString text(const char *bytes, qsizetype size)
    {
        if (size == 0)
            return QString();
        if (size > maxSharedSize)
            return QString::fromLatin1(bytes, size);
        quint32 hash = quint32(size);
        for (qsizetype i = 0; i < size; ++i)
            hash = hash * 31 + quint8(bytes[i]);
        QString &shared = m_shared[hash % sharedSlots];
        if (shared != QLatin1StringView(bytes, size))
            shared = QString::fromLatin1(bytes, size);
        return shared;
    }

    bool skipBlanks()
    {
        while (!atEnd() && isBlank(m_data[m_pos]))
            ++m_pos;
        return true;
    }

    bool take(char c)
    {
        if (atEnd() || m_data[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    bool takeLineEnd()
    {
        if (take('\r')) {
            take('\n');
            return true;
        }
        return take('\n');
    }

    // A decimal number after an optional minus sign, blanks before it allowed; nine digits at most, so
    // that a number out of range is still read as one.
    bool readNumber(int &value)
    {
        skipBlanks();
        const bool negative = take('-');
        int digits = 0;
        value = 0;
        while (!atEnd() && m_data[m_pos] >= '0' && m_data[m_pos] <= '9') {
            if (++digits > 9)
                return false;
            value = value * 10 + (m_data[m_pos++] - '0');
        }
        if (negative)
            value = -value;
        return digits > 0;
    }

    // From an opening quote to its closing one; a doubled quote inside stands for one.
    bool readQuoted(QString &cell)
    {
        ++m_pos;
        QByteArray doubled; // only used for cells holding a quote
        for (;;) {
            const void *found = std::memchr(m_data + m_pos, '"', std::size_t(m_size - m_pos));
            if (!found)
                return false;
            const qsizetype quote = static_cast<const char *>(found) - m_data;
            if (quote + 1 < m_size && m_data[quote + 1] == '"') {
                doubled.append(m_data + m_pos, quote + 1 - m_pos);
                m_pos = quote + 2;
                continue;
            }
            if (doubled.isEmpty()) {
                cell = text(m_data + m_pos, quote - m_pos);
            } else {
                doubled.append(m_data + m_pos, quote - m_pos);
                cell = QString::fromLatin1(doubled);
            }
            m_pos = quote + 1;
            return true;
        }
    }

    static constexpr qsizetype maxSharedSize = 8;
    static constexpr quint32 sharedSlots = 509;

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    std::array<QString, sharedSlots> m_shared;
};

} // namespace

QByteArray format(const DeviceTable &grid)
{
    const int rows = grid.rows();
    const int cols = grid.cols();
    Writer out(qsizetype(rows) * (qsizetype(cols) * 8 + 2) + 16);
    out.append(QByteArray::number(rows - 1) + ',' + QByteArray::number(cols - 1) + "\r\n");
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            out.appendCell(grid.text(r, c));
        out.append("\r\n");
    }
    return out.take();
}

Parsed parse(QByteArrayView bytes)
{
    Reader reader(bytes);
    const auto failure = [](const QString &error) { return Parsed{std::nullopt, error}; };
    if (bytes.isEmpty())
        return failure(QStringLiteral("the file is empty"));
    int lastRow = 0;
    int lastCol = 0;
    if (!reader.readCounts(lastRow, lastCol))
        return failure(QStringLiteral("line 1 does not hold the row and column counts (\"R,C\")"));
    if (lastRow < 0 || lastRow > maxIndex || lastCol < minLastCol || lastCol > maxIndex) {
        return failure(
            QStringLiteral("line 1 announces %1,%2; the rows must be 0 to %3 and the columns %4 to "
                           "%3 (a device table needs its Line and Adrs columns)")
                .arg(lastRow)
                .arg(lastCol)
                .arg(maxIndex)
                .arg(minLastCol));
    }
    if (qint64(lastRow + 1) * qint64(lastCol + 1) > maxCells) {
        return failure(QStringLiteral("line 1 announces %1 rows of %2 cells; at most %3 cells are allowed")
                           .arg(lastRow + 1)
                           .arg(lastCol + 1)
                           .arg(maxCells));
    }
    Grid grid;
    grid.rows = lastRow + 1;
    grid.cols = lastCol + 1;
    grid.texts.reserve(grid.rows);
    for (int r = 0; r < grid.rows; ++r) {
        if (reader.atEnd()) {
            return failure(QStringLiteral("the file ends after %1 of the %2 rows that line 1 announces")
                               .arg(r)
                               .arg(grid.rows));
        }
        const qsizetype rowStart = reader.position();
        QStringList &cells = grid.texts.emplace_back();
        cells.reserve(grid.cols);
        const QString error = reader.readRow(cells);
        if (!error.isEmpty())
            return failure(QStringLiteral("line %1: %2").arg(reader.lineNumber(rowStart)).arg(error));
        if (cells.size() != grid.cols) {
            return failure(QStringLiteral("line %1 holds %2 cells; line 1 announces %3")
                               .arg(reader.lineNumber(rowStart))
                               .arg(cells.size())
                               .arg(grid.cols));
        }
    }
    return Parsed{std::move(grid), QString()};
}

} // namespace DataFile

namespace {

// Why the table's file would be one that DataFileRead refuses, or empty when it would not: a save never
// leaves a file that cannot be loaded back.
QString unloadable(const DeviceTable &grid)
{
    using namespace DataFile;
    const int rows = grid.rows();
    const int cols = grid.cols();
    if (rows < 1)
        return QStringLiteral("the table has no rows, not even its title row");
    if (rows - 1 > maxIndex) {
        return QStringLiteral("the table has %1 rows and a data file holds at most %2 (the title row and "
                              "%3 devices)")
            .arg(rows)
            .arg(maxIndex + 1)
            .arg(maxIndex);
    }
    if (cols - 1 < minLastCol || cols - 1 > maxIndex) {
        return QStringLiteral("the table has %1 columns and a data file holds %2 to %3")
            .arg(cols)
            .arg(minLastCol + 1)
            .arg(maxIndex + 1);
    }
    if (qint64(rows) * cols > maxCells)
        return QStringLiteral("the table has %1 cells and a data file holds at most %2")
            .arg(qint64(rows) * cols)
            .arg(maxCells);
    return QString();
}

} // namespace

DataFileStatus DataFileWrite(const DeviceTable &grid, const QString &path)
{
    // Refused before the file is touched, so an earlier file stays as it was.
    if (const QString reason = unloadable(grid); !reason.isEmpty())
        return {false, reason + QStringLiteral("; nothing was written")};
    const QByteArray bytes = DataFile::format(grid);
    if (bytes.size() > DataFile::maxFileSize) {
        return {false,
                QStringLiteral("the table's file would be larger than %1 MiB, more than a data file may "
                               "be; nothing was written")
                    .arg(DataFile::maxFileSize >> 20)};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {};
}

DataFileStatus DataFileRead(DeviceTable &grid, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {false, file.errorString()};
    // Read one byte more than allowed, so that a device or pipe without a size cannot run on for ever.
    const QByteArray bytes = file.read(DataFile::maxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return {false, file.errorString()};
    if (bytes.size() > DataFile::maxFileSize)
        return {false, QStringLiteral("the file is larger than %1 MiB").arg(DataFile::maxFileSize >> 20)};
    DataFile::Parsed parsed = DataFile::parse(bytes);
    if (!parsed.grid)
        return {false, parsed.error};
    grid.setAllTexts(parsed.grid->rows, parsed.grid->cols, parsed.grid->texts);
    return {};
}
