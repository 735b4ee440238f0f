/*
 * Builds a frame, damages it as configured, then divides it into pieces. All faults test the same
 * frame count, so several can hit one frame.
 */
#include "frameshaper.h"

namespace {
constexpr quint32 MaxGarbage = 4;
constexpr int MaxFramed = 255;
} // namespace

QList<FrameShaper::Piece> FrameShaper::shape(QByteArrayView telegram)
{
    // The length byte cannot announce more than 255; such a telegram yields no pieces and is not
    // counted.
    if (telegram.size() > MaxFramed)
        return {};
    ++m_count;
    QByteArray frame;
    frame.append(char(telegram.size()));
    frame.append(telegram);
    // A 5-byte telegram keeps its length byte 05 and two bytes.
    if (due(m_faults.cutEvery))
        frame.truncate(1 + telegram.size() / 2);
    if (due(m_faults.emptyEvery))
        frame.append('\0');

    QList<Piece> pieces;
    if (due(m_faults.splitEvery) && frame.size() >= 2) {
        // A 6-byte frame splits into 3 and 3.
        const qsizetype at = 1 + (frame.size() - 1) / 2;
        pieces << Piece{frame.left(at)} << Piece{frame.mid(at), m_faults.splitPause};
    } else {
        pieces << Piece{frame};
    }
    if (due(m_faults.garbageEvery)) {
        QByteArray garbage;
        const quint32 count = 1 + m_random.bounded(MaxGarbage);
        for (quint32 i = 0; i < count; ++i)
            garbage.append(char(m_random.bounded(256u)));
        pieces << Piece{garbage};
    }
    // A glued frame waits whole, with its garbage; of a split frame the rest waits, after its pause.
    if (due(m_faults.glueEvery))
        for (qsizetype i = pieces.size() > 1 && pieces[1].after.count() > 0 ? 1 : 0; i < pieces.size(); ++i)
            pieces[i].hold = true;
    return pieces;
}
