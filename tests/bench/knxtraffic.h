#pragma once

#include <QByteArray>

// The i-th frame of what a KNX line carries: switching, dimming and shutters on 120 group addresses, bus
// acknowledgements.
inline QByteArray knxFrame(qint64 i)
{
    if (i % 5 == 4)
        return QByteArray(1, '\xCC');
    QByteArray frame = QByteArray::fromHex("BC11010B13E1008100");
    frame[3] = char(0x0B + (i / 7) % 4);
    frame[4] = char(1 + (i * 13) % 120);
    frame[7] = char((i / 3) % 2 ? 0x81 : 0x80);
    if (i % 11 == 0)
        frame[7] = char(0x89);
    frame[8] = char(0x55 ^ frame[3] ^ frame[4] ^ frame[7]);
    return frame;
}
