#include "bushealth.h"
#include "manualclock.h"
#include "qtwarnings.h"
#include "sessionframe.h"

#include <QTest>

namespace {

using Verdict = CheckBytes::Verdict;

// A frame as the frame handler reports it: `received` bytes of the `announced`, with the verdict it
// found on the check byte. The health reads nothing else, so the bytes are only as many as there are.
HandledFrame handled(qint64 received = 9, qint64 announced = 9, Verdict checkByte = Verdict::Right)
{
    HandledFrame frame;
    frame.payload = QByteArray(received, '\xBC');
    frame.busMode = BusMode::Knx;
    frame.announced = announced;
    frame.checkByte = checkByte;
    return frame;
}

// The window moves in slots of a tenth of a second, so a rate may be off by one slot's telegrams.
bool near(double rate, double expected)
{
    return qAbs(rate - expected) <= 0.3;
}

} // namespace

class TestBusHealth : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // Telegrams at an even rate, then silence: the rate follows over the last ten seconds.
    void rateOverTheLastTenSeconds()
    {
        ManualClock clock;
        BusHealth health(clock);
        QCOMPARE(health.telegramsPerSecond(), 0.0);
        // 20 a second for 4 s: while younger than the window, the rate is over the time counted.
        for (int i = 0; i < 80; ++i) {
            health.frame(handled());
            clock.advance(50);
        }
        QCOMPARE(health.telegramsPerSecond(), 20.0);
        // 30 s on at 20 a second: the window holds 200.
        for (int i = 0; i < 600; ++i) {
            health.frame(handled());
            clock.advance(50);
        }
        QVERIFY2(near(health.telegramsPerSecond(), 20.0), QByteArray::number(health.telegramsPerSecond()));
        clock.advance(5000);
        QVERIFY2(near(health.telegramsPerSecond(), 10.0), QByteArray::number(health.telegramsPerSecond()));
        clock.advance(5000);
        QCOMPARE(health.telegramsPerSecond(), 0.0);
        // A long silence empties every slot, however far the clock went.
        clock.advance(3'600'000);
        health.frame(handled());
        QCOMPARE(health.telegramsPerSecond(), 0.1);
        QCOMPARE(health.telegrams(), 681);
    }

    void firstSecondIsNotABurst()
    {
        ManualClock clock;
        BusHealth health(clock);
        clock.advance(10);
        health.frame(handled());
        health.frame(handled());
        QCOMPARE(health.telegramsPerSecond(), 2.0);
    }

    // The counts come from what the frame handler found: a wrong check byte, and a frame cut short, also
    // one cut before its first byte, which is no telegram.
    void countsFaults()
    {
        ManualClock clock;
        BusHealth health(clock);
        health.frame(handled());
        health.frame(handled(9, 9, Verdict::Wrong));
        health.frame(handled(1, 1, Verdict::None));
        health.frame(handled(7, 7, Verdict::Wrong));
        health.frame(handled(3, 5, Verdict::None));
        health.frame(handled(0, 5, Verdict::None));
        health.frame(handled(0, 0, Verdict::None));
        QCOMPARE(health.telegrams(), 5);
        QCOMPARE(health.wrongCheckBytes(), 2);
        QCOMPARE(health.cutFrames(), 2);
        health.reset();
        QCOMPARE(health.telegrams(), 0);
        QCOMPARE(health.wrongCheckBytes(), 0);
        QCOMPARE(health.cutFrames(), 0);
        QCOMPARE(health.telegramsPerSecond(), 0.0);
    }

    // How long the bus has been quiet, in the words of the status bar.
    void quietTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("under a second") << qint64(999) << "no telegram for 0 s";
        QTest::newRow("seconds") << qint64(45'300) << "no telegram for 45 s";
        QTest::newRow("a minute") << qint64(60'000) << "no telegram for 1 min";
        QTest::newRow("minutes and seconds") << qint64(80'999) << "no telegram for 1 min 20 s";
        QTest::newRow("hours and minutes") << qint64(7'530'000) << "no telegram for 2 h 5 min";
        QTest::newRow("hours") << qint64(7'200'000) << "no telegram for 2 h";
    }
    void quietTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(BusStatusText::quiet(ms), text);
    }

    // In a session the rate gives way to the silence once the bus has been quiet for the whole window;
    // a telegram brings the rate back. Outside a session only the rate shows.
    void silenceShownInASession()
    {
        ManualClock clock;
        BusHealth health(clock);
        clock.advance(9'999);
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Session, BusMode::Scs),
                 QStringLiteral("0.0 telegrams/s"));
        clock.advance(1);
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Session, BusMode::Scs),
                 QStringLiteral("no telegram for 10 s"));
        health.frame(handled());
        clock.advance(80'000);
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Session, BusMode::Knx),
                 QStringLiteral("no telegram for 1 min 20 s"));
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Idle, BusMode::Knx),
                 QStringLiteral("0.0 telegrams/s (0 % of 50/s)"));
        health.frame(handled());
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Session, BusMode::Scs),
                 QStringLiteral("0.1 telegrams/s"));
        clock.advance(3'600'000);
        health.reset();
        QCOMPARE(BusStatusText::traffic(health, LinkMode::Session, BusMode::Scs),
                 QStringLiteral("0.0 telegrams/s"));
    }

    void texts()
    {
        QCOMPARE(BusStatusText::channel(2, "/dev/ttyUSB0", "10.0.0.7"), QStringLiteral("COM2 /dev/ttyUSB0"));
        QCOMPARE(BusStatusText::channel(CommPort::Udp, "/dev/ttyS0", "10.0.0.7"),
                 QStringLiteral("UDP 10.0.0.7"));
        QCOMPARE(BusStatusText::channel(CommPort::NoPort, {}, {}), QStringLiteral("no channel chosen"));
        QCOMPARE(BusStatusText::busMode(BusMode::Scs), QStringLiteral("SCS"));
        QCOMPARE(BusStatusText::rate(12.44, BusMode::Knx), QStringLiteral("12.4 telegrams/s (25 % of 50/s)"));
        QCOMPARE(BusStatusText::rate(12.44, BusMode::Scs), QStringLiteral("12.4 telegrams/s"));
        QCOMPARE(BusStatusText::faults(1, 3), QStringLiteral("cut frames 1, check byte wrong 3"));
    }
};

QTEST_GUILESS_MAIN(TestBusHealth)
#include "tst_bushealth.moc"
