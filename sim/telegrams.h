#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Bytes of the bus telegrams the gateway forwards, and of the link frame that carries each of them.
// Pure functions: they build and check; nothing here keeps state.
//
// KNX standard data frame:
//   ctrl srcHi srcLo dstHi dstLo AT|hops|n tpdu(n + 1 bytes) check
// ctrl is 1011pp00 for a first sending (0xBC low priority, 0xB4, 0xB8, 0xB0 system priority) and has the
// bit 0x20 cleared in a repetition; the sixth byte holds the address type (0x80 group, 0 individual), the
// routing counter and the length n; the TPDU starts with the first protocol byte. A one-byte group write is
//   ctrl srcHi srcLo groupHi groupLo E1 00 value check
// with value 0x80 | data (0x80 off, 0x81 on, 0x88/0x89 dimming codes). An extended frame has a control
// byte with bit 0x80 clear, then an extended control byte (address type and routing counter), the two
// addresses and a whole length byte. The check byte is the inverted XOR of all bytes before it.
//
// SCS frames run from the start byte A8 to the end byte A3, the check byte just before the end. The
// seven-byte frames the tool decodes are
//   command: A8 address 00 line command check A3
//   status:  A8 B8 address line state check A3
// where check is the XOR of bytes 2 to 5 (counted from 1); in a frame of another length it is the XOR of
// all bytes between the start byte and the check byte.
namespace Telegrams {

inline constexpr quint8 KnxControl = 0xBC;
inline constexpr quint8 ScsStart = 0xA8;
inline constexpr quint8 ScsEnd = 0xA3;
inline constexpr quint8 ScsStatusMark = 0xB8;
inline constexpr int ScsLength = 7;

// Inverted XOR of the given bytes: the check byte of a KNX frame whose other bytes these are.
quint8 knxCheckByte(QByteArrayView bytesBeforeCheck);

// A standard frame; tpdu is the first protocol byte and what follows it (1 to 16 bytes).
QByteArray knxFrame(quint8 control, quint16 source, quint16 destination, bool group, QByteArrayView tpdu);
// An extended frame; tpdu as above (1 to 255 bytes).
QByteArray knxExtendedFrame(quint8 control, quint16 source, quint16 destination, bool group,
                            QByteArrayView tpdu);
// The same frame under another control byte, its check byte made anew.
QByteArray withKnxControl(QByteArrayView frame, quint8 control);

// A group write of one byte (value already carries the 0x80 of the write service).
QByteArray knxGroupWrite(quint16 source, quint8 groupHigh, quint8 groupLow, quint8 value);

// True when the frame has the length its length nibble announces and a correct check byte.
bool isValidKnxFrame(QByteArrayView frame);

// XOR of four bytes: the check byte of an SCS frame whose bytes 2 to 5 they are.
quint8 scsCheckByte(quint8 b2, quint8 b3, quint8 b4, quint8 b5);

// A8, the body, the check byte (XOR of the body), A3.
QByteArray scsFrame(QByteArrayView body);
QByteArray scsCommand(quint8 line, quint8 address, quint8 command);
QByteArray scsStatus(quint8 line, quint8 address, quint8 state);

// True for a seven-byte frame with start and end byte and a correct check byte.
bool isValidScsFrame(QByteArrayView frame);

// Whether a telegram's size is the one it announces itself: a KNX frame by its length (the nibble of a
// standard frame, the length byte of an extended one), an SCS frame by ending in A3. An empty telegram
// announces nothing and agrees.
bool sizeAgrees(QByteArrayView telegram, bool knx);

// The link frame: one length byte, then the payload. A payload longer than 255 bytes cannot be framed;
// the result is then empty.
QByteArray linkFrame(QByteArrayView payload);

} // namespace Telegrams
