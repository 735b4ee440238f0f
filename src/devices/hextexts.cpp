/*
 * Renders all 256 byte values once into two arrays indexed by the byte; the accessors return
 * references into that static table, so no call builds a text again.
 */
#include "hextexts.h"

#include "hexstring.h"

#include <array>

namespace HexTexts {

namespace {

struct Table
{
    std::array<QString, 256> pairs;
    std::array<QString, 256> pairsBlank;

    Table()
    {
        for (int b = 0; b < 256; ++b) {
            pairsBlank[b] = Hex::StringToHex(QByteArray(1, char(b)));
            // Cuts the trailing blank off.
            pairs[b] = pairsBlank[b].first(2);
        }
    }
};

// Built on first use and never changed afterwards.
const Table &table()
{
    static const Table texts;
    return texts;
}

} // namespace

const QString &pair(quint8 byte)
{
    return table().pairs[byte];
}

const QString &pairBlank(quint8 byte)
{
    return table().pairsBlank[byte];
}

} // namespace HexTexts
