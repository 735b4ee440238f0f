/*
 * Checks the rule that decides which activity may start while another runs. start() asks the rule
 * and changes the state only if it allows, mayStart() just asks, and become() sets the state
 * without asking, which lets a test begin from any activity. The exchange flag is kept beside the
 * activity, and each restricts the other. Signal spies check that a change is told once and that a
 * call which changes nothing is silent.
 */
#include "activitystate.h"

#include <QSignalSpy>
#include <QTest>

// Makes Activity known to Qt's metatype system, through which the data columns pass their values.
// The macro belongs at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Activity)

// What may start from what, and that every change is told once.
class TestActivityState : public QObject
{
    Q_OBJECT

private:
    // Eight activities give 64 rows in rule_data(). A new enumerator has to be added here by hand,
    // or its pairs and its text go unchecked.
    static constexpr Activity all[] = {Activity::Idle,    Activity::Opening,     Activity::Session,
                                       Activity::Monitor, Activity::Query,       Activity::FirmwareUpdate,
                                       Activity::Replay,  Activity::Reconnecting};

    static QString name(Activity activity) { return ActivityState::text(activity); }

private slots:
    // Every pair (from, to): whether `to` may start while `from` runs.
    void rule_data()
    {
        QTest::addColumn<Activity>("from");
        QTest::addColumn<Activity>("to");
        QTest::addColumn<bool>("allowed");
        // The operator's starts, and the link watch's, as the rule allows them.
        const auto allowedFrom = [](Activity from, Activity to) {
            // Reconnecting counts as free, so the operator can take the link over from it:
            // Reconnecting to Monitor is allowed, Session to Monitor is not.
            const bool linkFree = from == Activity::Idle || from == Activity::Reconnecting;
            // There is no default case, so a compiler that warns about unhandled enumerators can
            // point out a new one.
            switch (to) {
            case Activity::Idle:
                return true;
            case Activity::Opening:
            case Activity::Monitor:
            case Activity::Query:
            case Activity::FirmwareUpdate:
            case Activity::Replay:
                return linkFree;
            // A session can only follow an opening; not even Idle leads to it directly.
            case Activity::Session:
                return from == Activity::Opening;
            case Activity::Reconnecting:
                return from == Activity::Idle || from == Activity::Session;
            }
            return false;
        };
        for (Activity from : all) {
            for (Activity to : all)
                QTest::addRow("%s -> %s", qPrintable(name(from)), qPrintable(name(to)))
                    << from << to << allowedFrom(from, to);
        }
    }
    void rule()
    {
        QFETCH(Activity, from);
        QFETCH(Activity, to);
        QFETCH(bool, allowed);
        ActivityState activity;
        // Done before the spy exists, so that this change is not counted with the one under test.
        activity.become(from);
        QSignalSpy changed(&activity, &ActivityState::changed);
        // Asked before start(), which changes the current activity and with it the answer.
        QCOMPARE(activity.mayStart(to), allowed);
        QCOMPARE(activity.start(to), allowed);
        QCOMPARE(activity.current(), allowed ? to : from);
        // Idle to Idle is the one pair that is allowed without being a change, so it must give no
        // signal.
        QCOMPARE(changed.size(), allowed && to != from ? 1 : 0);
    }

    // Some rows written out, so that a mistake shared by the rule and the table above cannot pass.
    void ruleByHand()
    {
        // One object goes through the whole chain: Idle, Opening, Session, Reconnecting, Opening
        // and back to Idle. The refused starts in between must leave it where it is, or the next
        // step would fail.
        ActivityState activity;
        QVERIFY(activity.start(Activity::Opening));
        QVERIFY(!activity.start(Activity::Monitor));
        QVERIFY(!activity.start(Activity::Replay));
        QVERIFY(activity.start(Activity::Session));
        QVERIFY(!activity.start(Activity::Opening));
        QVERIFY(!activity.start(Activity::FirmwareUpdate));
        QVERIFY(activity.start(Activity::Reconnecting));
        // Reconnecting leaves the link to the operator.
        QVERIFY(activity.mayStart(Activity::Replay));
        QVERIFY(activity.start(Activity::Opening));
        activity.end();
        QCOMPARE(activity.current(), Activity::Idle);
    }

    // The configuration link runs beside anything but an update or a replay, which do not start during it.
    void exchange()
    {
        ActivityState activity;
        QVERIFY(activity.mayExchange());
        QSignalSpy exchanging(&activity, &ActivityState::exchangingChanged);
        activity.setExchanging(true);
        // Setting the same value again must not signal, hence the count of 1.
        activity.setExchanging(true);
        QCOMPARE(exchanging.size(), 1);
        QVERIFY(!activity.mayStart(Activity::FirmwareUpdate));
        QVERIFY(!activity.mayStart(Activity::Replay));
        QVERIFY(activity.mayStart(Activity::Opening));
        activity.setExchanging(false);
        // Starts from Idle, since the mayStart() calls above changed nothing.
        QVERIFY(activity.start(Activity::Replay));
        QVERIFY(!activity.mayExchange());
        // start() would refuse an update during a replay, so become() is used to get there.
        activity.become(Activity::FirmwareUpdate);
        QVERIFY(!activity.mayExchange());
        activity.become(Activity::Session);
        QVERIFY(activity.mayExchange());
    }

    void texts()
    {
        QCOMPARE(ActivityState::text(Activity::Idle), QStringLiteral("idle"));
        QCOMPARE(ActivityState::text(Activity::Session), QStringLiteral("session open"));
        QCOMPARE(ActivityState::text(Activity::Monitor), QStringLiteral("serial monitor"));
        QCOMPARE(ActivityState::text(Activity::Reconnecting), QStringLiteral("reconnecting"));
        QCOMPARE(ActivityState::text(Activity::FirmwareUpdate), QStringLiteral("firmware update"));
        QCOMPARE(ActivityState::text(Activity::Replay), QStringLiteral("replaying a bus capture"));
        // Opening and Query are not spelled out above; for them just a non-empty text is required.
        for (Activity activity : all)
            QVERIFY(!ActivityState::text(activity).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestActivityState)
#include "tst_activitystate.moc"
