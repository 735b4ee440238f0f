#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Bytes of the bus telegrams the gateway forwards, and of the link frame that carries each of them.
// Pure functions: they build and check; nothing here keeps state.
//
// KNX standard data frame, one-byte group write:
//   ctrl srcHi srcLo groupHi groupLo E1 00 value check
// where E1 says "group destination, routing counter 6, one byte after the first protocol byte", value is
// 0x80 | data (0x80 off, 0x81 on, 0x88/0x89 dimming codes) and check is the inverted XOR of all other bytes.
//
// SCS frames, seven bytes between the start byte A8 and the end byte A3:
//   command: A8 address 00 line command check A3
//   status:  A8 B8 address line state check A3
// where check is the XOR of bytes 2 to 5 (counted from 1).
namespace Telegrams {

inline constexpr quint8 KnxControl = 0xBC;
inline constexpr quint8 ScsStart = 0xA8;
inline constexpr quint8 ScsEnd = 0xA3;
inline constexpr quint8 ScsStatusMark = 0xB8;
inline constexpr int ScsLength = 7;

// Inverted XOR of the given bytes: the check byte of a KNX frame whose other bytes these are.
quint8 knxCheckByte(QByteArrayView bytesBeforeCheck);

// A group write of one byte (value already carries the 0x80 of the write service).
QByteArray knxGroupWrite(quint16 source, quint8 groupHigh, quint8 groupLow, quint8 value);

// True when the frame has the length its length nibble announces and a correct check byte.
bool isValidKnxFrame(QByteArrayView frame);

// XOR of four bytes: the check byte of an SCS frame whose bytes 2 to 5 they are.
quint8 scsCheckByte(quint8 b2, quint8 b3, quint8 b4, quint8 b5);

QByteArray scsCommand(quint8 line, quint8 address, quint8 command);
QByteArray scsStatus(quint8 line, quint8 address, quint8 state);

// True for a seven-byte frame with start and end byte and a correct check byte.
bool isValidScsFrame(QByteArrayView frame);

// The link frame: one length byte, then the payload. A payload longer than 255 bytes cannot be framed;
// the result is then empty.
QByteArray linkFrame(QByteArrayView payload);

} // namespace Telegrams
