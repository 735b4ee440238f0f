#pragma once

#include "hexcheck.h"

#include <QByteArray>

class QIODevice;

// Intel HEX text to the flat flash image, record by record, as the gateway tool has always converted it:
//   - each line is upper-cased; a record is ":", count n, 16-bit offset, type, 2n data digits, checksum;
//   - type 00 stores its data at offset + base when that lies inside the image (the bytes past the end
//     are left out), type 04 sets the base to its value times 65536, type 01 ends the file, every other
//     type is read past;
//   - the conversion stops after the line that ends the file, is not a record, is shorter than three
//     characters, is the last one, or is line 50001.
// Every byte in the image comes from whole pairs of hex digits: a record with other characters, or cut
// short before the end of its data, stores nothing. The checksum does not change the conversion; it and
// everything else that looks wrong is reported in the check.
namespace IntelHex {

// Lines read at the most, plus one.
constexpr int LineCap = 50000;

struct Conversion
{
    QByteArray image; // always FlashImage::ImageSize bytes
    HexCheck check;
    bool readError = false; // the input failed before its end; the image is incomplete
};

// Reads the input from its current position to its end. Lines end in CR LF, LF or CR.
Conversion convert(QIODevice &in);

} // namespace IntelHex
