#include "bushealth.h"
#include "livefeed.h"
#include "manualclock.h"
#include "qtwarnings.h"
#include "rowactivity.h"
#include "sessionrig.h"

#include <QSignalSpy>

using Kind = FakeGateway::Kind;

namespace {

const QByteArray knxOn = QByteArray::fromHex("BC11010B13E100812B");
// A group write of 0 to 0B/15 whose check byte is wrong.
const QByteArray knxWrongCheck = QByteArray::fromHex("BC11010B15E1008000");
const QByteArray knxOff = QByteArray::fromHex("BC11010B13E100802A");

// A session's parts with the live view fed from its receive loop, on a clock the test moves; what the
// feed hands to be recorded is kept.
struct FeedRig : SessionRig
{
    FeedRig() : SessionRig(Kind::Udp)
    {
        feed.setRecorder([this](const HandledFrame &frame) { recorded.append(frame.payload); });
    }

    ManualClock clock;
    BusHealth health{clock};
    RowActivity activity{clock};
    LiveFeed feed{loop, health, activity};
    QSignalSpy lit{&feed, &LiveFeed::rowsLit};
    QList<QByteArray> recorded;
};

} // namespace

// The one road a handled frame takes to the live view: the health counts it, its rows light up, and a
// frame read in a session is recorded; none of them reads the frame's bytes again.
class TestLiveFeed : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void liveFramesReachEveryone()
    {
        FeedRig rig;
        QVERIFY(rig.sessionOn());
        // Two telegrams for 0B/13, one for 0B/15 with a wrong check byte, one no decoder knows, then a frame
        // cut short and one cut before its first byte.
        QVERIFY(
            rig.receiveUnread(SessionRig::framed({knxOn, knxWrongCheck, knxOff, QByteArray::fromHex("CC")})));
        for (int i = 0; i < 4; ++i)
            rig.loop.tick();
        QVERIFY(rig.receiveUnread(QByteArray::fromHex("09BC1101")));
        rig.loop.tick();
        QVERIFY(rig.receiveUnread(QByteArray::fromHex("09")));
        rig.loop.tick();

        const int kitchen = rig.table.rowOf(BusKey{0x0B, 0x13});
        const int hall = rig.table.rowOf(BusKey{0x0B, 0x15});
        QCOMPARE(rig.activity.count(kitchen), 2);
        QCOMPARE(rig.activity.count(hall), 1);
        QCOMPARE(rig.lit.size(), 3);
        QCOMPARE(rig.health.telegrams(), 5);
        QCOMPARE(rig.health.wrongCheckBytes(), 1);
        QCOMPARE(rig.health.cutFrames(), 2);
        // Every frame of which anything came is recorded, as it came.
        QCOMPARE(rig.recorded, (QList<QByteArray>{knxOn, knxWrongCheck, knxOff, QByteArray::fromHex("CC"),
                                                  QByteArray::fromHex("BC1101")}));
    }

    // A replayed frame lights its rows and counts in the health like a live one, and is not recorded.
    void replayedFramesAreShownNotRecorded()
    {
        FeedRig rig;
        rig.feed.replayedFrame(
            handleSessionFrame(knxOn, knxOn.size(), BusMode::Knx, rig.log, rig.table, rig.rowTlg));
        rig.feed.replayedFrame(handleSessionFrame(knxWrongCheck, knxWrongCheck.size(), BusMode::Knx, rig.log,
                                                  rig.table, rig.rowTlg));
        QCOMPARE(rig.activity.count(rig.table.rowOf(BusKey{0x0B, 0x13})), 1);
        QCOMPARE(rig.activity.count(rig.table.rowOf(BusKey{0x0B, 0x15})), 1);
        QCOMPARE(rig.lit.size(), 2);
        QCOMPARE(rig.health.telegrams(), 2);
        QCOMPARE(rig.health.wrongCheckBytes(), 1);
        QVERIFY(rig.recorded.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveFeed)
#include "tst_livefeed.moc"
