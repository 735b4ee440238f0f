/*
 * Builds and checks telegrams byte by byte. The KNX builders lay out header and TPDU, then append
 * knxCheckByte() over all that came before; the SCS builders go through one scsFrame(), which adds
 * start, XOR and end. The isValid functions recompute the check byte, while sizeAgrees() looks at
 * the length or end byte alone. The KNX frame builders and linkFrame() return an empty array for a
 * size they refuse.
 */
#include "telegrams.h"

namespace Telegrams {

quint8 knxCheckByte(QByteArrayView bytesBeforeCheck)
{
    quint8 x = 0;
    for (char c : bytesBeforeCheck)
        x ^= quint8(c);
    return quint8(~x);
}

namespace {
constexpr quint8 GroupAddress = 0x80;
constexpr quint8 RoutingCounter = 6 << 4;
// The length nibble holds the size less one, so 15 stands for 16 bytes.
constexpr int MaxStandardTpdu = 16;

void appendAddresses(QByteArray &frame, quint16 source, quint16 destination)
{
    frame.append(char(source >> 8));
    frame.append(char(source & 0xFF));
    frame.append(char(destination >> 8));
    frame.append(char(destination & 0xFF));
}
} // namespace

QByteArray knxFrame(quint8 control, quint16 source, quint16 destination, bool group, QByteArrayView tpdu)
{
    if (tpdu.isEmpty() || tpdu.size() > MaxStandardTpdu)
        return {};
    QByteArray frame;
    frame.append(char(control));
    appendAddresses(frame, source, destination);
    // For a two-byte TPDU to a group: 0x80 | 0x60 | 1 = 0xE1.
    frame.append(char((group ? GroupAddress : 0) | RoutingCounter | quint8(tpdu.size() - 1)));
    frame.append(tpdu);
    frame.append(char(knxCheckByte(frame)));
    return frame;
}

QByteArray knxExtendedFrame(quint8 control, quint16 source, quint16 destination, bool group,
                            QByteArrayView tpdu)
{
    if (tpdu.isEmpty() || tpdu.size() > 256)
        return {};
    QByteArray frame;
    frame.append(char(control));
    frame.append(char((group ? GroupAddress : 0) | RoutingCounter));
    appendAddresses(frame, source, destination);
    frame.append(char(tpdu.size() - 1));
    frame.append(tpdu);
    frame.append(char(knxCheckByte(frame)));
    return frame;
}

QByteArray withKnxControl(QByteArrayView frame, quint8 control)
{
    // With fewer than two bytes, control and check byte would not be separate, so the input comes
    // back unchanged.
    if (frame.size() < 2)
        return frame.toByteArray();
    QByteArray out = frame.toByteArray();
    out[0] = char(control);
    // Must come after the new control byte is in place, since the check covers it.
    out[out.size() - 1] = char(knxCheckByte(QByteArrayView(out).first(out.size() - 1)));
    return out;
}

QByteArray knxGroupWrite(quint16 source, quint8 groupHigh, quint8 groupLow, quint8 value)
{
    const char tpdu[] = {0x00, char(value)};
    // Source 0x1101, group 0A 03 and value 0x81 give BC 11 01 0A 03 E1 00 81 3A.
    return knxFrame(KnxControl, source, quint16(groupHigh << 8 | groupLow), true, QByteArrayView(tpdu, 2));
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

QByteArray scsFrame(QByteArrayView body)
{
    quint8 check = 0;
    for (char c : body)
        check ^= quint8(c);
    QByteArray frame;
    frame.reserve(body.size() + 3);
    frame.append(char(ScsStart));
    frame.append(body);
    frame.append(char(check));
    frame.append(char(ScsEnd));
    return frame;
}

static QByteArray scsFrame(quint8 b2, quint8 b3, quint8 b4, quint8 b5)
{
    const char body[] = {char(b2), char(b3), char(b4), char(b5)};
    return scsFrame(QByteArrayView(body, 4));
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
    // The size is tested first, so the byte reads after it stay in range.
    if (frame.size() != ScsLength || quint8(frame[0]) != ScsStart || quint8(frame[6]) != ScsEnd)
        return false;
    return scsCheckByte(quint8(frame[1]), quint8(frame[2]), quint8(frame[3]), quint8(frame[4])) ==
           quint8(frame[5]);
}

bool sizeAgrees(QByteArrayView telegram, bool knx)
{
    constexpr int KnxStandardHeader = 8; // control, addresses, length, first protocol byte, check byte
    constexpr quint8 StandardFrame = 0x80;
    if (telegram.isEmpty())
        return true;
    // No length byte to compare here; three bytes are the least: start, check and end.
    if (!knx)
        return telegram.size() >= 3 && quint8(telegram.back()) == ScsEnd;
    // Extended frames have one header byte more: a length byte of 1 means 8 + 1 + 1 = 10 bytes.
    // Testing for 7 first makes sure byte 6 exists.
    if (!(quint8(telegram[0]) & StandardFrame))
        return telegram.size() >= 7 && telegram.size() == KnxStandardHeader + 1 + quint8(telegram[6]);
    return telegram.size() >= 6 && telegram.size() == KnxStandardHeader + (quint8(telegram[5]) & 0x0F);
}

QByteArray linkFrame(QByteArrayView payload)
{
    // The length must fit one byte. An empty payload gives a single zero byte.
    if (payload.size() > 255)
        return {};
    QByteArray frame;
    frame.reserve(payload.size() + 1);
    frame.append(char(payload.size()));
    frame.append(payload);
    return frame;
}

} // namespace Telegrams
