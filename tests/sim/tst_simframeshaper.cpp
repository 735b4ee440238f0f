#include "frameshaper.h"

#include <QTest>

using Piece = FrameShaper::Piece;
using std::chrono::milliseconds;

namespace {
const QByteArray Telegram = QByteArray::fromHex("BC11010B13E100812B");
const QByteArray Frame = QByteArray(1, 9) + Telegram;

// Five frames through a shaper; what each one became.
QList<QList<Piece>> shapeFive(const FrameShaper::Faults &faults)
{
    FrameShaper shaper(faults, 1);
    QList<QList<Piece>> out;
    for (int i = 0; i < 5; ++i)
        out << shaper.shape(Telegram);
    return out;
}
} // namespace

class TestSimFrameShaper : public QObject
{
    Q_OBJECT

private slots:
    void plainFramesLeaveWhole()
    {
        for (const QList<Piece> &pieces : shapeFive({}))
            QCOMPARE(pieces, QList<Piece>{Piece{Frame}});
        FrameShaper shaper({}, 1);
        QCOMPARE(shaper.shape(QByteArray()), QList<Piece>{Piece{QByteArray(1, '\0')}});
        QVERIFY(shaper.shape(QByteArray(256, 'x')).isEmpty());
    }

    void everyNthFrame()
    {
        FrameShaper::Faults f;
        f.cutEvery = 2;
        f.emptyEvery = 3;
        f.splitEvery = 4;
        f.splitPause = milliseconds(30);
        f.glueEvery = 5;
        const QList<QList<Piece>> got = shapeFive(f);
        QCOMPARE(got[0], QList<Piece>{Piece{Frame}});
        // Cut: the length byte still says 9, four bytes follow.
        QCOMPARE(got[1], QList<Piece>{Piece{Frame.left(5)}});
        // Emptied: a length byte 0 follows in the same piece.
        QCOMPARE(got[2], QList<Piece>{Piece{Frame + '\0'}});
        // Cut and split: the length byte and two bytes, then the other two after the pause.
        QCOMPARE(got[3], (QList<Piece>{Piece{Frame.left(3)}, Piece{Frame.mid(3, 2), milliseconds(30)}}));
        // Glued: held for whatever follows.
        QCOMPARE(got[4], (QList<Piece>{Piece{Frame, milliseconds(0), true}}));
    }

    void garbageComesAfterTheFrame()
    {
        FrameShaper::Faults f;
        f.garbageEvery = 1;
        for (const QList<Piece> &pieces : shapeFive(f)) {
            QCOMPARE(pieces.size(), 2);
            QCOMPARE(pieces[0], Piece{Frame});
            QVERIFY(pieces[1].bytes.size() >= 1 && pieces[1].bytes.size() <= 4);
        }
        // The same seed, the same garbage.
        QCOMPARE(shapeFive(f), shapeFive(f));
    }

    void glueHoldsTheWholeFrame()
    {
        // With garbage, frame and garbage wait; split, the first piece leaves and the rest waits after its
        // pause.
        FrameShaper::Faults f;
        f.glueEvery = 1;
        f.garbageEvery = 1;
        for (const QList<Piece> &pieces : shapeFive(f)) {
            QCOMPARE(pieces.size(), 2);
            QCOMPARE(pieces[0], (Piece{Frame, milliseconds(0), true}));
            QVERIFY(pieces[1].hold);
        }
        f.garbageEvery = 0;
        f.splitEvery = 1;
        f.splitPause = milliseconds(40);
        for (const QList<Piece> &pieces : shapeFive(f))
            QCOMPARE(pieces, (QList<Piece>{Piece{Frame.left(5)}, Piece{Frame.mid(5), milliseconds(40), true}}));
    }
};

QTEST_GUILESS_MAIN(TestSimFrameShaper)
#include "tst_simframeshaper.moc"
