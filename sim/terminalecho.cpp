/*
 * Collects the byte values that reached the terminal into a set, then walks the candidate bytes,
 * taking a caret and its letter together as one control byte.
 */
#include "terminalecho.h"

#include <bitset>

bool couldBeEcho(QByteArrayView bytes, QByteArrayView reached)
{
    constexpr unsigned char Del = 0x7F;
    std::bitset<256> came;
    for (char c : reached)
        came.set(quint8(c));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b == '^' && i + 1 < bytes.size()) {
            const quint8 letter = quint8(bytes[i + 1]);
            // The letter is the control byte plus 0x40, so "^C" needs 0x03 to have come.
            if (letter >= 0x3F && letter <= 0x5F && came.test(letter == 0x3F ? Del : letter - 0x40)) {
                ++i;
                continue;
            }
        }
        const bool lineEdit = b == '\b' || b == ' ' || b == '\t' || b == '\n' || b == '\r';
        if (!lineEdit && (b < 0x20 || b == Del || !came.test(b)))
            return false;
    }
    return true;
}
