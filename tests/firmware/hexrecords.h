#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

// Intel HEX records for test inputs, and the image they should give.
namespace HexRecords {

// ":", count, offset, type, data and the checksum that makes the record's bytes sum to 0; `sumDelta`
// spoils the checksum.
inline QByteArray record(int type, int offset, const QByteArray &data, int sumDelta = 0)
{
    QByteArray bytes;
    bytes.append(char(data.size())).append(char(offset >> 8)).append(char(offset & 0xFF)).append(char(type));
    bytes.append(data);
    int sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    bytes.append(char((-sum + sumDelta) & 0xFF));
    return ':' + bytes.toHex().toUpper();
}

inline QByteArray data(int offset, const QByteArray &bytes, int sumDelta = 0)
{
    return record(0x00, offset, bytes, sumDelta);
}

inline QByteArray base(int upper)
{
    return record(0x04, 0, QByteArray::fromHex(QByteArray::number(upper, 16).rightJustified(4, '0')));
}

inline const QByteArray endOfFile = ":00000001FF";

inline QByteArray lines(const QList<QByteArray> &records, const QByteArray &end = "\r\n")
{
    QByteArray text;
    for (const QByteArray &r : records)
        text += r + end;
    return text;
}

// Bytes 1, 2, 3, ... n (wrapping at 256).
inline QByteArray counting(int n, int first = 1)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

using Writes = QList<std::pair<int, QByteArray>>;

// An erased image with the given bytes written at their addresses.
inline QByteArray image(const Writes &writes)
{
    QByteArray bytes(0xF800, char(0xFF));
    for (const auto &[address, data] : writes)
        bytes.replace(address, data.size(), data);
    return bytes;
}

// An Intel HEX file of an image: a data record for every 16 bytes that are not all erased, then the end.
inline QByteArray fromImage(const QByteArray &image)
{
    QList<QByteArray> records;
    for (int offset = 0; offset < image.size(); offset += 16) {
        const QByteArray row = image.mid(offset, 16);
        if (row.count(char(0xFF)) != row.size())
            records.append(data(offset, row));
    }
    records.append(endOfFile);
    return lines(records);
}

} // namespace HexRecords
