/*
 * Replays short scripts of beats and reads into an ArrivalClock and compares the arrival time it
 * gives for each read. Time is passed in as a number rather than taken from the system, so the
 * cases are exact and need no waiting. The order of events matters, as an answer depends on the
 * beats and reads that came before it.
 */
#include "arrivalclock.h"

#include <QTest>

namespace {
// The clock counts in nanoseconds; this is one millisecond.
constexpr qint64 Ms = 1000000;
} // namespace

class TestSimArrivalClock : public QObject
{
    Q_OBJECT

private slots:
    void arrivals_data()
    {
        // Events in µs from the start of the heartbeat: "b" a beat, "r" a read; the arrival of each read.
        QTest::addColumn<QString>("events");
        QTest::addColumn<QList<qint64>>("arrivals");
        // The read at 2400 has none before it and gives 2400 - 2000 = 400. For the one at 3100,
        // two milliseconds back would be 1100, so the earlier read at 2400 is the bound.
        QTest::newRow("soon after the read before: from that read")
            << "b1000 b2000 r2400 b3000 r3100" << QList<qint64>{400, 2400};
        QTest::newRow("long after the read before: 2 ms before the read")
            << "b1000 b2000 r2100 b3000 b4000 b5000 b6000 b7000 r7500" << QList<qint64>{100, 5500};
        QTest::newRow("no beat for a while: since the last beat") << "b1000 r6000" << QList<qint64>{1000};
        QTest::newRow("a beat saw the gap before the read") << "b1000 b6000 r6100" << QList<qint64>{1000};
        QTest::newRow("a gap counts for the first read after it only")
            << "b1000 b6000 r6100 b7000 b8000 b9000 b10000 r10500" << QList<qint64>{1000, 8500};
        QTest::newRow("never before the read before") << "b1000 r2500 r4500" << QList<qint64>{500, 2500};
        // Beats 1900 apart are not a gap, so the plain rule holds: 8000 - 2000 = 6000.
        QTest::newRow("beats a little late are no gap")
            << "b1900 b3800 b5700 b7600 r8000" << QList<qint64>{6000};
    }
    void arrivals()
    {
        QFETCH(QString, events);
        QFETCH(QList<qint64>, arrivals);
        ArrivalClock clock;
        clock.start(0);
        QList<qint64> got;
        for (const QString &event : events.split(u' ')) {
            // The letter is dropped and microseconds become nanoseconds; the result is divided
            // back below.
            const qint64 ns = event.mid(1).toLongLong() * 1000;
            if (event.startsWith(u'b'))
                clock.beat(ns);
            else
                got.append(clock.arrival(ns) / 1000);
        }
        QCOMPARE(got, arrivals);
    }

    void withoutTheHeartbeatBytesComeWhenRead()
    {
        ArrivalClock clock;
        // Before start() a read counts as arriving at the moment it is made, and the same holds
        // again after stop(), even when a late beat comes in.
        QCOMPARE(clock.arrival(50 * Ms), 50 * Ms);
        clock.start(0);
        clock.stop();
        clock.beat(Ms);
        QCOMPARE(clock.arrival(60 * Ms), 60 * Ms);
        QVERIFY(!clock.beating());
    }
};

QTEST_GUILESS_MAIN(TestSimArrivalClock)
#include "tst_simarrivalclock.moc"
