#pragma once

#include <QByteArrayView>

// The gateway's program memory as the firmware update sees it: a flat image of 63488 bytes (addresses
// 0x0000 to 0xF7FF), sent in blocks of 64. Erased flash reads 0xFF, and a block that is all 0xFF is
// never sent.
namespace FlashImage {

constexpr int ImageSize = 0xF800;
constexpr int BlockSize = 64;
constexpr int BlockCount = ImageSize / BlockSize;
constexpr char Erased = char(0xFF);
// The byte sum of an erased block: the transfer tells a blank block by it.
constexpr int ErasedBlockSum = 0xFF * BlockSize;

// The plain sum of the byte values.
int byteSum(QByteArrayView bytes);

// A block of 64 bytes of 0xFF.
inline bool isBlank(QByteArrayView block)
{
    return byteSum(block) == ErasedBlockSum;
}

// The blocks of an image that a transfer sends: all but the blank ones.
int blocksToSend(QByteArrayView image);

} // namespace FlashImage
