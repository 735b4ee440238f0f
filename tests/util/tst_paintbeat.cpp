#include "paintbeat.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

class TestPaintBeat : public QObject
{
    Q_OBJECT

private slots:
    // What is asked before a beat runs once at it, one work a context however often asked; after a quiet
    // spell the beat comes in the event loop's next pass.
    void asksBeforeABeatRunOnceAtIt()
    {
        PaintBeat beat;
        QObject view, table;
        QStringList ran;
        for (int i = 0; i < 3; ++i) {
            beat.ask(&view, [&] { ran.append(QStringLiteral("view")); });
            beat.ask(&table, [&] { ran.append(QStringLiteral("table")); });
        }
        QVERIFY(beat.isAsked());
        QVERIFY(ran.isEmpty());
        QElapsedTimer since;
        since.start();
        QTRY_COMPARE_WITH_TIMEOUT(beat.beats(), quint64(1), 1000);
        QVERIFY2(since.elapsed() < PaintBeat::Pace.count(), qPrintable(QString::number(since.elapsed())));
        QCOMPARE(ran, (QStringList{QStringLiteral("view"), QStringLiteral("table")}));
        QVERIFY(!beat.isAsked());
        QTest::qWait(int(PaintBeat::LongestWait.count()));
        QCOMPARE(beat.beats(), quint64(1));
    }

    // Asked on and on, the beats come a Pace apart, never sooner; a work that asks again waits for the next.
    void beatsComeAPaceApart()
    {
        PaintBeat beat;
        QObject view;
        QList<qint64> at;
        QElapsedTimer clock;
        clock.start();
        std::function<void()> work = [&] {
            at.append(clock.elapsed());
            if (at.size() < 6)
                beat.ask(&view, work);
        };
        beat.ask(&view, work);
        // Asks between the beats, as a bus's telegrams come, bring none sooner.
        while (at.size() < 6 && clock.elapsed() < 5000) {
            beat.ask(&view, work);
            QTest::qWait(7);
        }
        QCOMPARE(at.size(), 6);
        for (qsizetype i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= PaintBeat::Pace.count(),
                     qPrintable(QStringLiteral("beats at %1 and %2 ms").arg(at[i - 1]).arg(at[i])));
    }

    // Asked soon after a beat, the next waits for an ask a Pace after it, as the next telegram of a busy bus
    // brings, and comes in the pass that the ask is made in; with no such ask it comes by itself, later.
    void askSoonAfterABeatWaitsForTheNext()
    {
        PaintBeat beat;
        QObject view;
        int ran = 0;
        const auto work = [&ran] { ++ran; };
        beat.ask(&view, work);
        QTRY_COMPARE_WITH_TIMEOUT(ran, 1, 1000);
        QElapsedTimer sinceBeat;
        sinceBeat.start();
        beat.ask(&view, work);
        QTest::qWait(int(PaintBeat::Pace.count()) + 10);
        if (sinceBeat.elapsed() >= PaintBeat::LongestWait.count() - 5)
            QSKIP("the machine was too slow to tell the two beats apart");
        QCOMPARE(ran, 1);
        beat.ask(&view, work);
        QCoreApplication::processEvents();
        QCOMPARE(ran, 2);

        // Nothing asks again: the beat still comes, no sooner than the longest wait after the last.
        beat.ask(&view, work);
        sinceBeat.start();
        QTRY_COMPARE_WITH_TIMEOUT(ran, 3, 1000);
        QVERIFY2(sinceBeat.elapsed() >= PaintBeat::LongestWait.count() - 1,
                 qPrintable(QString::number(sinceBeat.elapsed())));
    }

    // A context gone before the beat is passed over; the others still run.
    void goneContextIsPassedOver()
    {
        PaintBeat beat;
        auto gone = std::make_unique<QObject>();
        QObject kept;
        bool goneRan = false;
        bool keptRan = false;
        beat.ask(gone.get(), [&] { goneRan = true; });
        beat.ask(&kept, [&] { keptRan = true; });
        gone.reset();
        QTRY_VERIFY(keptRan);
        QVERIFY(!goneRan);
    }
};

QTEST_GUILESS_MAIN(TestPaintBeat)
#include "tst_paintbeat.moc"
