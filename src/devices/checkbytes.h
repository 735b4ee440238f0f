#pragma once

#include <QByteArrayView>

// The check byte that closes a bus frame, verified. The decoders never compute it; the bus health counts
// the frames where it is wrong.
//   KNX: the inverted XOR of every byte before it. A standard frame (control 10x1xx00) carries its length
//        in the low nibble of byte 6, so its check byte is byte n + 8; an extended frame (control 00x1xx00)
//        carries it whole in byte 7, so its check byte is byte n + 9. Acknowledgements and other one-byte
//        frames have none.
//   SCS: the XOR of bytes 2 to 5, in byte 6 of a frame that starts A8 and has A3 as its byte 7.
namespace CheckBytes {

enum class Verdict {
    Right,
    Wrong,
    None // the frame has no check byte to verify, or ends before it
};

Verdict knx(QByteArrayView frame);
Verdict scs(QByteArrayView frame);

} // namespace CheckBytes
