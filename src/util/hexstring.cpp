/*
 * Writes and reads hex text by way of one table of digits. Reading goes from DecWord() through
 * DecByte() to place(), whose 1-based result is lowered by one: a character outside the table
 * becomes -1 and an empty text 0, and the caller gets no error.
 */
#include "hexstring.h"

namespace Hex {

namespace {

constexpr char digits[] = "0123456789ABCDEF";

// 1-based place of c among the hex digits, 0 when it is not one; the "empty character" of an
// empty text counts as found at place 1.
int place(QByteArrayView text)
{
    if (text.isEmpty())
        return 1;
    for (int i = 0; i < 16; ++i) {
        if (digits[i] == text.front())
            return i + 1;
    }
    return 0;
}

} // namespace

QString HexString(quint32 ThisNumber, int length)
{
    QString text = QString::number(ThisNumber, 16).toUpper();
    if (text.size() < length)
        text.prepend(QString(length - text.size(), u'0'));
    return text;
}

QString StringToHex(QByteArrayView sBuffer)
{
    QString text(sBuffer.size() * 3, Qt::Uninitialized);
    QChar *out = text.data();
    for (char c : sBuffer) {
        // Where char is signed, a byte from 0x80 up would shift to a negative index without this
        // cast.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0F]);
        *out++ = u' ';
    }
    return text;
}

QByteArray BinString2(quint16 ThisNumber)
{
    QByteArray bytes(2, Qt::Uninitialized);
    bytes[0] = static_cast<char>(ThisNumber & 0xFF);
    bytes[1] = static_cast<char>(ThisNumber >> 8);
    return bytes;
}

int DecByte(QByteArrayView String2c)
{
    const QByteArrayView pair = String2c.first(qMin<qsizetype>(2, String2c.size()));
    const QByteArrayView first = pair.first(qMin<qsizetype>(1, pair.size()));
    const QByteArrayView last = pair.last(qMin<qsizetype>(1, pair.size()));
    // A single character is both first and last: "A" gives 16 * 10 + 10 = 170. "G1" gives 16 * -1
    // + 1 = -15.
    return 16 * (place(first) - 1) + (place(last) - 1);
}

int DecWord(QByteArrayView String4c)
{
    const qsizetype n = String4c.size();
    // With three characters the pairs overlap: "123" is read as "12" and "23", 256 * 18 + 35 =
    // 4643.
    return 256 * DecByte(String4c.first(qMin<qsizetype>(2, n))) +
           DecByte(String4c.last(qMin<qsizetype>(2, n)));
}

} // namespace Hex
