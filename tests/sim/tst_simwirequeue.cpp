#include "wirequeue.h"

#include <QTest>

namespace {
constexpr qint64 Byte = 86806; // ns of one 8N1 character at 115200 baud, rounded up
} // namespace

class TestSimWireQueue : public QObject
{
    Q_OBJECT

private slots:
    void characterTimes_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("frameBits");
        QTest::addColumn<qint64>("ns");
        QTest::newRow("115200 8N1") << 115200 << 10 << Byte;
        QTest::newRow("9600 8N1") << 9600 << 10 << qint64(1041667);
        QTest::newRow("115200 8E2") << 115200 << 12 << qint64(104167);
        QTest::newRow("hung up") << 0 << 10 << std::numeric_limits<qint64>::max();
    }
    void characterTimes()
    {
        QFETCH(int, baud);
        QFETCH(int, frameBits);
        QFETCH(qint64, ns);
        QCOMPARE(WireQueue::nsPerByte(baud, frameBits), ns);
    }

    void bytesCrossOneAfterTheOther()
    {
        // A 101-byte firmware block at 115200 baud takes 8.8 ms.
        WireQueue wire;
        const QByteArray block(101, 'b');
        wire.push(block, 1000);
        QCOMPARE(wire.take(1000 + Byte - 1, Byte), QByteArray());
        QCOMPARE(wire.take(1000 + Byte, Byte), QByteArray("b"));
        QCOMPARE(wire.take(1000 + 50 * Byte + 10, Byte).size(), 49);
        QCOMPARE(wire.take(1000 + 101 * Byte - 1, Byte).size(), 50);
        QCOMPARE(wire.take(1000 + 101 * Byte, Byte).size(), 1);
        QVERIFY(wire.isEmpty());
        QVERIFY(101 * Byte > 8700000 && 101 * Byte < 8800000);
    }

    void aWriteWaitsForTheOnesBefore()
    {
        WireQueue wire;
        wire.push("ab", 0);
        wire.push("c", Byte); // while "b" crosses
        QCOMPARE(wire.take(2 * Byte, Byte), QByteArray("ab"));
        QCOMPARE(wire.take(3 * Byte - 1, Byte), QByteArray());
        QCOMPARE(wire.take(3 * Byte, Byte), QByteArray("c"));
        // An idle line: the next byte starts when it is written.
        wire.push("d", 100 * Byte);
        QCOMPARE(wire.take(100 * Byte + Byte - 1, Byte), QByteArray());
        QCOMPARE(wire.take(101 * Byte, Byte), QByteArray("d"));
    }

    void theRateInForceCounts()
    {
        // Slowed down to a tenth mid-queue: what is left crosses at the new rate.
        WireQueue wire;
        wire.push("abcd", 0);
        QCOMPARE(wire.take(2 * Byte, Byte), QByteArray("ab"));
        QCOMPARE(wire.take(4 * Byte, 10 * Byte), QByteArray());
        QCOMPARE(wire.take(12 * Byte, 10 * Byte), QByteArray("c"));
        QCOMPARE(wire.takeAll(), QByteArray("d"));
    }
};

QTEST_GUILESS_MAIN(TestSimWireQueue)
#include "tst_simwirequeue.moc"
