#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Conversions between numbers, byte strings and upper-case hex text. They render telegrams for the log
// and the device table, read the digits of Intel HEX records and put 16-bit values into firmware frames.
//
// DecByte and DecWord keep the gateway tool's historic arithmetic on malformed text on purpose: a
// character that is not an upper-case hex digit counts as -1, and short texts are read as they are
// (see the tests). Callers upper-case their input first.
namespace Hex {

// ThisNumber in upper-case hex, padded with leading zeros to at least `length` digits, never cut.
QString HexString(quint32 ThisNumber, int length);

// Each byte as two upper-case hex digits followed by one blank; empty for an empty input.
QString StringToHex(QByteArrayView sBuffer);

// The two bytes of ThisNumber, low byte first.
QByteArray BinString2(quint16 ThisNumber);

// 16 * (value of the first character) + (value of the last character) of the first two characters.
int DecByte(QByteArrayView String2c);

// 256 * DecByte(first two characters) + DecByte(last two characters).
int DecWord(QByteArrayView String4c);

} // namespace Hex
