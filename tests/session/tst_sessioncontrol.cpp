/*
 * Runs the open, close and query handlers against a scripted gateway on a serial line or UDP and
 * compares the log byte for byte. An opening sends "@q" first and, once that is answered well, up
 * to six steps from "@\x16" to "@l", whose replies must begin with "k". Each test builds its own
 * SessionRig, scripts the replies before the click, and then reads back what it needs of the log,
 * the bytes received, the link mode, the activity changes and the caption. The handlers return
 * when their waits are over, so the checks can follow the click directly.
 */
#include "probereplies.h"
#include "qtwarnings.h"
#include "sessionrig.h"

#include <QTimer>

#include <cerrno>

using Kind = FakeGateway::Kind;
using Opening = SessionControl::Opening;

namespace {

// The serial log has a second line because "TRYING communication" follows once the port is open. A
// port that cannot open logs the first line alone, so queryOnAPortThatCannotOpen() spells out its
// log instead of using this.
QByteArray opening(const SessionRig &rig)
{
    return rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
}

// Ends the log of a refused or unanswered opening and of a query that ran. After a running session
// is closed, "END connection" still follows it.
QByteArray closing(const SessionRig &rig)
{
    return rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
}

// What the probe reply "qkKNX 2.1" leaves in the log: the response line shows it whole, while the
// firmware line drops the leading "qk".
const QByteArray knxProbe = "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n";
const QByteArray failed = "K.O. - communication failed...\r\n";

// KNX group writes of 1 to 0B/13 and to 0B/15.
const QByteArray knxOn = QByteArray::fromHex("BC11010B13E100812B");
const QByteArray knxOther = QByteArray::fromHex("BC11010B15E1008129");

} // namespace

// "Open channel", "Close channel" and "query firmware" against a fake gateway, on both channels.
class TestSessionControl : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and again for every data row, so each case
    // starts with the setting made anew.
    void init() { failOnQtWarnings(); }
    void open_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<QByteArray>>("replies"); // to the opening steps; missing ones are "k"
        QTest::addColumn<QByteArray>("steps");          // what the steps log
        QTest::addColumn<QByteArray>("sent");           // everything after "@q"
        QTest::addColumn<bool>("opened");

        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            // Streams the kind into the new row, so each use below adds just the other four
            // columns, in column order. The return type is written out because a plain auto would
            // try to copy the QTestData, which cannot be copied.
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            // A reply that begins with "k" acknowledges, whatever follows; it is logged whole.
            row("all acknowledged") << QList<QByteArray>{"k", "k", "k\r\n", "k", "kOK", "k"}
                                    << QByteArray("@0x16k\r\n@MXk\r\n@F0k\r\n\r\n@bk\r\n@Y0kOK\r\n@lk\r\n"
                                                  "START connection\r\n")
                                    << QByteArray("@\x16@MX@F0@b@Y0@l") << true;
            // A silent or refused first step still lets "@MX" go out, then the rest is skipped.
            row("step 1 unanswered") << QList<QByteArray>{""} << "@0x16\r\n@MXk\r\n" + failed
                                     << QByteArray("@\x16@MX") << false;
            // Both replies are scripted here, since a missing second one would count as "k". The
            // row above relies on that default: its "@MX" is acknowledged, yet the opening still
            // fails because of step 1.
            row("step 1 refused, step 2 too") << QList<QByteArray>{"e", "e"} << "@0x16e\r\n@MXe\r\n" + failed
                                              << QByteArray("@\x16@MX") << false;
            // The steps after a refusal are not sent: "@b" is the fourth command, and neither
            // "@Y0" nor "@l" reaches the gateway.
            row("step 4 refused") << QList<QByteArray>{"k", "k", "k", "e"}
                                  << "@0x16k\r\n@MXk\r\n@F0k\r\n@be\r\n" + failed
                                  << QByteArray("@\x16@MX@F0@b") << false;
            // Silence counts as a refusal from step 2 on as well. The log then shows the bare
            // command, "@F0" with nothing behind it, and "@b" never goes out.
            row("silent from step 3")
                << QList<QByteArray>{"k", "k", ""} << "@0x16k\r\n@MXk\r\n@F0\r\n" + failed
                << QByteArray("@\x16@MX@F0") << false;
            // The acknowledgement is the lower-case byte in first place. This row and the next
            // hold that against a comparison that ignores case or trims blanks.
            row("upper-case K") << QList<QByteArray>{"k", "K"} << "@0x16k\r\n@MXK\r\n" + failed
                                << QByteArray("@\x16@MX") << false;
            row("blank before k") << QList<QByteArray>{"k", " k"} << "@0x16k\r\n@MX k\r\n" + failed
                                  << QByteArray("@\x16@MX") << false;
        }
    }
    // The probe always gets a good answer here, so a failure comes from the steps and gives
    // Refused. The case without an answer to the probe, NotReached, is in connectFails().
    void open()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QByteArray, steps);
        QFETCH(QByteArray, sent);
        QFETCH(bool, opened);

        SessionRig rig(kind);
        rig.answerOpening("qkKNX 2.1", replies);
        QCOMPARE(rig.session.openClicked(), opened ? Opening::Opened : Opening::Refused);

        // A refused opening closes the channel itself, so the closing line is expected without a
        // call to closeClicked(). An opened one ends with the "START connection" that its steps
        // column already holds.
        QCOMPARE(rig.log.toBytes(), opening(rig) + knxProbe + steps + (opened ? "" : closing(rig)));
        QCOMPARE(rig.gateway.received(), "@q" + sent);
        QCOMPARE(rig.state.linkMode, opened ? LinkMode::Session : LinkMode::Idle);
        QCOMPARE(rig.loop.isActive(), opened);
        // The list needs its outer parentheses: the preprocessor does not treat braces as
        // grouping, so the comma inside would split the macro's arguments.
        QCOMPARE(rig.activities.changes,
                 (QList<Activity>{Activity::Opening, opened ? Activity::Session : Activity::Idle}));
        QCOMPARE(rig.frontend.caption,
                 opened ? QStringLiteral("Ponteva - KNX MODE") : QStringLiteral("Ponteva"));
        // Datagram 0 is the probe "@q", so the two halves of step 1 are datagrams 1 and 2. The
        // joined bytes compared above cannot show this split.
        if (rig.isUdp()) // step 1 is two writes, so two datagrams
            QVERIFY(rig.gateway.datagrams().mid(1, 2) == (QList<QByteArray>{"@", "\x16"}));
    }

    // A refusal flushes what the reply read left before the channel closes.
    void refusalFlushesTheRest()
    {
        SessionRig rig(Kind::Udp);
        // The reply is 1 + 1023 + 4 = 1028 bytes. One reply read takes 1024 of them, "e" and the
        // dots, and leaves "tail", which the flush logs as 7461696C.
        rig.answerOpening("qkKNX 2.1", {"k", "e" + QByteArray(1023, '.') + "tail"});
        rig.session.openClicked();
        QVERIFY(
            rig.log.toBytes().endsWith(failed + "4 bytes flushed: \r\n7461696C\r\nUDP CHANNEL CLOSED\r\n"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The gateway forwards bus frames from its acknowledgement of "@l" on, and they may come within that
    // reply's wait: the "@l" line shows the acknowledgement alone, and the frames are logged and decoded
    // by the receive loop once the session runs, in order. A refusal is still logged whole.
    void framesAfterTheLastAcknowledgement_data()
    {
        // The log differs by what follows the "k". Frames directly behind it are held back and the
        // line is just "@lk"; a CR LF that belongs to the acknowledgement is still logged, which
        // gives the empty line in the second row.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<QByteArray>>("pieces"); // the reply to "@l", 50 ms apart
        QTest::addColumn<QByteArray>("steps");
        QTest::addColumn<bool>("opened");

        const QByteArray frames = SessionRig::framed({knxOn, knxOther});
        const QByteArray acknowledged = "@0x16k\r\n@MXk\r\n@F0k\r\n@bk\r\n@Y0k\r\n";
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            row("k, frames in the same piece")
                << QList<QByteArray>{"k" + frames} << acknowledged + "@lk\r\nSTART connection\r\n"
                << true;
            row("k CR LF, frames after a pause")
                << QList<QByteArray>{"k\r\n", frames} << acknowledged + "@lk\r\n\r\nSTART connection\r\n"
                << true;
            row("K, frames") << QList<QByteArray>{"K" + frames}
                             << acknowledged + "@lK" + frames + "\r\n" + failed << false;
        }
    }
    void framesAfterTheLastAcknowledgement()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, steps);
        QFETCH(bool, opened);

        SessionRig rig(kind);
        rig.gateway.answer("@q", {"qkKNX 2.1"});
        // Just the first five steps are scripted here. "@l" gets its own answer below, in pieces
        // with a gap, so that frames can arrive while the opening still waits for that reply.
        for (const char *command : {"@\x16", "@MX", "@F0", "@b", "@Y0"})
            rig.gateway.answer(command, {"k"});
        rig.gateway.answer("@l", pieces, std::chrono::milliseconds(50));
        rig.session.openClicked();
        // Stopped so that the two ticks below drive the receive loop by hand, one frame for each.
        rig.loop.stop();
        QCOMPARE(rig.log.toBytes(), opening(rig) + knxProbe + steps + (opened ? "" : closing(rig)));
        if (!opened)
            return;

        // Set behind the opening's lines, so that newLog() returns just what the ticks add.
        rig.mark = rig.log.toBytes().size();
        rig.loop.tick();
        rig.loop.tick();
        // The frames come out in the order they arrived and without what framed() put around them:
        // nine bytes each, every byte followed by a blank.
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 13 E1 00 81 2B \r\nBC 11 01 0B 15 E1 00 81 29 \r\n"));
        QCOMPARE(rig.table.rows(), 3);
        // The frames land in rows 1 and 2, and the column shows the low byte of the group address:
        // 0B/13 gives "13".
        QCOMPARE(rig.table.text(1, DeviceTable::Adrs), QStringLiteral("13"));
        QCOMPARE(rig.table.text(2, DeviceTable::Adrs), QStringLiteral("15"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    void connectFails_data() { addChannelRows(); }
    // No answer is scripted, so the gateway stays silent on "@q". The opening ends there with
    // NotReached, not Refused, and no step is sent.
    void connectFails()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QCOMPARE(rig.session.openClicked(), Opening::NotReached);
        QCOMPARE(rig.log.toBytes(),
                 opening(rig) + "response: \r\n" + failed + rig.silenceLine() + closing(rig));
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QVERIFY(!rig.loop.isActive());
        QCOMPARE(rig.activities.changes, (QList<Activity>{Activity::Opening, Activity::Idle}));
    }

    void close_data() { addChannelRows(); }
    void close()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        rig.answerOpening();
        rig.session.openClicked();
        QCOMPARE(rig.state.linkMode, LinkMode::Session);
        // The log's length after the opening. Comparing from here on also catches a second set of
        // closing lines after the second click.
        const qsizetype opened = rig.log.toBytes().size();

        rig.session.closeClicked();
        QCOMPARE(rig.log.toBytes().mid(opened), closing(rig) + "END connection\r\n");
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
        QVERIFY(!rig.loop.isActive());
        QCOMPARE(rig.activities.changes,
                 (QList<Activity>{Activity::Opening, Activity::Session, Activity::Idle}));
        QCOMPARE(rig.frontend.caption, QStringLiteral("Ponteva"));
        // Nothing goes to the gateway to end the session.
        QCOMPARE(rig.gateway.received(), QByteArray("@q@\x16@MX@F0@b@Y0@l"));

        // A second close, or a close from the idle window, does nothing.
        rig.session.closeClicked();
        QCOMPARE(rig.log.toBytes().mid(opened), closing(rig) + "END connection\r\n");
    }

    // Open, the query and the monitor start only when nothing else holds the link.
    void nothingStartsOutsideTheIdleWindow_data()
    {
        QTest::addColumn<Activity>("activity");
        QTest::addColumn<LinkMode>("linkMode");
        QTest::newRow("session") << Activity::Session << LinkMode::Session;
        QTest::newRow("monitor") << Activity::Monitor << LinkMode::Monitor;
        // In this row and the next the link mode is Idle, so the refusal has to come from the
        // activity alone.
        QTest::newRow("firmware update") << Activity::FirmwareUpdate << LinkMode::Idle;
        QTest::newRow("replay") << Activity::Replay << LinkMode::Idle;
    }
    void nothingStartsOutsideTheIdleWindow()
    {
        QFETCH(Activity, activity);
        QFETCH(LinkMode, linkMode);
        SessionRig rig(Kind::Udp);
        // Set with become(), which does not ask the rule; start() would refuse Session from Idle.
        rig.core.activity().become(activity);
        rig.state.linkMode = linkMode;
        // Started first, so that the isActive() check below shows that the refused clicks did not
        // stop a loop they do not own.
        rig.loop.start();
        QCOMPARE(rig.session.openClicked(), Opening::NotStarted);
        // A query that may not start returns 1, the same value as one whose port cannot open. The
        // empty log tells the two apart.
        QCOMPARE(rig.session.queryClicked(), 1);
        // Left out in the monitor row, where the monitor is itself what holds the link.
        if (activity != Activity::Monitor)
            rig.monitor.serMonitorClicked();
        QVERIFY(rig.log.toBytes().isEmpty());
        QVERIFY(rig.gateway.received().isEmpty());
        QVERIFY(rig.loop.isActive());
        QCOMPARE(rig.state.linkMode, linkMode);
        QCOMPARE(rig.core.activity().current(), activity);
    }

    // Handlers entered from inside the opening's waits (whose event loops let timers and sockets run) do
    // nothing: one sequence runs at a time.
    void noSecondSequenceInsideTheFirst()
    {
        SessionRig rig(Kind::Serial);
        rig.answerOpening();
        int entered = 0;
        // 800 ms falls inside the opening's waits. If the opening ever got faster than that, the
        // timer would not have fired when openClicked() returns, and the check of "entered" would
        // fail instead of the test passing without testing anything.
        QTimer::singleShot(800, &rig.gateway, [&] {
            // Counted before the comparison, because a failing QCOMPARE returns from the lambda at
            // once.
            ++entered;
            QCOMPARE(rig.session.openClicked(), Opening::NotStarted);
            rig.session.queryClicked();
            rig.session.closeClicked();
            rig.monitor.serMonitorClicked();
        });
        QCOMPARE(rig.session.openClicked(), Opening::Opened);
        QCOMPARE(entered, 1);
        QCOMPARE(rig.gateway.received(), QByteArray("@q@\x16@MX@F0@b@Y0@l"));
        // An unbroken log with no closing line shows that the closeClicked() in the middle was
        // ignored too.
        QCOMPARE(rig.log.toBytes(),
                 opening(rig) + knxProbe +
                     "@0x16k\r\n@MXk\r\n@F0k\r\n@bk\r\n@Y0k\r\n@lk\r\nSTART connection\r\n");
        QCOMPARE(rig.state.linkMode, LinkMode::Session);
    }

    void query_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ProbeReply>("reply");
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            for (const ProbeReply &reply : probeReplies())
                QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", reply.name) << kind << reply;
        }
    }
    // Runs each probe reply twice on one rig. An empty reply stands for a silent gateway: no
    // answer is scripted, and the silence line is expected before the closing one.
    void query()
    {
        QFETCH(Kind, kind);
        QFETCH(ProbeReply, reply);

        SessionRig rig(kind);
        if (!reply.reply.isEmpty())
            rig.gateway.answer("@q", reply.pieces(), ProbeReply::PieceGap);
        QCOMPARE(rig.session.queryClicked(), reply.result);

        QCOMPARE(rig.log.toBytes(),
                 opening(rig) + reply.log + (reply.reply.isEmpty() ? rig.silenceLine() : "") + closing(rig));
        // The mode shows from the answer until the close puts "Ponteva" back.
        QCOMPARE(rig.frontend.captions, reply.captions() << QStringLiteral("Ponteva"));
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QVERIFY(rig.frontend.messages.isEmpty());
        // A query opens and closes the channel under its own activity. It passes through neither
        // Opening nor Session and does not start the receive loop.
        QCOMPARE(rig.activities.changes, (QList<Activity>{Activity::Query, Activity::Idle}));
        QVERIFY(!rig.loop.isActive());
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QVERIFY(rig.link.SerBuffer().isEmpty());

        // Closed again: the port or the local UDP port is free for the next query.
        if (!reply.reply.isEmpty())
            rig.gateway.answer("@q", reply.pieces(), ProbeReply::PieceGap);
        // The same result again, with no message, shows that the first query released the channel;
        // a port that cannot open would show a message.
        QCOMPARE(rig.session.queryClicked(), reply.result);
        QVERIFY(rig.frontend.messages.isEmpty());
    }

    // After a good answer the query flushes whatever came beyond the reply read.
    void queryFlushesTheRest()
    {
        SessionRig rig(Kind::Udp);
        // "qkKNX" and 1019 dots fill the 1024 bytes of one reply read, so "tail" is left for the
        // flush.
        rig.gateway.answer("@q", {"qkKNX" + QByteArray(1019, '.') + "tail"});
        QCOMPARE(rig.session.queryClicked(), 0);
        QVERIFY(rig.log.toBytes().endsWith("4 bytes flushed: \r\n7461696C\r\nUDP CHANNEL CLOSED\r\n"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    void queryOnAPortThatCannotOpen()
    {
        SessionRig rig(Kind::Serial);
        rig.link.modComm().setDevicePath(1, QStringLiteral("/nonexistent/ttyPonteva-sessioncontrol"));
        QCOMPARE(rig.session.queryClicked(), 1);
        // The system's own text for ENOENT is asked for rather than spelled out, so the test does
        // not depend on its wording.
        QCOMPARE(rig.frontend.messages,
                 QList<QString>{"COM Error: Error (1): CommOpen (CreateFile) - " + qt_error_string(ENOENT) +
                                "\nDevice: /nonexistent/ttyPonteva-sessioncontrol"});
        QCOMPARE(rig.log.toBytes(), QByteArray("COM port initialize\r\nSERIAL CHANNEL CLOSED\r\n"));
        // The close runs even though the port never opened, and sets the plain caption; no mode
        // was shown before it.
        QCOMPARE(rig.frontend.captions, QList<QString>{QStringLiteral("Ponteva")});
    }
};

// The waits and the timer need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSessionControl)

#include "tst_sessioncontrol.moc"
