/*
 * Adds up the bytes of a block and counts the blocks that are not blank.
 */
#include "flashimage.h"

#include <algorithm>

namespace FlashImage {

int byteSum(QByteArrayView bytes)
{
    int sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return sum;
}

int blocksToSend(QByteArrayView image)
{
    int count = 0;
    for (qsizetype at = 0; at < image.size(); at += BlockSize) {
        // A tail under 64 bytes cannot sum to 16320, so it counts even if it is all 0xFF.
        if (!isBlank(image.sliced(at, std::min<qsizetype>(BlockSize, image.size() - at))))
            ++count;
    }
    return count;
}

} // namespace FlashImage
