#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>
#include <chrono>

// How the telegrams of a session leave for one peer: each as a link frame (a length byte and the
// telegram), in a datagram or write of its own unless a fault asks otherwise. Counting the frames from 1,
// every n-th one may be
//   cut      carry only the first half of its telegram, though its length byte announces all of it
//   emptied  be followed by a frame with the length byte 0 and nothing after it
//   garbaged be followed by 1 to 4 random bytes, in a piece of their own
//   split    leave in two pieces, the second (the rest of the telegram) a pause after the first
//   glued    be held back (with its garbage; when split, its second piece, after the pause) and leave in
//            one piece with whatever the peer is sent next
// Pure: the caller sends the pieces.
class FrameShaper
{
public:
    struct Faults
    {
        int cutEvery = 0;
        int emptyEvery = 0;
        int garbageEvery = 0;
        int splitEvery = 0;
        std::chrono::milliseconds splitPause{20};
        int glueEvery = 0;
    };
    struct Piece
    {
        QByteArray bytes;
        std::chrono::milliseconds after{0}; // no sooner than this after the previous piece was handed on
        bool hold = false;                  // to leave in front of what is sent next
        friend bool operator==(const Piece &, const Piece &) = default;
    };

    FrameShaper(Faults faults, quint32 seed) : m_faults(faults), m_random(seed) {}

    QList<Piece> shape(QByteArrayView telegram);

private:
    bool due(int every) const { return every > 0 && m_count % quint64(every) == 0; }

    Faults m_faults;
    QRandomGenerator m_random;
    quint64 m_count = 0;
};
