#pragma once

#include <QString>

// The hex texts of single bytes, made once and shared. The decoders write them into cells on every
// telegram: shared texts cost no allocation, and a cell that already holds the same text compares equal
// by pointer, without reading the text's memory.
namespace HexTexts {

// Two upper-case hex digits: 0B.
const QString &pair(quint8 byte);
// Two upper-case hex digits and a blank, as a byte string is rendered in the table: 0B and a blank.
const QString &pairBlank(quint8 byte);

} // namespace HexTexts
