// Sessions end to end against pontebox-sim, over UDP and over its pseudo-terminal: the opening with the
// simulator's own and its odd replies, telegrams from its bus into the table (frames glued, split, empty),
// a command back onto its bus, the monitor, the keep-alive, and its harsh habits.

#include "hexstring.h"
#include "qtwarnings.h"
#include "simtool.h"
#include "simtranscript.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUdpSocket>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QByteArray knxProbe = "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n";
const QByteArray failed = "K.O. - communication failed...\r\n";
const QByteArray allAcknowledged = "@0x16k\r\n@MXk\r\n@F0k\r\n@bk\r\n@Y0k\r\n@lk\r\nSTART connection\r\n";

QList<QByteArray> payloads(const QSignalSpy &spy)
{
    QList<QByteArray> list;
    for (const QList<QVariant> &args : spy)
        list.append(args.at(0).value<HandledFrame>().payload);
    return list;
}

// A local UDP port that is free now, so that the tool can reopen its channel on the same port as the
// real tool does on 6969.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

class TestSessionSim : public QObject
{
    Q_OBJECT

private:
    // Opens a session; false when it did not open.
    static bool open(Tool &tool)
    {
        tool.session.openClicked();
        return tool.state.linkMode == LinkMode::Session;
    }

    // What the receive loop had to read: all the simulator sent after its "k" to "@l", less what the
    // opening took as the reply to that last step beyond the "k" (empty when the two do not agree).
    static QByteArray receiveLoopStream(const Tool &tool, const SimProcess &sim)
    {
        const QByteArray log = tool.log.toBytes();
        const qsizetype replyAt = log.indexOf("\r\n@lk") + 5;
        const QByteArray reply = log.mid(replyAt, log.indexOf("\r\nSTART connection\r\n", replyAt) - replyAt);
        const QByteArray stream = tool.sentBySimAfter(sim, "@l").mid(1);
        return stream.startsWith(reply) ? stream.mid(reply.size()) : QByteArray();
    }

    // Waits for a light row whose switch-on and switch-off telegrams are both known; 0 for none.
    static int learnedLight(Tool &tool)
    {
        int row = 0;
        runUntil(
            [&] {
                for (int r = 1; r < tool.table.rows(); ++r) {
                    if (tool.table.text(r, DeviceTable::Tipo) == u"LUCE" &&
                        !tool.rowTlg.isEmpty(r, TelegramStore::SwitchOn) &&
                        !tool.rowTlg.isEmpty(r, TelegramStore::SwitchOff)) {
                        row = r;
                        return true;
                    }
                }
                return false;
            },
            15s);
        return row;
    }

private slots:
    void init() { failOnQtWarnings(); }
    void opening_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<bool>("opened");
        for (Line channel : {Line::Serial, Line::Udp}) {
            const auto row = [channel](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", channel == Line::Serial ? "serial" : "udp", name) << channel;
            };
            row("all acknowledged") << QStringList{} << allAcknowledged << true;
            row("refused at step 1") << QStringList{"--refuse-command", "0x16"}
                                     << "@0x16e\r\n@MXk\r\n" + failed << false;
            row("refused at step 4") << QStringList{"--refuse-command", "b"}
                                     << "@0x16k\r\n@MXk\r\n@F0k\r\n@be\r\n" + failed << false;
            row("empty reply") << QStringList{"--reply", "MX="} << "@0x16k\r\n@MX\r\n" + failed << false;
            row("K") << QStringList{"--reply", "0x16=K"} << "@0x16K\r\n@MXk\r\n" + failed << false;
            row("blank before k") << QStringList{"--reply", "F0= k"} << "@0x16k\r\n@MXk\r\n@F0 k\r\n" + failed
                                  << false;
            row("k and a line end") << QStringList{"--reply", "b=k\\r\\n"}
                                    << QByteArray("@0x16k\r\n@MXk\r\n@F0k\r\n@bk\r\n\r\n@Y0k\r\n@lk\r\n"
                                                  "START connection\r\n")
                                    << true;
        }
    }
    void opening()
    {
        QFETCH(Line, channel);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, steps);
        QFETCH(bool, opened);
        SimProcess sim(SimProcess::Links::UdpAndPty, options);
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QCOMPARE(open(tool), opened);
        QCOMPARE(tool.log.toBytes(), tool.opening() + knxProbe + steps + (opened ? "" : tool.closing()));
        if (opened) {
            tool.session.closeClicked();
            QVERIFY(tool.log.toBytes().endsWith(tool.closing() + "END connection\r\n"));
        }
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Every frame the simulator sends is handled, in order, one a tick, however it travels: glued to the
    // next in one datagram or write, split over two, or followed by a frame of length 0; also those that
    // come while the opening still waits for the reply to its last step, which ends at its "k".
    void telegramsIntoTheTable_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QStringList>("options");
        for (Line channel : {Line::Serial, Line::Udp}) {
            const char *name = channel == Line::Serial ? "serial" : "udp";
            QTest::addRow("%s, KNX", name) << channel << QStringList{};
            QTest::addRow("%s, SCS", name) << channel << QStringList{"--bus", "scs"};
            QTest::addRow("%s, KNX field traffic", name) << channel << QStringList{"--traffic", "field"};
            QTest::addRow("%s, frames glued", name) << channel << QStringList{"--glue-frames", "1"};
            QTest::addRow("%s, frames split", name) << channel << QStringList{"--split-frames", "2"};
            QTest::addRow("%s, empty frames", name) << channel << QStringList{"--empty-frames", "1"};
        }
    }
    void telegramsIntoTheTable()
    {
        QFETCH(Line, channel);
        QFETCH(QStringList, options);
        SimProcess sim(SimProcess::Links::UdpAndPty, options + QStringList{"--rate", "40", "--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        QVERIFY(runUntil([&] { return handled.size() >= 40; }, 10s));
        QCOMPARE(sim.control("rate 0").left(2), QByteArray("ok"));
        runFor(400ms);
        tool.session.closeClicked();

        QVERIFY(tool.log.toBytes().contains("\r\n@lk\r\nSTART connection\r\n"));
        const QList<QByteArray> sent = SimTranscript::frames(receiveLoopStream(tool, sim));
        QVERIFY(!sent.isEmpty());
        QCOMPARE(payloads(handled), sent);
        // Each handled frame is logged in hex on a line of its own.
        for (const QByteArray &frame : sent)
            QVERIFY(tool.log.toBytes().contains("\r\n" + Hex::StringToHex(frame).toLatin1() + "\r\n"));
        QVERIFY(tool.table.rows() > 2);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // A command clicked in the table goes onto the simulated bus, which every session then sees.
    void commandOntoTheBus_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QString>("bus");
        for (Line channel : {Line::Serial, Line::Udp}) {
            const char *name = channel == Line::Serial ? "serial" : "udp";
            QTest::addRow("%s, KNX", name) << channel << QStringLiteral("knx");
            QTest::addRow("%s, SCS", name) << channel << QStringLiteral("scs");
        }
    }
    void commandOntoTheBus()
    {
        QFETCH(Line, channel);
        QFETCH(QString, bus);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--bus", bus, "--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        // A light whose switch-on and switch-off telegrams are both known.
        const int row = learnedLight(tool);
        QVERIFY(row > 0);
        const bool on = tool.table.text(row, DeviceTable::Status).startsWith(u"ON");
        const int col = on ? DeviceTable::Cmd2 : DeviceTable::Cmd1;
        const QByteArray telegram =
            tool.rowTlg.slot(row, on ? TelegramStore::SwitchOff : TelegramStore::SwitchOn);
        tool.newLog();
        handled.clear();

        tool.commands.cellClicked(row, col);
        const QByteArray echo = DeviceCommands::writeEcho(telegram);
        const QByteArray clicked = tool.newLog();
        QVERIFY2(clicked.contains(echo + "k\r\n"), clicked.toHex(' ').constData());
        QVERIFY(runUntil([&] { return payloads(handled).contains(telegram); }, 5s));
        QVERIFY(tool.receivedBySim(sim).contains(DeviceCommands::writeCommand(telegram)));
        tool.session.closeClicked();
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // The monitor: the console's banner as the reply to "@MA", typed keys one byte each, its answers as
    // they come.
    void monitorTyping_data() { addLineRows(); }
    void monitorTyping()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Monitor);
        QVERIFY(tool.log.toBytes().contains("START serial ascii monitor mode\r\n@MA"));
        tool.newLog();
        for (char key : QByteArray("hex\blp\r"))
            tool.monitor.keyTyped(key);
        QVERIFY(runUntil([&] { return tool.log.toBytes().contains("help     this list"); }, 5s));
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        QVERIFY(tool.log.toBytes().endsWith(tool.closing() + "END serial monitor mode\r\n"));
        QVERIFY(tool.receivedBySim(sim).endsWith("@MAhex\blp\r"));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // "@Keep_alive" about every 0.8 s of a quiet session on UDP; none on the serial line, where the
    // gateway would take it for a protocol error.
    void keepAlive_data() { addLineRows(); }
    void keepAlive()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QVERIFY(open(tool));
        runFor(2s);
        tool.session.closeClicked();
        const qsizetype count = tool.receivedBySim(sim).count("@Keep_alive");
        if (channel == Line::Udp)
            QVERIFY2(count >= 1 && count <= 3, qPrintable(QString::number(count)));
        else
            QCOMPARE(count, 0);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // A frame whose length byte announces more than comes: the frames before it arrive whole, its bytes
    // start the next payload, which the framing fills from the frames after it (it has no means to tell);
    // reading goes on.
    void cutFrames_data() { addLineRows(); }
    void cutFrames()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "40", "--cut-frames", "6"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        QVERIFY(runUntil([&] { return handled.size() >= 30; }, 10s));
        tool.session.closeClicked();

        const QByteArray stream = receiveLoopStream(tool, sim);
        QVERIFY(!stream.isEmpty());
        // The frames up to the first cut one (half a KNX telegram after its length byte 09).
        qsizetype at = 0;
        QList<QByteArray> whole;
        while (at + 10 <= stream.size() && stream[at + 5] != '\x09') {
            whole.append(stream.mid(at + 1, 9));
            at += 10;
        }
        const QList<QByteArray> got = payloads(handled);
        QVERIFY(got.size() > whole.size() + 5);
        QCOMPARE(got.mid(0, whole.size()), whole);
        QVERIFY(got[whole.size()].startsWith(stream.mid(at + 1, 4) + '\x09'));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Garbage between frames: its bytes are read as length bytes and the frames after them misread, as the
    // framing has no means to tell; reading goes on, the window's loop keeps turning, nothing is lost
    // from the log.
    void garbage_data() { addLineRows(); }
    void garbage()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "40", "--garbage", "3", "--seed", "7"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        // A misread length byte makes a tick wait for bytes; the wait runs the event loop meanwhile.
        QElapsedTimer sinceTurn;
        qint64 longestGap = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTurn.restart()); });
        sinceTurn.start();
        turn.start(20ms);
        QVERIFY(runUntil([&] { return handled.size() >= 20; }, 15s));
        QVERIFY2(longestGap < 400, qPrintable(QString::number(longestGap)));
        const qsizetype before = handled.size();
        QVERIFY(runUntil([&] { return handled.size() >= before + 10; }, 15s));
        tool.session.closeClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Harsh: a session that outlives the close streams on. The next opening's probe still gets its reply
    // first; the frames that come during the waits of the opening's first five steps are taken, and logged,
    // as part of that reply, those after the "k" to "@l" are the session's, and the session opens (on one
    // of a few tries, see below).
    void stickySessionReopened_data() { addLineRows(); }
    void stickySessionReopened()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--sticky", "--rate", "40"});
        QVERIFY2(sim.start(), sim.errors().constData());
        // Both openings from one local port, as the tool's 6969, so the simulator sees the same peer.
        Tool tool(channel, sim, freeUdpPort());
        QVERIFY(open(tool));
        runFor(300ms);
        tool.session.closeClicked();
        tool.newLog();
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        // A frame that lands between two steps, after one reply wait and before the next command, starts
        // that step's reply and refuses the opening, as for any reply that does not start with "k". That
        // is a matter of timing on a loaded machine, so a refused opening may be tried again.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt)
            opened = open(tool);
        QVERIFY(opened);
        const QByteArray second = tool.newLog();
        QVERIFY(second.contains("response: qkKNX 2.1\x09"));
        QVERIFY(second.contains("\r\n@lk\r\nSTART connection\r\n"));
        QVERIFY(runUntil([&] { return handled.size() >= 10; }, 5s));
        tool.session.closeClicked();
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Harsh: a gateway that never leaves its console takes the next probe for typed input and echoes it;
    // that is no answer, so the monitor does not start again.
    void stickyMonitorEnteredAgain_data() { addLineRows(); }
    void stickyMonitorEnteredAgain()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--sticky"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim, freeUdpPort());
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Monitor);
        tool.monitor.serMonitorClicked();
        tool.newLog();
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.newLog(), tool.opening() + "response: @q\r\n" + failed + tool.closing());
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        QVERIFY(!tool.loop.isActive());
    }

    // Harsh: a longer reply to "@W". The command reads one byte as its reply; the rest stays for the
    // receive loop, which reads its CR (13) as a frame's length byte and takes the LF and the next
    // bytes as that frame. Reading goes on.
    void longerWriteReply_data() { addLineRows(); }
    void longerWriteReply()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "20", "--reply", "W=k\\r\\n"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        const int row = learnedLight(tool);
        QVERIFY(row > 0);
        const QByteArray telegram = tool.rowTlg.slot(row, TelegramStore::SwitchOn);
        tool.newLog();
        tool.commands.cellClicked(row, DeviceTable::Cmd1);
        // Frames that had come before the command are handled before it goes out. After it come those the
        // gateway forwarded between the command and its reply, if any (they are no part of the reply),
        // then the misread reply.
        const qsizetype before = handled.size();
        QVERIFY(tool.newLog().contains(DeviceCommands::writeEcho(telegram) + "k\r\n"));
        QVERIFY(runUntil([&] { return handled.size() >= before + 5; }, 5s));
        const QList<QByteArray> after = payloads(handled).mid(before);
        const auto misread = std::find_if(after.cbegin(), after.cend(), [](const QByteArray &payload) {
            return payload.startsWith("\n\x09");
        });
        QVERIFY2(misread != after.cend(), after.join('|').toHex(' ').constData());
        for (auto ahead = after.cbegin(); ahead != misread; ++ahead)
            QVERIFY2(ahead->startsWith("\xBC"), ahead->toHex(' ').constData());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Commands on a bus that never pauses: frames the gateway forwards just before a command's "k" are no
    // part of the reply. Every click logs its "k", and the receive loop gets every frame the simulator
    // sent, in order.
    void commandsOnABusyBus_data() { addLineRows(); }
    void commandsOnABusyBus()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "300"});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        QSignalSpy handled(&tool.loop, &ReceiveLoop::frameHandled);
        QVERIFY(open(tool));
        const int row = learnedLight(tool);
        QVERIFY(row > 0);
        const QByteArray onLine =
            DeviceCommands::writeEcho(tool.rowTlg.slot(row, TelegramStore::SwitchOn)) + "k\r\n";
        const QByteArray offLine =
            DeviceCommands::writeEcho(tool.rowTlg.slot(row, TelegramStore::SwitchOff)) + "k\r\n";
        tool.newLog();
        constexpr int Clicks = 20;
        for (int i = 0; i < Clicks; ++i) {
            tool.commands.cellClicked(row, i % 2 == 0 ? DeviceTable::Cmd1 : DeviceTable::Cmd2);
            runFor(20ms);
        }
        const QByteArray log = tool.newLog();
        QCOMPARE(log.count(onLine) + log.count(offLine), Clicks);
        tool.session.closeClicked();

        const QList<QByteArray> sent = SimTranscript::frames(receiveLoopStream(tool, sim), true);
        const QList<QByteArray> got = payloads(handled);
        QVERIFY2(got.size() >= Clicks && got.size() <= sent.size(),
                 qPrintable(QStringLiteral("%1 frames handled of %2 sent").arg(got.size()).arg(sent.size())));
        QCOMPARE(got, sent.first(got.size()));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }
};

QTEST_GUILESS_MAIN(TestSessionSim)

#include "tst_sessionsim.moc"
