#include "outputscheduler.h"

#include <QTest>

using std::chrono::milliseconds;

// The order and grouping in which one peer's output leaves.
class TestSimOutputScheduler : public QObject
{
    Q_OBJECT

private slots:
    void heldPieceLeavesWithTheNext()
    {
        QList<QByteArray> out;
        OutputScheduler scheduler([&](const QByteArray &b) { out << b; });
        scheduler.hold("A", milliseconds(10000));
        QVERIFY(out.isEmpty());
        scheduler.send("B");
        QCOMPARE(out, QList<QByteArray>{"AB"});
        QVERIFY(scheduler.idle());
    }

    void heldPieceKeepsItsPause()
    {
        // The second half of a split frame that is also glued: it waits its pause first, and then for what
        // follows; nothing queued behind it overtakes it.
        QList<QByteArray> out;
        OutputScheduler scheduler([&](const QByteArray &b) { out << b; });
        scheduler.send("1");
        scheduler.hold("2", milliseconds(10000), milliseconds(30));
        scheduler.send("3");
        QCOMPARE(out, QList<QByteArray>{"1"});
        QTRY_COMPARE_WITH_TIMEOUT(out, (QList<QByteArray>{"1", "23"}), 5000);
        QVERIFY(scheduler.idle());
    }

    void heldPieceLeavesAloneAtLast()
    {
        QList<QByteArray> out;
        OutputScheduler scheduler([&](const QByteArray &b) { out << b; });
        scheduler.hold("x", milliseconds(20), milliseconds(10));
        scheduler.hold("y", milliseconds(20));
        QVERIFY(out.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(out, QList<QByteArray>{"xy"}, 5000);
    }

    void delayedReplyIsNotOvertaken()
    {
        QList<QByteArray> out;
        OutputScheduler scheduler([&](const QByteArray &b) { out << b; });
        scheduler.send("reply", milliseconds(20));
        scheduler.send("frame");
        QVERIFY(out.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(out, (QList<QByteArray>{"reply", "frame"}), 5000);
    }
};

QTEST_GUILESS_MAIN(TestSimOutputScheduler)
#include "tst_simoutputscheduler.moc"
