#include "manualclock.h"
#include "rowactivity.h"

#include <QTest>

class TestRowActivity : public QObject
{
    Q_OBJECT

private slots:
    void fadesOverThreeSeconds()
    {
        ManualClock clock;
        RowActivity activity(clock);
        QCOMPARE(activity.glow(1), 0.0);
        activity.telegram(1);
        QCOMPARE(activity.glow(1), 1.0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        // The glow falls in a straight line over 3000 ms, so half the time leaves 0.5.
        clock.advance(1500);
        QCOMPARE(activity.glow(1), 0.5);
        // A second telegram lights it fully again.
        activity.telegram(1);
        QCOMPARE(activity.glow(1), 1.0);
        // One millisecond before the end a glow of 1/3000 is left, and the row must still be
        // listed.
        clock.advance(2999);
        QVERIFY(activity.glow(1) > 0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        clock.advance(1);
        QCOMPARE(activity.glow(1), 0.0);
        QVERIFY(activity.glowingRows().isEmpty());
        // Faded, but still counted.
        QCOMPARE(activity.count(1), 2);
    }

    void countsAndTellsTheLastTime()
    {
        ManualClock clock;
        RowActivity activity(clock);
        QCOMPARE(activity.toolTip(2), QString());
        activity.telegram(2);
        QCOMPARE(activity.toolTip(2), QStringLiteral("1 telegram, the last at 14:03:07.000"));
        // 61,412 ms is 1 minute and 1.412 seconds, which takes 14:03:07.000 to 14:04:08.412.
        clock.advance(61'412);
        activity.telegram(2);
        activity.telegram(2);
        QCOMPARE(activity.count(2), 3);
        QCOMPARE(activity.lastTelegram(2), QDateTime(QDate(2026, 5, 4), QTime(14, 4, 8, 412)));
        QCOMPARE(activity.toolTip(2), QStringLiteral("3 telegrams, the last at 14:04:08.412"));
        // The title row and rows never lit have nothing.
        activity.telegram(0);
        QCOMPARE(activity.count(0), 0);
        QCOMPARE(activity.count(7), 0);
        QVERIFY(!activity.lastTelegram(7).isValid());
    }

    void forgetsRowsThatGo()
    {
        ManualClock clock;
        RowActivity activity(clock);
        for (int row : {1, 2, 3})
            activity.telegram(row);
        // Drops the given row and all rows after it, here 2 and 3, as when the table is cut to two
        // rows.
        activity.removeFrom(2);
        QCOMPARE(activity.count(1), 1);
        QCOMPARE(activity.count(2), 0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        activity.clear();
        QCOMPARE(activity.count(1), 0);
        QVERIFY(activity.glowingRows().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRowActivity)
#include "tst_rowactivity.moc"
