#pragma once

#include <QByteArray>

// A KNX frame from the hex of its bytes before the check byte, with the check byte (the inverted XOR of
// them) added.
inline QByteArray knxFrame(const char *hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    quint8 check = 0;
    for (char b : std::as_const(bytes))
        check ^= quint8(b);
    return bytes + char(~check);
}
