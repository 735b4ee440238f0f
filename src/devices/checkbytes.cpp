/*
 * Recomputes the XOR check byte of a KNX or SCS frame and compares it with the one received, after
 * making sure that the frame has the right shape and reaches that far.
 */
#include "checkbytes.h"

namespace {

quint8 xorOf(QByteArrayView bytes)
{
    quint8 x = 0;
    for (char b : bytes)
        x ^= quint8(b);
    return x;
}

constexpr quint8 knxFrameKind = 0xD3; // the control bits that tell standard, extended and other frames
constexpr quint8 knxStandard = 0x90;
constexpr quint8 knxExtended = 0x10;

} // namespace

namespace CheckBytes {

Verdict knx(QByteArrayView frame)
{
    if (frame.size() < 2)
        return Verdict::None;
    const quint8 kind = quint8(frame[0]) & knxFrameKind;
    qsizetype at; // position of the check byte, from 0
    if (kind == knxStandard && frame.size() >= 6)
        at = 7 + (quint8(frame[5]) & 0x0F);
    else if (kind == knxExtended && frame.size() >= 7)
        at = 8 + quint8(frame[6]);
    else
        return Verdict::None;
    if (at >= frame.size())
        return Verdict::None;
    // The inversion is done on an int, so it is cut back to a byte before comparing: 0x0F becomes
    // 0xFFFFFFF0, then 0xF0.
    return quint8(~xorOf(frame.first(at))) == quint8(frame[at]) ? Verdict::Right : Verdict::Wrong;
}

Verdict scs(QByteArrayView frame)
{
    if (frame.size() < 7 || quint8(frame[0]) != 0xA8 || quint8(frame[6]) != 0xA3)
        return Verdict::None;
    return xorOf(frame.sliced(1, 4)) == quint8(frame[5]) ? Verdict::Right : Verdict::Wrong;
}

} // namespace CheckBytes
