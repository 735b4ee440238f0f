#include "linetime.h"
#include "modcomm.h"

#include <QTest>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

Q_DECLARE_METATYPE(LineSettings)
Q_DECLARE_METATYPE(nanoseconds)

namespace {

const LineTime::Clock::time_point start{1s};

LineSettings line(qint32 baud, QSerialPort::Parity parity = QSerialPort::NoParity,
                  QSerialPort::DataBits data = QSerialPort::Data8,
                  QSerialPort::StopBits stop = QSerialPort::OneStop)
{
    return {baud, parity, data, stop, QSerialPort::NoFlowControl};
}

} // namespace

class TestLineTime : public QObject
{
    Q_OBJECT

private slots:
    void characterTime_data()
    {
        QTest::addColumn<LineSettings>("settings");
        QTest::addColumn<nanoseconds>("perByte");
        // 10 bits at 115200 baud: 86.805... us, rounded up so that a wait is never short.
        QTest::newRow("the gateway's line") << line(115200) << nanoseconds(86806);
        QTest::newRow("9600 8N1") << line(9600) << nanoseconds(1041667);
        QTest::newRow("parity and 2 stop bits")
            << line(9600, QSerialPort::EvenParity, QSerialPort::Data8, QSerialPort::TwoStop)
            << nanoseconds(1250000);
        QTest::newRow("5 data bits, 1.5 stop bits")
            << line(1200, QSerialPort::NoParity, QSerialPort::Data5, QSerialPort::OneAndHalfStop)
            << nanoseconds(6250000);
        QTest::newRow("rate 0 carries nothing") << line(0) << nanoseconds(0);
        QTest::newRow("negative rate") << line(-9600) << nanoseconds(0);
    }
    void characterTime()
    {
        QFETCH(LineSettings, settings);
        QFETCH(nanoseconds, perByte);
        QCOMPARE(LineTime::perByte(settings), perByte);
    }

    void bytesCrossOneAfterTheOther_data()
    {
        // Writes of `count` bytes at 9600 8N1 (1041667 ns a byte), each `after` the one before; then
        // what is left to cross `lookAfter` the last write.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<nanoseconds>("after");
        QTest::addColumn<nanoseconds>("lookAfter");
        QTest::addColumn<nanoseconds>("remaining");
        QTest::newRow("one byte, at once") << QList<int>{1} << 0ns << 0ns << nanoseconds(1041667);
        QTest::newRow("one byte, half crossed") << QList<int>{1} << 0ns << 500000ns << nanoseconds(541667);
        QTest::newRow("one byte, crossed") << QList<int>{1} << 0ns << nanoseconds(2ms) << 0ns;
        QTest::newRow("nothing written") << QList<int>{} << 0ns << 0ns << 0ns;
        QTest::newRow("an empty write") << QList<int>{0} << 0ns << 0ns << 0ns;
        // Each byte queues behind the ones still crossing, however fast they come.
        QTest::newRow("ten bytes a byte at a time")
            << QList<int>(10, 1) << 100000ns << 0ns << nanoseconds(10 * 1041667 - 9 * 100000);
        QTest::newRow("a block in one write") << QList<int>{101} << 0ns << 0ns << nanoseconds(101 * 1041667);
        // A line that went quiet between two writes starts again from the later one.
        QTest::newRow("a pause between writes")
            << QList<int>{2, 3} << nanoseconds(10ms) << nanoseconds(1ms) << nanoseconds(2125001);
    }
    void bytesCrossOneAfterTheOther()
    {
        QFETCH(QList<int>, counts);
        QFETCH(nanoseconds, after);
        QFETCH(nanoseconds, lookAfter);
        QFETCH(nanoseconds, remaining);
        LineTime time;
        auto now = start;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            if (i > 0)
                now += after;
            time.wrote(counts[i], line(9600), now);
        }
        QCOMPARE(time.remaining(now + lookAfter), remaining);
    }

    void theRateInForceWhenWritten()
    {
        // Bytes written before a rate change keep the time of their own rate.
        LineTime time;
        time.wrote(1, line(9600), start);
        time.wrote(1, line(115200), start);
        QCOMPARE(time.remaining(start), nanoseconds(1041667 + 86806));
    }

    void resetForgetsTheLine()
    {
        LineTime time;
        time.wrote(1000, line(300), start);
        QVERIFY(time.remaining(start) > 30s);
        time.reset();
        QCOMPARE(time.remaining(start), 0ns);
    }
};

QTEST_GUILESS_MAIN(TestLineTime)
#include "tst_linetime.moc"
