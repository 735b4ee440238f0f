#include "intelhex.h"

#include "flashimage.h"
#include "hexstring.h"

#include <QIODevice>

namespace IntelHex {

namespace {

// Longest line kept: a record needs at most 1 + 8 + 510 + 2 characters; the rest of a longer line is
// never looked at, so it is skipped rather than held in memory.
constexpr qsizetype MaxLine = 1024;

// Lines of any input, read in chunks; CR LF, LF and CR each end a line.
class LineReader
{
public:
    explicit LineReader(QIODevice &in) : m_in(in) {}

    // The next line without its end; false when the input has no more lines.
    bool next(QByteArray &line)
    {
        line.clear();
        bool started = false;
        for (;;) {
            if (!available())
                return started;
            const char *begin = m_buffer.constData() + m_pos;
            const char *end = m_buffer.constData() + m_buffer.size();
            const char *stop = begin;
            while (stop != end && *stop != '\r' && *stop != '\n')
                ++stop;
            line.append(begin, std::min<qsizetype>(stop - begin, MaxLine - line.size()));
            started = true;
            m_pos += stop - begin;
            if (stop != end) {
                m_skipLf = *stop == '\r';
                ++m_pos;
                return true;
            }
        }
    }

    bool atEnd() { return !available(); }
    bool failed() const { return m_failed; }

private:
    // Whether a byte waits at m_pos, reading the next chunk when needed; skips the LF of a CR LF.
    bool available()
    {
        for (;;) {
            if (m_pos == m_buffer.size()) {
                m_buffer.resize(16 * 1024);
                const qint64 got = m_in.read(m_buffer.data(), m_buffer.size());
                m_failed = m_failed || got < 0;
                m_buffer.resize(std::max<qint64>(got, 0));
                m_pos = 0;
                if (m_buffer.isEmpty())
                    return false;
            }
            if (m_skipLf) {
                m_skipLf = false;
                if (m_buffer.at(m_pos) == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            return true;
        }
    }

    QIODevice &m_in;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_skipLf = false;
    bool m_failed = false;
};

void toUpperAscii(QByteArray &line)
{
    for (char &c : line) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
}

// Up to n characters from pos (0-based), fewer or none where the text ends.
QByteArrayView mid(QByteArrayView text, qsizetype pos, qsizetype n)
{
    if (pos >= text.size() || n <= 0)
        return {};
    return text.sliced(pos, std::min(n, text.size() - pos));
}

bool isHexDigits(QByteArrayView text, qsizetype size)
{
    if (text.size() != size)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The bytes of 2 * count hex digits summed; the digits must all be there.
int pairSum(QByteArrayView digits)
{
    int sum = 0;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        sum += Hex::DecByte(digits.sliced(i, 2));
    return sum;
}

class Converter
{
public:
    Conversion run(QIODevice &in);

private:
    // A line that starts with ":".
    void record(QByteArrayView text, int line);
    void storeData(QByteArrayView data, int offset, int line);
    void countUnread(LineReader &reader, int stopLine);

    Conversion m_out;
    qint64 m_base = 0;
    // False after an address record that could not be read: the data after it has no known address.
    bool m_baseKnown = true;
};

Conversion Converter::run(QIODevice &in)
{
    m_out.image = QByteArray(FlashImage::ImageSize, FlashImage::Erased);
    LineReader reader(in);
    QByteArray line;
    int lineCounter = 0;
    while (reader.next(line)) {
        ++lineCounter;
        toUpperAscii(line);
        const bool isRecord = line.startsWith(':');
        if (isRecord)
            record(line, lineCounter);
        if (isRecord && line.mid(7, 2) == "01") {
            m_out.check.endRecordSeen = true;
            break;
        }
        if (!isRecord || line.size() < 3 || lineCounter > LineCap) {
            countUnread(reader, lineCounter);
            break;
        }
        if (reader.atEnd())
            break;
    }
    m_out.readError = reader.failed();
    return m_out;
}

void Converter::record(QByteArrayView text, int line)
{
    HexCheck &check = m_out.check;
    const int n = Hex::DecByte(mid(text, 1, 2));
    const int offset = Hex::DecWord(mid(text, 3, 4));
    const QByteArrayView type = mid(text, 7, 2);
    // With hex fields n is 0 to 255.
    const bool whole = isHexDigits(mid(text, 1, 8), 8) && isHexDigits(mid(text, 9, 2 * n), 2 * n);
    if (!whole)
        check.malformed.note(line);
    else if (!isHexDigits(mid(text, 9 + 2 * n, 2), 2) || (pairSum(mid(text, 1, 10 + 2 * n)) & 0xFF) != 0)
        check.badChecksum.note(line);

    if (n <= 0)
        return;
    const QByteArrayView value = mid(text, 9, 4);
    const bool valueRead = whole && isHexDigits(value, 4);
    if (type == "04") {
        m_baseKnown = valueRead;
        if (valueRead)
            m_base = qint64(Hex::DecWord(value)) * 65536;
    } else if (type == "02") {
        if (valueRead && Hex::DecWord(value) != 0)
            check.segmentAddress.note(line);
    } else if (type == "00" && whole) {
        storeData(mid(text, 9, 2 * n), offset, line);
    }
}

void Converter::storeData(QByteArrayView data, int offset, int line)
{
    HexCheck &check = m_out.check;
    const qint64 address = offset + m_base;
    if (!m_baseKnown || address < 0 || address >= FlashImage::ImageSize) {
        check.dropped.note(line);
        return;
    }
    const qsizetype n = data.size() / 2;
    const qsizetype fit = std::min<qsizetype>(n, FlashImage::ImageSize - address);
    char *out = m_out.image.data() + address;
    for (qsizetype i = 0; i < fit; ++i)
        out[i] = char(Hex::DecByte(data.sliced(2 * i, 2)));
    check.bytesStored += fit;
    if (fit < n)
        check.dropped.note(line);
}

void Converter::countUnread(LineReader &reader, int stopLine)
{
    m_out.check.stopLine = stopLine;
    QByteArray line;
    for (int n = stopLine + 1; n - stopLine <= LineCap && reader.next(line); ++n) {
        if (line.startsWith(':'))
            m_out.check.unread.note(n);
    }
}

} // namespace

Conversion convert(QIODevice &in)
{
    return Converter().run(in);
}

} // namespace IntelHex
