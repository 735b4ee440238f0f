#include "qtwarnings.h"
#include "sessionrig.h"

using Kind = FakeGateway::Kind;

namespace {

QByteArray opening(const SessionRig &rig)
{
    return (rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n") +
           QByteArray("response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n");
}

QByteArray closing(const SessionRig &rig)
{
    return rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
}

} // namespace

// The serial monitor on both channels: "@MA" and its reply, the gateway's text as it comes, typed keys
// sent one byte each, and the monitor switched off and on again.
class TestSerialMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void monitorOnTypeAndOff_data() { addChannelRows(); }
    void monitorOnTypeAndOff()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        rig.gateway.answer("@q", {"qkKNX 2.1"});
        rig.gateway.answer("@MA", {"Pontebox console\r\n> "});
        rig.monitor.serMonitorClicked();
        QCOMPARE(rig.log.toBytes(), opening(rig) + "START serial ascii monitor mode\r\n"
                                                   "@MAPontebox console\r\n> \r\n");
        QCOMPARE(rig.state.linkMode, LinkMode::Monitor);
        QCOMPARE(rig.activities.changes, QList<Activity>{Activity::Monitor});
        QVERIFY(rig.loop.isActive());
        rig.mark = rig.log.text().size();

        // Keys go out one byte each, Enter as 13 and Backspace as 8, and are not echoed here.
        for (char key : {'a', '\r', '\b', char(0xE9)})
            rig.monitor.keyTyped(key);
        QTRY_COMPARE(rig.gateway.received(), QByteArray("@q@MAa\r\b\xE9"));
        if (rig.isUdp())
            QCOMPARE(rig.gateway.datagrams().mid(2), (QList<QByteArray>{"a", "\r", "\b", "\xE9"}));
        // The gateway's text shows as it comes, a bare CR included.
        rig.gateway.send("ab\rcd\r\n> ");
        QTRY_VERIFY(rig.log.toBytes().endsWith("> "));
        QCOMPARE(rig.newLog(), QByteArray("ab\rcd\r\n> "));

        rig.monitor.serMonitorClicked();
        QCOMPARE(rig.newLog(), closing(rig) + "END serial monitor mode\r\n");
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QCOMPARE(rig.activities.changes, (QList<Activity>{Activity::Monitor, Activity::Idle}));
        QVERIFY(!rig.loop.isActive());
        // Nothing was sent to leave the console, and keys now go nowhere.
        rig.monitor.keyTyped('b');
        QTest::qWait(20);
        QCOMPARE(rig.gateway.received(), QByteArray("@q@MAa\r\b\xE9"));
    }

    // The monitor starts whatever the gateway answers to "@MA", even nothing.
    void noReplyToMonitorCommand()
    {
        SessionRig rig(Kind::Udp);
        rig.gateway.answer("@q", {"qkKNX 2.1"});
        rig.monitor.serMonitorClicked();
        QVERIFY(rig.log.toBytes().endsWith("START serial ascii monitor mode\r\n@MA\r\n"));
        QCOMPARE(rig.state.linkMode, LinkMode::Monitor);
    }

    void connectFails()
    {
        SessionRig rig(Kind::Serial);
        rig.monitor.serMonitorClicked();
        QCOMPARE(rig.log.toBytes(), "COM port initialize\r\nTRYING communication\r\nresponse: \r\n"
                                    "K.O. - communication failed...\r\n" +
                                        rig.silenceLine() + closing(rig));
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        // Taken while the connect ran, given back when it failed.
        QCOMPARE(rig.activities.changes, (QList<Activity>{Activity::Monitor, Activity::Idle}));
        QVERIFY(!rig.loop.isActive());
    }

    // Off and on again opens the channel anew and sends "@MA" again.
    void offAndOnAgain_data() { addChannelRows(); }
    void offAndOnAgain()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        rig.gateway.answer("@q", {"qkKNX 2.1"});
        rig.gateway.answer("@MA", {"> "});
        rig.monitor.serMonitorClicked();
        rig.monitor.serMonitorClicked();
        rig.monitor.serMonitorClicked();
        QCOMPARE(rig.gateway.received(), QByteArray("@q@MA@q@MA"));
        const QByteArray on = opening(rig) + "START serial ascii monitor mode\r\n@MA> \r\n";
        QCOMPARE(rig.log.toBytes(), on + closing(rig) + "END serial monitor mode\r\n" + on);
        QCOMPARE(rig.state.linkMode, LinkMode::Monitor);
    }

    // Keys typed outside the monitor are not sent.
    void keysOutsideTheMonitor_data()
    {
        QTest::addColumn<LinkMode>("linkMode");
        QTest::newRow("idle") << LinkMode::Idle;
        QTest::newRow("session") << LinkMode::Session;
    }
    void keysOutsideTheMonitor()
    {
        QFETCH(LinkMode, linkMode);
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = linkMode;
        rig.monitor.keyTyped('a');
        QTest::qWait(20);
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
    }
};

QTEST_GUILESS_MAIN(TestSerialMonitor)

#include "tst_serialmonitor.moc"
