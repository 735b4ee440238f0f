#include "telegrams.h"

namespace Telegrams {

quint8 knxCheckByte(QByteArrayView bytesBeforeCheck)
{
    quint8 x = 0;
    for (char c : bytesBeforeCheck)
        x ^= quint8(c);
    return quint8(~x);
}

QByteArray knxGroupWrite(quint16 source, quint8 groupHigh, quint8 groupLow, quint8 value)
{
    QByteArray frame;
    frame.reserve(9);
    frame.append(char(KnxControl));
    frame.append(char(source >> 8));
    frame.append(char(source & 0xFF));
    frame.append(char(groupHigh));
    frame.append(char(groupLow));
    frame.append(char(0xE1));
    frame.append(char(0x00));
    frame.append(char(value));
    frame.append(char(knxCheckByte(frame)));
    return frame;
}

bool isValidKnxFrame(QByteArrayView frame)
{
    // Seven header bytes (control to first protocol byte), n further bytes, the check byte.
    if (frame.size() < 8)
        return false;
    const int n = quint8(frame[5]) & 0x0F;
    if (frame.size() != 8 + n)
        return false;
    return knxCheckByte(frame.first(frame.size() - 1)) == quint8(frame.back());
}

quint8 scsCheckByte(quint8 b2, quint8 b3, quint8 b4, quint8 b5)
{
    return b2 ^ b3 ^ b4 ^ b5;
}

static QByteArray scsFrame(quint8 b2, quint8 b3, quint8 b4, quint8 b5)
{
    const char bytes[ScsLength] = {char(ScsStart), char(b2), char(b3),
                                   char(b4),       char(b5), char(scsCheckByte(b2, b3, b4, b5)),
                                   char(ScsEnd)};
    return QByteArray(bytes, ScsLength);
}

QByteArray scsCommand(quint8 line, quint8 address, quint8 command)
{
    return scsFrame(address, 0x00, line, command);
}

QByteArray scsStatus(quint8 line, quint8 address, quint8 state)
{
    return scsFrame(ScsStatusMark, address, line, state);
}

bool isValidScsFrame(QByteArrayView frame)
{
    if (frame.size() != ScsLength || quint8(frame[0]) != ScsStart || quint8(frame[6]) != ScsEnd)
        return false;
    return scsCheckByte(quint8(frame[1]), quint8(frame[2]), quint8(frame[3]), quint8(frame[4])) ==
           quint8(frame[5]);
}

QByteArray linkFrame(QByteArrayView payload)
{
    if (payload.size() > 255)
        return {};
    QByteArray frame;
    frame.reserve(payload.size() + 1);
    frame.append(char(payload.size()));
    frame.append(payload);
    return frame;
}

} // namespace Telegrams
