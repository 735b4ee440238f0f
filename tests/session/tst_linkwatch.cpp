#include "linkwatch.h"
#include "liveclock.h"
#include "qtwarnings.h"
#include "sessionrig.h"

#include <QSignalSpy>

using Kind = FakeGateway::Kind;
using namespace std::chrono_literals;

namespace {

// A session with the watch over it.
struct WatchRig : SessionRig
{
    explicit WatchRig(Kind kind) : SessionRig(kind) {}

    // The session is lost as the serial channel reports it: a read found the device gone.
    void loseSerialDevice() { emit link.serial().portLost(); }
};

} // namespace

// The link watch against a fake gateway: what counts as a lost gateway, and how it is asked back.
class TestLinkWatch : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // A gateway that answers the ping but refuses the opening is not back: the watch logs no "link back",
    // goes on retrying, and leaves longer between attempts each time.
    void pingAnsweredOpeningRefused()
    {
        WatchRig rig(Kind::Serial);
        QVERIFY(rig.sessionOn());
        rig.gateway.answer("@q", {"qkKNX 2.1"});
        rig.gateway.answer("@\x16", {"e"});
        rig.gateway.answer("@MX", {"e"});
        rig.loseSerialDevice();
        QVERIFY(QTest::qWaitFor([&] { return rig.watch.retrying(); }, 5000));
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QCOMPARE(rig.watch.retryInterval(), LinkWatch::RetryInterval);

        // Each attempt: the ping, then the opening's probe, its first two steps refused.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return rig.watch.attempts() == attempt && !rig.session.running() &&
                           rig.gateway.received().count("@MX") == attempt;
                },
                20000));
            QVERIFY(!rig.log.toBytes().contains("link back"));
            QCOMPARE(rig.state.linkMode, LinkMode::Idle);
            QVERIFY(rig.watch.retrying());
            const auto backedOff = LinkWatch::RetryInterval * (2 << (attempt - 1));
            QVERIFY(QTest::qWaitFor([&] { return rig.watch.retryInterval() == backedOff; }, 5000));
        }
        QCOMPARE(rig.gateway.received().count("@q"), 1 + 2 * 2);
        QVERIFY(!rig.log.toBytes().contains("link back"));
        QCOMPARE(rig.log.toBytes().count("K.O. - communication failed..."), 2);
        rig.watch.stopRetrying();
    }

    // From RetryInterval, twice the time after each refused opening, never more than MaxRetryInterval.
    void backOff()
    {
        std::chrono::milliseconds interval = LinkWatch::RetryInterval;
        QList<qint64> seconds;
        for (int i = 0; i < 8; ++i) {
            interval = LinkWatch::backedOff(interval);
            seconds.append(interval.count() / 1000);
        }
        QCOMPARE(seconds, (QList<qint64>{4, 8, 16, 32, 60, 60, 60, 60}));
    }

    // A quiet bus is no lost gateway: the session stays open well past three keep-alive periods in which
    // the gateway sent nothing, and nothing but the keep-alives goes to it.
    void quietGatewayStaysInSession()
    {
        WatchRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        const qsizetype sent = rig.gateway.received().size();
        rig.loop.start();
        QVERIFY(QTest::qWaitFor([&] { return rig.gateway.received().mid(sent).count("@Keep_alive") >= 4; },
                                60000));
        QTest::qWait(100);
        QCOMPARE(rig.state.linkMode, LinkMode::Session);
        QVERIFY(!rig.watch.retrying());
        QVERIFY(rig.newLog().isEmpty());
        const QByteArray after = rig.gateway.received().mid(sent);
        QVERIFY2(after.startsWith("@Keep_alive@Keep_alive@Keep_alive"), after.constData());
        QCOMPARE(after, QByteArray("@Keep_alive").repeated(after.count("@Keep_alive")));
        rig.loop.stop();
    }

    // A UDP gateway whose port has closed: the system turns the next keep-alive away, the session closes
    // with one line that says why, and the watch asks until the gateway is back.
    void closedPortLosesTheGateway()
    {
        WatchRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        rig.loop.start();
        rig.gateway.closePort();
        QVERIFY(QTest::qWaitFor([&] { return rig.state.linkMode == LinkMode::Idle; }, 10000));
        QVERIFY(rig.watch.retrying());
        QCOMPARE(rig.newLog(), QByteArray("UDP gateway 127.0.0.1 lost: Connection refused\r\n"
                                          "UDP CHANNEL CLOSED\r\nEND connection\r\n"));

        rig.gateway.answer("@q", {"qkKNX 2.1"});
        rig.answerOpening();
        QVERIFY(rig.gateway.reopenPort());
        QVERIFY(QTest::qWaitFor([&] { return rig.state.linkMode == LinkMode::Session; }, 20000));
        QVERIFY(!rig.watch.retrying());
        QVERIFY(rig.log.toBytes().endsWith("START connection\r\nlink back after 1 attempt(s)\r\n"));
        rig.session.closeClicked();
    }
};

QTEST_GUILESS_MAIN(TestLinkWatch)

#include "tst_linkwatch.moc"
