// The live view against pontebox-sim: a link lost in mid-session and found again (the pseudo-terminal
// removed and brought back, the UDP gateway's program ended and started again on its port), with
// reconnecting on and off; a quiet gateway that is not lost; and the bus health counted under the
// simulator's frame faults.

#include "bushealth.h"
#include "linkwatch.h"
#include "liveclock.h"
#include "livefeed.h"
#include "qtwarnings.h"
#include "rowactivity.h"
#include "simtool.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

namespace {

using LiveTool = Tool;

} // namespace

class TestLiveLinkSim : public QObject
{
    Q_OBJECT

private:
    // The gateway goes: its pseudo-terminal disappears, or its program ends and its UDP port is closed,
    // which the network reports to the next datagram sent there.
    static bool lose(Line channel, SimProcess &sim)
    {
        if (channel == Line::Udp)
            return sim.stop() == 0;
        return sim.control("pty vanish") == "ok pty vanish";
    }
    // It comes back: the pseudo-terminal again, or a new program on the same UDP port (returned, to be
    // kept running).
    static bool bringBack(Line channel, SimProcess &sim, std::unique_ptr<SimProcess> &again)
    {
        if (channel != Line::Udp)
            return sim.control("pty return") == "ok pty return";
        again = std::make_unique<SimProcess>(
            SimProcess::Links::UdpAndPty,
            QStringList{"--rate", "20", "--udp", QStringLiteral("127.0.0.1:%1").arg(sim.udpPort)});
        return again->start() && again->udpPort == sim.udpPort;
    }

private slots:
    void init() { failOnQtWarnings(); }
    void comesBack_data() { addLineRows(); }
    // The link goes in mid-session: one line says so, the session closes as "Close channel" closes it,
    // the tool asks again every 2 s without holding the event loop, and opens the session again once
    // the gateway is back. The table and the log are kept.
    void comesBack()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control", "--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(channel, sim);
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(runUntil([&] { return tool.table.rows() > 3; }, 10s));
        const int rowsBefore = tool.table.rows();
        const QByteArray logBefore = tool.log.toBytes();

        QVERIFY(lose(channel, sim));
        QVERIFY(runUntil([&] { return tool.state.linkMode == LinkMode::Idle; }, 10s));
        QVERIFY(!tool.loop.isActive());
        QCOMPARE(tool.core.activity().current(), Activity::Reconnecting);
        QVERIFY(tool.watch.retrying());
        const QByteArray lost = tool.log.toBytes().mid(logBefore.size());
        const QByteArray why = channel == Line::Udp ? "UDP gateway 127.0.0.1 lost: Connection refused\r\n"
                                                    : "COM2 (" + sim.ptyPath.toLatin1() +
                                                          ") lost: the serial device is gone\r\n";
        QVERIFY2(lost.contains(why + tool.closing() + "END connection\r\n"), lost.constData());

        // Attempts go on while the gateway is away; the event loop keeps turning meanwhile.
        int turns = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, [&] { ++turns; });
        counter.start(10);
        QVERIFY(runUntil([&] { return tool.watch.attempts() >= 3; }, 15s));
        counter.stop();
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        // Over about 4 s at one turn per 10 ms; a ping that held the loop for its reply time would show.
        QVERIFY2(turns > 250, QByteArray::number(turns));
        // Each attempt is not logged: once, until a minute has passed.
        QCOMPARE(tool.log.toBytes().count("reconnecting to "), 1);

        std::unique_ptr<SimProcess> again;
        QVERIFY(bringBack(channel, sim, again));
        QVERIFY(runUntil([&] { return tool.state.linkMode == LinkMode::Session; }, 15s));
        QVERIFY(tool.loop.isActive());
        QVERIFY(!tool.watch.retrying());
        QVERIFY(tool.log.toBytes().startsWith(logBefore));
        QVERIFY(tool.log.toBytes().contains("START connection\r\nlink back after "));
        QVERIFY(tool.table.rows() >= rowsBefore);
        // Telegrams flow again.
        const qint64 seen = tool.health.telegrams();
        QVERIFY(runUntil([&] { return tool.health.telegrams() > seen + 5; }, 10s));
        tool.session.closeClicked();
    }

    void staysClosedWithoutReconnect_data() { addLineRows(); }
    void staysClosedWithoutReconnect()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control", "--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(channel, sim);
        tool.watch.setReconnect(false);
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(lose(channel, sim));
        QVERIFY(runUntil([&] { return tool.state.linkMode == LinkMode::Idle; }, 10s));
        QVERIFY(!tool.watch.retrying());
        std::unique_ptr<SimProcess> again;
        QVERIFY(bringBack(channel, sim, again));
        runFor(5s);
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        QCOMPARE(tool.watch.attempts(), 0);
        QVERIFY(!tool.log.toBytes().contains("reconnecting"));
    }

    // The operator opening the channel by hand ends the retrying, and the ping lets go of the port first.
    void operatorTakesOver()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control", "--rate", "5"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(Line::Serial, sim);
        tool.session.openClicked();
        QCOMPARE(sim.control("pty vanish"), "ok pty vanish");
        QVERIFY(runUntil([&] { return tool.watch.retrying(); }, 10s));
        QCOMPARE(sim.control("pty return"), "ok pty return");
        tool.watch.stopRetrying();
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(!tool.watch.retrying());
        runFor(3s);
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(tool.frontend.messages.isEmpty());
    }

    // The monitor's device disappears: the monitor ends with a line in the log and is not reopened.
    void monitorEndsWhenItsDeviceGoes()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(Line::Serial, sim);
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Monitor);
        QCOMPARE(sim.control("pty vanish"), "ok pty vanish");
        QVERIFY(runUntil([&] { return tool.state.linkMode == LinkMode::Idle; }, 10s));
        QVERIFY(!tool.loop.isActive());
        QVERIFY(tool.log.toBytes().contains(" lost: the serial device is gone\r\nSERIAL CHANNEL CLOSED\r\n"
                                            "END serial monitor mode\r\n"));
        QVERIFY(!tool.watch.retrying());
    }

    // A quiet UDP gateway that still answers is not lost: frames keep it heard.
    void aTalkingGatewayIsNotLost()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control", "--rate", "2"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(Line::Udp, sim);
        tool.session.openClicked();
        runFor(4s);
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(!tool.log.toBytes().contains(" lost: "));
        tool.session.closeClicked();
    }

    // A gateway that says nothing on a quiet bus, and one taken off the network without a word back: a
    // gateway owes no answer to a keep-alive, so neither is lost. The session stays open well past three
    // keep-alive periods, and the opening is not sent again.
    void aQuietGatewayIsNeverLost_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("quiet bus") << QByteArray();
        QTest::newRow("off the network") << QByteArray("udp off");
    }
    void aQuietGatewayIsNeverLost()
    {
        QFETCH(QByteArray, control);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(Line::Udp, sim);
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        if (!control.isEmpty())
            QCOMPARE(sim.control(control), "ok " + control);
        const auto keepAlivePeriod = ReceiveLoop::Interval * (UdpChannel::KeepAliveTicks + 1);
        runFor(4 * keepAlivePeriod + 200ms);
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        QVERIFY(!tool.watch.retrying());
        QVERIFY(!tool.log.toBytes().contains("lost"));
        QCOMPARE(tool.log.toBytes().count("START connection"), 1);
        tool.session.closeClicked();
        if (control.isEmpty()) {
            QCOMPARE(tool.receivedBySim(sim).count("@l"), 1);
            QVERIFY(tool.receivedBySim(sim).count("@Keep_alive") >= 4);
        }
    }

    void healthCounts_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("fault");
        // Field traffic carries every kind of frame, each with its right check byte: nothing is counted.
        QTest::newRow("sound field traffic") << QStringList{"--traffic", "field", "--rate", "40"} << "";
        // One frame a second: the rest of a cut frame never comes within the frame's wait.
        QTest::newRow("cut frames") << QStringList{"--cut-frames", "2", "--rate", "1"} << "cut";
        // Stray bytes after each frame throw the framing off: what is read then is cut short, or a frame
        // whose check byte does not fit.
        QTest::newRow("garbage") << QStringList{"--garbage", "1", "--rate", "20"} << "garbage";
    }
    void healthCounts()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, fault);
        SimProcess sim(SimProcess::Links::UdpAndPty, options);
        QVERIFY2(sim.start(), sim.errors().constData());
        LiveTool tool(Line::Udp, sim);
        tool.session.openClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Session);
        const auto counted = [&] {
            if (fault == u"cut")
                return tool.health.cutFrames() >= 2;
            if (fault == u"garbage")
                return tool.health.cutFrames() + tool.health.wrongCheckBytes() >= 2;
            return tool.health.telegrams() >= 200;
        };
        QVERIFY(runUntil(counted, 40s));
        if (fault.isEmpty()) {
            QCOMPARE(tool.health.cutFrames(), 0);
            QCOMPARE(tool.health.wrongCheckBytes(), 0);
        }
        if (fault == u"cut")
            QCOMPARE(tool.health.wrongCheckBytes(), 0);
        QVERIFY(tool.health.telegramsPerSecond() > 0);
        tool.session.closeClicked();
    }
};

QTEST_GUILESS_MAIN(TestLiveLinkSim)
#include "tst_livelinksim.moc"
