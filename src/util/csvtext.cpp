/*
 * Turns exported bytes into records in steps a caller chains: bytes to text, a vote on one line
 * for the separator, then one forward pass over the text. The pass shares a position and a line
 * counter among its helpers, which leave the position on the first character they did not take.
 * Malformed quoting marks its record instead of failing the whole read.
 */
#include "csvtext.h"

#include <QStringDecoder>

#include <array>

namespace CsvText {

QString decode(QByteArrayView bytes)
{
    constexpr QByteArrayView bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.sliced(bom.size()));
    // Stateless makes a sequence cut off at the end an error at once, not bytes held back for a
    // next call, so such input falls through to Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QChar separator(QStringView line)
{
    constexpr std::array<char16_t, 3> candidates{u'\t', u';', u','};
    std::array<int, 3> counts{};
    bool quoted = false;
    for (QChar c : line) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted)
            for (std::size_t i = 0; i < candidates.size(); ++i)
                counts[i] += c == candidates[i];
    }
    std::size_t best = candidates.size() - 1;
    // `a;b,c` counts 0, 1, 1: ';' ties with the starting ',' and takes over, being earlier in the
    // list. Without the > 0 test a line with no candidate would yield TAB.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (counts[i] > counts[best] || (counts[i] == counts[best] && counts[i] > 0 && i < best))
            best = i;
    return QChar(candidates[best]);
}

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Reads the records of a text, one character at a time.
class RecordReader
{
public:
    RecordReader(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    QList<Record> readAll()
    {
        QList<Record> out;
        while (m_pos < m_text.size()) {
            Record record = next();
            // A line holding only `""` is dropped too; a lone separator gives two empty fields and
            // is kept.
            const bool blank = !record.problem && record.fields.size() == 1 && record.fields[0].isEmpty();
            if (!blank)
                out.append(std::move(record));
        }
        return out;
    }

private:
    QChar peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }
    bool atEnd() const { return m_pos >= m_text.size(); }

    // Takes a line end at the position: LF, CR LF or CR.
    void takeLineEnd()
    {
        if (m_text[m_pos] == u'\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    Record next()
    {
        Record record;
        record.line = m_line;
        for (;;) {
            QString field;
            // After a trailing separator this runs at the end of the text: peek() gives a null
            // character and readPlain() an empty field, so `a,` yields two fields.
            if (peek() == u'"')
                readQuoted(field, record);
            else
                readPlain(field);
            record.fields.append(field);
            if (atEnd())
                return record;
            if (isLineEnd(peek())) {
                takeLineEnd();
                return record;
            }
            if (peek() == m_separator) {
                ++m_pos;
                continue;
            }
            // Text after a closing quote: the rest of the line goes with the record.
            record.problem = QStringLiteral("text after a closing quote");
            while (!atEnd() && !isLineEnd(peek()))
                ++m_pos;
            if (!atEnd())
                takeLineEnd();
            return record;
        }
    }

    void readPlain(QString &field)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != m_separator && !isLineEnd(peek()))
            ++m_pos;
        field = m_text.sliced(start, m_pos - start).toString();
    }

    void readQuoted(QString &field, Record &record)
    {
        ++m_pos; // the opening quote
        for (;;) {
            // The open quote has taken in everything up to here, so this record is the last.
            if (atEnd()) {
                record.problem = QStringLiteral("a quoted field is not closed");
                return;
            }
            const QChar c = m_text[m_pos];
            if (c == u'"') {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == u'"') {
                    field.append(u'"');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            if (isLineEnd(c)) {
                const qsizetype start = m_pos;
                takeLineEnd();
                field.append(m_text.sliced(start, m_pos - start));
                continue;
            }
            field.append(c);
            ++m_pos;
        }
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    qint64 m_line = 1;
};

} // namespace

QList<Record> records(QStringView text, QChar separator)
{
    return RecordReader(text, separator).readAll();
}

} // namespace CsvText
