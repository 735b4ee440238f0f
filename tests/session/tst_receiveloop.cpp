#include "firmwareframes.h"
#include "firmwaretransfer.h"
#include "hexstring.h"
#include "linkfirmwaresink.h"
#include "qtwarnings.h"
#include "sessionrig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <optional>

using Kind = FakeGateway::Kind;

namespace {

// A KNX group write of 1 to 0B/13, and of 0 to the same address; and an SCS "on" to line 12, address 31.
const QByteArray knxOn = QByteArray::fromHex("BC11010B13E100812B");
const QByteArray knxOff = QByteArray::fromHex("BC11010B13E100802A");
const QByteArray scsOn = QByteArray::fromHex("A83100120023A3");
// Group writes of 1 to 0B/15 and 0B/16, and a dim-up telegram to 0B/14.
const QByteArray knxOther = QByteArray::fromHex("BC11010B15E1008129");
const QByteArray knxThird = QByteArray::fromHex("BC11010B16E100812E");
const QByteArray knxDimUp = QByteArray::fromHex("BC11010B14E1008924");

const QByteArray accepted = QByteArray::fromHex("050020002020");

// An image of two data blocks (all bytes 0x11), the rest erased.
QString writeImage(const QTemporaryDir &dir)
{
    QByteArray image(0xF800, char(0xFF));
    image.replace(0, 128, QByteArray(128, char(0x11)));
    const QString path = dir.filePath(QStringLiteral("temp.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        return QString();
    return path;
}

// A firmware update on a rig's receive loop, of the image writeImage() makes.
struct UpdateOnRig
{
    explicit UpdateOnRig(SessionRig &rig) : sink(rig.link, rig.loop), transfer(rig.state, rig.log, sink)
    {
        rig.loop.setFirmwareTransfer(&transfer);
    }
    [[nodiscard]] bool start() { return transfer.start(writeImage(dir)).isEmpty(); }

    QTemporaryDir dir;
    LinkFirmwareSink sink;
    FirmwareTransfer transfer;
};

QByteArray blockFrames(quint16 address, const QByteArray &block)
{
    QByteArray bytes;
    for (const QByteArray &payload : FirmwareFrames::blockPayloads(address, block))
        bytes += FirmwareFrames::frame(payload);
    return bytes;
}

// What a session made of the bytes it received.
struct SessionOutcome
{
    QByteArray log;     // since the session opened
    QStringList table;  // a row a line: its texts, then each cell's colour and bold flag
    QStringList store;  // a row's slots a line
    QStringList frames; // each frame as the loop reported it
    QString health;     // the bus health's counts
    quint64 ticks = 0;
};

// Ticks until the received bytes are all taken and three ticks in a row found nothing.
void tickUntilQuiet(SessionRig &rig)
{
    for (int quiet = 0; quiet < 3;) {
        const qint64 logged = rig.log.text().size();
        const bool waiting = !rig.link.SerBuffer().isEmpty();
        rig.loop.tick();
        const bool found = waiting || !rig.link.SerBuffer().isEmpty() || rig.log.text().size() != logged;
        quiet = found ? 0 : quiet + 1;
    }
}

// A KNX session on a fresh rig whose ticks take frames within `budget`; each piece is sent and has reached
// the tool's side before the ticks that take it.
std::optional<SessionOutcome> runSession(Kind kind, const QList<QByteArray> &pieces,
                                         std::chrono::microseconds budget)
{
    SessionRig rig(kind);
    if (!rig.sessionOn())
        return std::nullopt;
    rig.loop.setBacklogBudget(budget);
    SessionOutcome outcome;
    QObject::connect(&rig.loop, &ReceiveLoop::frameHandled, [&outcome](const HandledFrame &frame) {
        outcome.frames.append(QStringLiteral("%1 of %2, check %3, found %4")
                                  .arg(QString::fromLatin1(frame.payload.toHex()))
                                  .arg(frame.announced)
                                  .arg(int(frame.checkByte))
                                  .arg(decodedText(frame.decoded)));
    });
    for (const QByteArray &piece : pieces) {
        if (!rig.sendUnread(piece))
            return std::nullopt;
        tickUntilQuiet(rig);
    }
    outcome.log = rig.newLog();
    for (int row = 0; row < rig.table.rows(); ++row) {
        QString line = rowText(rig.table, row);
        for (int col = 0; col < rig.table.cols(); ++col)
            line +=
                u' ' + colourName(rig.table.background(row, col)) + (rig.table.bold(row, col) ? u'B' : u'-');
        outcome.table.append(line);
    }
    for (int row = 0; row < rig.rowTlg.rowCount(); ++row)
        outcome.store.append(slotText(rig.rowTlg, row));
    outcome.health = QStringLiteral("telegrams %1, cut %2, wrong check bytes %3")
                         .arg(rig.health.telegrams())
                         .arg(rig.health.cutFrames())
                         .arg(rig.health.wrongCheckBytes());
    outcome.ticks = rig.loop.ticks();
    return outcome;
}

} // namespace

// The tick of Timer1, driven by hand: what each tick reads, logs and decodes in each linkMode, the UDP
// keep-alive, the firmware branch, and one tick at a time.
class TestReceiveLoop : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // Frames that wait are all handled in one tick, in order, whether they came in one piece or one piece
    // (datagram, write) each.
    void backlogInOneTick_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("onePiece");
        QTest::newRow("serial, one piece") << Kind::Serial << true;
        QTest::newRow("serial, a piece each") << Kind::Serial << false;
        QTest::newRow("udp, one piece") << Kind::Udp << true;
        QTest::newRow("udp, a piece each") << Kind::Udp << false;
    }
    void backlogInOneTick()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, onePiece);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        const QList<QByteArray> frames = {QByteArray::fromHex("AABBCC"), knxOn, knxOther, knxOff};
        if (onePiece) {
            QVERIFY(rig.sendUnread(SessionRig::framed(frames)));
        } else {
            for (const QByteArray &frame : frames)
                QVERIFY(rig.sendUnread(SessionRig::framed({frame})));
        }

        rig.loop.tick();
        // The first is too short for a KNX telegram: only logged.
        QCOMPARE(rig.newLog(), QByteArray("AA BB CC \r\n"
                                          "BC 11 01 0B 13 E1 00 81 2B \r\n"
                                          "BC 11 01 0B 15 E1 00 81 29 \r\n"
                                          "BC 11 01 0B 13 E1 00 80 2A \r\n"));
        QCOMPARE(rowText(rig.table, 1), QStringLiteral("0B|13||LUCE||80 |OFF |ON  |OFF |||"));
        QCOMPARE(rig.table.text(2, DeviceTable::Adrs), QStringLiteral("15"));
        QCOMPARE(rig.rowTlg.slot(1, TelegramStore::SwitchOn), knxOn);
        QCOMPARE(handled.size(), 4);
        for (qsizetype i = 0; i < frames.size(); ++i)
            QCOMPARE(handled.at(i).at(0).value<HandledFrame>().payload, frames.at(i));
        QVERIFY(rig.link.SerBuffer().isEmpty());

        rig.loop.tick();
        QVERIFY(rig.newLog().isEmpty());
        QCOMPARE(handled.size(), 4);
    }

    // Frames that arrive while a tick works off a backlog are taken in the same tick: each datagram that
    // completes a frame is polled for. (A datagram on 127.0.0.1 is in the socket when the send returns.)
    void framesArrivingDuringTheTick()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        const QByteArray later = SessionRig::framed({knxOther, knxOff});
        connect(
            &rig.loop, &ReceiveLoop::frameHandled, &rig.gateway,
            [&] {
                for (char byte : later)
                    rig.gateway.send(QByteArray(1, byte));
            },
            Qt::SingleShotConnection);
        rig.loop.tick();
        QCOMPARE(handled.size(), 3);
        QCOMPARE(handled.at(2).at(0).value<HandledFrame>().payload, knxOff);
    }

    // The budget ends a tick's work on a backlog, whatever still waits: with none a tick takes one frame,
    // and a backlog far beyond what a tick can do in its budget takes several ticks, none of its frames
    // lost or taken out of turn.
    void budgetEndsATick()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        rig.loop.setBacklogBudget(std::chrono::microseconds(0));
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn, knxOther, knxOff})));
        rig.loop.tick();
        QCOMPARE(handled.size(), 1);
        rig.loop.tick();
        QCOMPARE(handled.size(), 2);
        rig.loop.tick();
        QCOMPARE(handled.size(), 3);
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 13 E1 00 81 2B \r\n"
                                          "BC 11 01 0B 15 E1 00 81 29 \r\n"
                                          "BC 11 01 0B 13 E1 00 80 2A \r\n"));

        // Each frame is logged and decoded (microseconds), so this many take far longer than the budget.
        rig.loop.setBacklogBudget(ReceiveLoop::BacklogBudget);
        handled.clear();
        constexpr int backlog = 20000;
        QList<QByteArray> frames;
        for (int i = 0; i < backlog; ++i)
            frames.append(i % 2 ? knxOff : knxOn);
        // In datagrams of a size a socket takes.
        for (qsizetype from = 0; from < backlog; from += 1000)
            QVERIFY(rig.receiveUnread(SessionRig::framed(frames.mid(from, 1000))));
        rig.loop.tick();
        QVERIFY2(handled.size() > 1 && handled.size() < backlog, QByteArray::number(handled.size()));
        int ticks = 1;
        while (!rig.link.SerBuffer().isEmpty() && ticks < backlog) {
            rig.loop.tick();
            ++ticks;
        }
        QVERIFY(ticks > 1);
        QCOMPARE(handled.size(), backlog);
        for (int i = 0; i < backlog; ++i)
            QCOMPARE(handled.at(i).at(0).value<HandledFrame>().payload, frames.at(i));
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("OFF "));
    }

    // The same bytes give the same session whether a tick takes one frame or works off what waits: the
    // log byte for byte, every cell of the table, the telegram store, each frame as reported and the bus
    // health's counts. The stream holds frames of length 0, one too short to decode, a frame cut short
    // whose rest comes after its wait (and is read as a frame of its own) and whole frames behind each.
    void backlogAsOneFrameATick_data() { addChannelRows(); }
    void backlogAsOneFrameATick()
    {
        QFETCH(Kind, kind);
        const QList<QByteArray> pieces = {
            SessionRig::framed({knxOn, {}, QByteArray::fromHex("AABBCC"), knxOther, {}, knxDimUp}) +
                QByteArray::fromHex("05AABB"),
            QByteArray::fromHex("02DDEE") + SessionRig::framed({knxOff, {}, knxThird}) +
                QByteArray::fromHex("07"),
            SessionRig::framed({knxOn, QByteArray::fromHex("BC11010B13E10081D4")}),
        };
        const auto oneATick = runSession(kind, pieces, std::chrono::microseconds(0));
        const auto backlog = runSession(kind, pieces, ReceiveLoop::BacklogBudget);
        QVERIFY(oneATick && backlog);
        QCOMPARE(backlog->log, oneATick->log);
        QCOMPARE(backlog->table, oneATick->table);
        QCOMPARE(backlog->store, oneATick->store);
        QCOMPARE(backlog->frames, oneATick->frames);
        QCOMPARE(backlog->health, oneATick->health);
        // What the stream gives, so that the two cannot agree on too little: eleven frames, two of them
        // cut (one before its first byte, so no telegram), two with a wrong check byte (knxOther's is
        // wrong too); the title row and two devices, a dimmer and a shutter, each heard at two addresses.
        QCOMPARE(oneATick->frames.size(), 11);
        QCOMPARE(oneATick->health, QStringLiteral("telegrams 10, cut 2, wrong check bytes 2"));
        QVERIFY(oneATick->log.contains("AA BB \r\nDD EE \r\n"));
        QCOMPARE(oneATick->table.size(), 3);
        QVERIFY(backlog->ticks < oneATick->ticks);
    }
    // The frame goes to the decoder of the bus, and what the loop reports of it is what was found once:
    // the rows updated and what they were told, the verdict on the check byte.
    void decoderFollowsBusMode_data()
    {
        QTest::addColumn<QByteArray>("probeReply");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("row"); // row 1 afterwards; empty: no row
        QTest::addColumn<QString>("found");
        QTest::addColumn<CheckBytes::Verdict>("checkByte");
        using V = CheckBytes::Verdict;
        QTest::newRow("KNX") << QByteArray("qkKNX 2.1") << knxOn
                             << QStringLiteral("0B|13||LUCE||81 |ON  |ON  |OFF |||") << QStringLiteral("1 on")
                             << V::Right;
        // The check byte is only counted; the frame is decoded as it is.
        QTest::newRow("KNX, check byte wrong")
            << QByteArray("qkKNX 2.1") << QByteArray::fromHex("BC11010B13E10081D4")
            << QStringLiteral("0B|13||LUCE||81 |ON  |ON  |OFF |||") << QStringLiteral("1 on") << V::Wrong;
        QTest::newRow("KNX frame to an SCS gateway")
            << QByteArray("qkSCS 2.1") << knxOn << QString() << QString() << V::None;
        QTest::newRow("SCS") << QByteArray("qkSCS 2.1") << scsOn
                             << QStringLiteral("12|31||LUCE||00 |ON  |ON  |OFF |||") << QStringLiteral("1 on")
                             << V::Right;
        QTest::newRow("SCS, check byte wrong")
            << QByteArray("qkSCS 2.1") << QByteArray::fromHex("A83100120124A3")
            << QStringLiteral("12|31||LUCE||01 |OFF |ON  |OFF |||") << QStringLiteral("1 off") << V::Wrong;
        // "k" alone names no bus: frames are only logged.
        QTest::newRow("bus not known") << QByteArray("qk") << knxOn << QString() << QString() << V::None;
    }
    void decoderFollowsBusMode()
    {
        QFETCH(QByteArray, probeReply);
        QFETCH(QByteArray, frame);
        QFETCH(QString, row);
        QFETCH(QString, found);
        QFETCH(CheckBytes::Verdict, checkByte);
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn(probeReply));
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        QVERIFY(rig.receiveUnread(SessionRig::framed({frame})));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), Hex::StringToHex(frame).toLatin1() + "\r\n");
        QCOMPARE(rig.table.rows(), row.isEmpty() ? 1 : 2);
        if (!row.isEmpty())
            QCOMPARE(rowText(rig.table, 1), row);
        QCOMPARE(handled.size(), 1);
        const auto reported = handled.at(0).at(0).value<HandledFrame>();
        QCOMPARE(reported.payload, frame);
        QCOMPARE(reported.busMode, rig.state.busMode);
        QCOMPARE(reported.announced, frame.size());
        QVERIFY(!reported.isCut());
        QCOMPARE(decodedText(reported.decoded), found);
        QCOMPARE(reported.checkByte, checkByte);
    }

    // A frame announced longer than what comes is logged and decoded as it is once the wait is spent;
    // what comes later starts the next frame, its first byte read as a length.
    void cutFrame_data() { addChannelRows(); }
    void cutFrame()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        QVERIFY(rig.receiveUnread(QByteArray::fromHex("05AABBCC")));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("AA BB CC \r\n"));
        QCOMPARE(handled.size(), 1);
        const auto cut = handled.at(0).at(0).value<HandledFrame>();
        QCOMPARE(cut.payload, QByteArray::fromHex("AABBCC"));
        QCOMPARE(cut.announced, 5);
        QVERIFY(cut.isCut());
        rig.loop.tick();
        QVERIFY(rig.newLog().isEmpty());

        QVERIFY(rig.receiveUnread(QByteArray::fromHex("02DDEE")));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("DD EE \r\n"));
        QVERIFY(!handled.at(1).at(0).value<HandledFrame>().isCut());

        // A length byte and nothing after it: a frame cut before its first byte, reported, never logged.
        QVERIFY(rig.receiveUnread(QByteArray::fromHex("07")));
        rig.loop.tick();
        QVERIFY(rig.newLog().isEmpty());
        QCOMPARE(handled.size(), 3);
        const auto empty = handled.at(2).at(0).value<HandledFrame>();
        QVERIFY(empty.payload.isEmpty());
        QCOMPARE(empty.announced, 7);
        QVERIFY(empty.isCut());
        QVERIFY(empty.decoded.isEmpty());
        QCOMPARE(rig.table.rows(), 1);
    }

    // Whole frames ahead of one not all come are handled at once; the one not all come is left to the next
    // tick, which waits for its rest as a tick always has.
    void partFrameWaitsForTheNextTick_data() { addChannelRows(); }
    void partFrameWaitsForTheNextTick()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn, knxOther}) + QByteArray::fromHex("05AA")));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 13 E1 00 81 2B \r\nBC 11 01 0B 15 E1 00 81 29 \r\n"));
        QCOMPARE(rig.link.SerBuffer(), QByteArray::fromHex("05AA"));

        QTimer::singleShot(100, &rig.gateway, [&rig] { rig.gateway.send(QByteArray::fromHex("BBCCDDEE")); });
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("AA BB CC DD EE \r\n"));
    }

    // A frame of length 0 is stepped over: nothing logged or reported, and the frame behind it is handled
    // in the same tick.
    void lengthByteZero_data() { addChannelRows(); }
    void lengthByteZero()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        QVERIFY(rig.receiveUnread(SessionRig::framed({QByteArray(), QByteArray::fromHex("AABBCC")})));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("AA BB CC \r\n"));
        QCOMPARE(handled.size(), 1);
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The monitor shows the gateway's text as it comes, 16 bytes a tick, with nothing added.
    void monitorShowsTextAsItComes_data() { addChannelRows(); }
    void monitorShowsTextAsItComes()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Monitor;
        QVERIFY(rig.receiveUnread("OK\r\n"));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("OK\r\n"));
        QVERIFY(rig.receiveUnread(QByteArray("abcdefghijklmnop\rqrs\0\xFF", 22)));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("abcdefghijklmnop"));
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("\rqrs\0\xFF", 6));
        rig.loop.tick();
        QVERIFY(rig.newLog().isEmpty());
    }

    void idleDropsWhatComes()
    {
        SessionRig rig(Kind::Serial);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        QVERIFY(rig.receiveUnread("0123456789ABCDEFtail"));
        rig.loop.tick();
        QCOMPARE(rig.link.SerBuffer(), QByteArray("tail"));
        rig.loop.tick();
        QVERIFY(rig.link.SerBuffer().isEmpty());
        QVERIFY(rig.newLog().isEmpty());
    }

    // "@Keep_alive" on the 401st tick without a send, on UDP only.
    void keepAlive_data() { addChannelRows(); }
    void keepAlive()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        for (int i = 0; i < 400; ++i)
            rig.loop.tick();
        QTest::qWait(20);
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        rig.loop.tick();
        if (rig.isUdp()) {
            QTRY_COMPARE(rig.gateway.received(), QByteArray("@q@Keep_alive"));
            QCOMPARE(rig.gateway.datagrams().last(), QByteArray("@Keep_alive"));
        }
        for (int i = 0; i < 401; ++i)
            rig.loop.tick();
        if (rig.isUdp()) {
            QTRY_COMPARE(rig.gateway.received(), QByteArray("@q@Keep_alive@Keep_alive"));
        } else {
            QTest::qWait(20);
            QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        }
        QVERIFY(rig.newLog().isEmpty());
    }

    // Timer1 left to itself: with nothing to read, it sleeps, in a session and in the monitor; what comes
    // wakes it and is handled at once, and it sleeps again.
    void sleepsUntilSomethingComes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<LinkMode>("mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("logged");
        const QByteArray frame = SessionRig::framed({knxOn});
        const QByteArray hex = "BC 11 01 0B 13 E1 00 81 2B \r\n";
        QTest::newRow("serial session") << Kind::Serial << LinkMode::Session << frame << hex;
        QTest::newRow("udp session") << Kind::Udp << LinkMode::Session << frame << hex;
        QTest::newRow("serial monitor")
            << Kind::Serial << LinkMode::Monitor << QByteArray("OK\r\n") << QByteArray("OK\r\n");
        QTest::newRow("udp monitor") << Kind::Udp << LinkMode::Monitor << QByteArray("OK\r\n")
                                     << QByteArray("OK\r\n");
    }
    void sleepsUntilSomethingComes()
    {
        QFETCH(Kind, kind);
        QFETCH(LinkMode, mode);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, logged);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = mode;
        rig.loop.start();
        QTRY_VERIFY(rig.loop.sleeping());
        QVERIFY(rig.loop.isActive());
        const quint64 ticks = rig.loop.ticks();
        QTest::qWait(200);
        QCOMPARE(rig.loop.ticks(), ticks);

        // Sooner than the keep-alive would wake it.
        rig.gateway.send(bytes);
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += rig.newLog()).size() >= logged.size(), 400);
        QCOMPARE(seen, logged);
        QTRY_VERIFY(rig.loop.sleeping());
        QVERIFY(rig.loop.ticks() > ticks);
        rig.loop.stop();
        QVERIFY(!rig.loop.isActive());
        QVERIFY(!rig.loop.sleeping());
    }

    // Asleep, the loop counts the ticks it slept towards the keep-alive: it goes out when 401 ticks would
    // have run, not earlier, and far fewer ran.
    void keepAliveWhileAsleep()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QElapsedTimer since;
        since.start();
        rig.loop.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.gateway.received().endsWith("@Keep_alive"), 5000);
        QVERIFY2(since.elapsed() >= 401 * ReceiveLoop::Interval.count(),
                 qPrintable(QString::number(since.elapsed())));
        QVERIFY2(rig.loop.ticks() < 100, qPrintable(QString::number(rig.loop.ticks())));
        QCOMPARE(rig.gateway.received(), QByteArray("@q@Keep_alive"));

        // A send while it sleeps starts the count again: the next keep-alive comes 401 ticks after it.
        QTRY_VERIFY(rig.loop.sleeping());
        QTest::qWait(400);
        rig.link.dispatch().WriteBuf("@x");
        QElapsedTimer sinceSend;
        sinceSend.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.gateway.received().endsWith("@x@Keep_alive"), 5000);
        QVERIFY2(sinceSend.elapsed() >= 401 * ReceiveLoop::Interval.count(),
                 qPrintable(QString::number(sinceSend.elapsed())));
        rig.loop.stop();

        // The ticks slept are counted short of the keep-alive, which the next tick sends.
        rig.link.udp().countSleptTicks(10);
        QCOMPARE(rig.link.udp().udpTimeout(), 10);
        rig.link.udp().countSleptTicks(100000);
        QCOMPARE(rig.link.udp().udpTimeout(), UdpChannel::KeepAliveTicks);
        rig.link.udp().countKeepAliveTick();
        QCOMPARE(rig.link.udp().udpTimeout(), 0);
        QTRY_COMPARE(rig.gateway.received(), QByteArray("@q@Keep_alive@x@Keep_alive@Keep_alive"));
    }

    // An update counts its silent ticks: the loop never sleeps while one runs.
    void noSleepDuringAnUpdate()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        UpdateOnRig update(rig);
        QVERIFY(update.start());
        const quint64 ticks = rig.loop.ticks();
        QTRY_VERIFY(rig.loop.ticks() >= ticks + 10);
        QVERIFY(!rig.loop.sleeping());
        rig.loop.stop();
    }

    // While a firmware update runs, the ticks serve its replies and do not count towards the keep-alive.
    void noKeepAliveCountDuringAnUpdate()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        for (int i = 0; i < 20; ++i)
            rig.loop.tick();
        QCOMPARE(rig.link.udp().udpTimeout(), 20);

        UpdateOnRig update(rig);
        QVERIFY(update.start());
        FirmwareTransfer &transfer = update.transfer;
        QVERIFY(rig.loop.isActive());
        rig.loop.stop();
        for (int i = 0; i < 20; ++i)
            rig.loop.tick();
        QCOMPARE(rig.link.udp().udpTimeout(), 0);
        QCOMPARE(transfer.fwTimeout(), 20);
    }

    // A silent gateway: on the 21st silent tick in a row the transfer takes the time-out reply.
    void firmwareTimeOutReply_data() { addChannelRows(); }
    void firmwareTimeOutReply()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        UpdateOnRig update(rig);
        QVERIFY(update.start());
        FirmwareTransfer &transfer = update.transfer;
        rig.loop.stop();

        for (int i = 0; i < 20; ++i)
            rig.loop.tick();
        QCOMPARE(transfer.fwTimeout(), 20);
        QVERIFY(!rig.log.toBytes().contains("Ack received..."));
        rig.loop.tick();
        QCOMPARE(transfer.fwTimeout(), 0);
        QVERIFY(rig.log.toBytes().endsWith("Ack received...\r\nread & send bin file...\r\n \r\n"));
        QTRY_COMPARE(rig.gateway.received(), QByteArray("@q@\x11"));
        transfer.cancel();
    }

    // A whole update over the tick: each reply frame read after its length byte and handed to the
    // transfer, blank blocks skipped, the end frame sent and the channel closed.
    void firmwareUpdateRuns_data() { addChannelRows(); }
    void firmwareUpdateRuns()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        rig.gateway.answer("@\x11", {accepted});
        rig.gateway.answer("\x05\x0A\x07\x02", {accepted}); // each block's trailer frame
        QTemporaryDir dir;
        LinkFirmwareSink sink(rig.link, rig.loop);
        FirmwareTransfer transfer(rig.state, rig.log, sink);
        rig.loop.setFirmwareTransfer(&transfer);
        QSignalSpy finished(&transfer, &FirmwareTransfer::finished);

        QVERIFY(transfer.start(writeImage(dir)).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).value<FirmwareTransfer::Outcome>(),
                 FirmwareTransfer::Outcome::Completed);
        const QByteArray closing = rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
        QVERIFY2(rig.log.toBytes().endsWith(
                     "Ack received...\r\nread & send bin file...\r\n \r\n.k.k \r\nEnd...\r\n" + closing),
                 rig.log.toBytes().constData());
        const QByteArray block(64, char(0x11));
        QTRY_COMPARE(rig.gateway.received(), "@q@\x11" + blockFrames(0, block) + blockFrames(64, block) +
                                                 FirmwareFrames::frame(QByteArray("\x80", 1)));
        QVERIFY(!rig.loop.isActive());
        QCOMPARE(rig.state.fwState, 0);
    }

    // A tick started while another tick waits for the rest of a frame (here: as the rest arrives) does
    // nothing, so the frame is read whole.
    void noTickInsideATick_data() { addChannelRows(); }
    void noTickInsideATick()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(QByteArray::fromHex("05AA")));
        QTimer::singleShot(100, &rig.gateway, [&rig] { rig.gateway.send(QByteArray::fromHex("BBCCDDEE")); });
        connect(&rig.link.dispatch().chosen(), &Channel::arrived, &rig.loop, &ReceiveLoop::tick);
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("AA BB CC DD EE \r\n"));
        QVERIFY(rig.loop.deferredTicks() > 0);
    }

    // A tick started from a frame's handler does nothing, and a handler that ends the session ends the
    // backlog: the frames behind are left unread.
    void handlersInsideABacklog()
    {
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn, knxOther, knxOff})));
        int seen = 0;
        connect(&rig.loop, &ReceiveLoop::frameHandled, &rig.loop, [&rig, &seen] {
            rig.loop.tick();
            if (++seen == 2)
                rig.state.linkMode = LinkMode::Idle;
        });
        rig.loop.tick();
        QCOMPARE(seen, 2);
        QCOMPARE(rig.loop.deferredTicks(), quint64(2));
        QCOMPARE(rig.link.SerBuffer(), SessionRig::framed({knxOff}));
    }

    // A tick that falls due just as a command's reply arrives leaves the reply to the command.
    void noTickInsideACommandsWait_data() { addChannelRows(); }
    void noTickInsideACommandsWait()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        rig.newLog();
        // The gateway acknowledges and then puts the telegram on the bus, which comes back as a frame.
        rig.gateway.answer("@W", {"k" + SessionRig::framed({knxOff})});
        const auto tickOnArrival =
            connect(&rig.link.dispatch().chosen(), &Channel::arrived, &rig.loop, &ReceiveLoop::tick);
        rig.commands.cellClicked(1, DeviceTable::Cmd2);
        disconnect(tickOnArrival);

        QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0B 13 E1 00 80 2A k\r\n"));
        QVERIFY(rig.loop.deferredTicks() > 0);
        rig.loop.tick();
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 13 E1 00 80 2A \r\n"));
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("OFF "));
    }

    // Frames that had come before a command are handled before it goes out, so its reply read starts with
    // the reply.
    void framesBeforeACommandAreHandledFirst_data() { addChannelRows(); }
    void framesBeforeACommandAreHandledFirst()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        rig.newLog();
        const QByteArray other = QByteArray::fromHex("BC11010B15E1008129");
        // Two datagrams (or writes), not yet taken by the link when the operator clicks.
        rig.gateway.send(SessionRig::framed({other}));
        rig.gateway.send(SessionRig::framed({knxOff}));
        rig.gateway.answer("@W", {"k"});
        rig.commands.cellClicked(1, DeviceTable::Cmd1);
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 15 E1 00 81 29 \r\n"
                                          "BC 11 01 0B 13 E1 00 80 2A \r\n"
                                          "@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n"));
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("ON  "));
        QCOMPARE(rig.table.text(2, DeviceTable::Adrs), QStringLiteral("15"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // A frame of length 0 among the frames that came before a command is stepped over: the frames behind
    // it are handled too, and the command's reply read gets the reply, not their bytes.
    void emptyFrameBeforeACommand_data() { addChannelRows(); }
    void emptyFrameBeforeACommand()
    {
        QFETCH(Kind, kind);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        rig.newLog();
        QVERIFY(rig.receiveUnread(SessionRig::framed({QByteArray(), knxOther, QByteArray(), knxOff})));
        rig.gateway.answer("@W", {"k"});
        rig.commands.cellClicked(1, DeviceTable::Cmd1);
        QCOMPARE(rig.newLog(), QByteArray("BC 11 01 0B 15 E1 00 81 29 \r\n"
                                          "BC 11 01 0B 13 E1 00 80 2A \r\n"
                                          "@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n"));
        QCOMPARE(rig.table.text(2, DeviceTable::Adrs), QStringLiteral("15"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // Frames that the gateway forwards after those handled before a command and ahead of the command's
    // one-byte reply: the reply read steps over them, whole, by their length bytes, and leaves them for the
    // receive loop, which logs and decodes them in order after the command's line; what follows the reply
    // stays behind them.
    void framesAheadOfACommandsReply_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<QByteArray>>("pieces"); // the answer to the write command, 20 ms apart
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<QByteArray>>("frames"); // handled by the loop afterwards, in order

        const QByteArray other = SessionRig::framed({knxOther});
        const QByteArray third = SessionRig::framed({knxThird});
        // A group write of a 2-byte value: its length byte is LF.
        const QByteArray twoBytes = QByteArray::fromHex("BC11010D02E2008001F4");
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            using Pieces = QList<QByteArray>;
            using Frames = QList<QByteArray>;
            row("k") << Pieces{"k"} << QByteArray("k") << Frames{};
            row("a frame, then k") << Pieces{other + "k"} << QByteArray("k") << Frames{knxOther};
            row("two frames, k later")
                << Pieces{other + third, "k"} << QByteArray("k") << Frames{knxOther, knxThird};
            row("a frame whose length byte is LF, then k")
                << Pieces{SessionRig::framed({twoBytes}) + "k"} << QByteArray("k") << Frames{twoBytes};
            row("an empty frame and a frame, then k")
                << Pieces{QByteArray(1, '\0') + other + "k"} << QByteArray("k") << Frames{knxOther};
            row("a frame, k, a frame")
                << Pieces{other + "k" + third} << QByteArray("k") << Frames{knxOther, knxThird};
            row("a frame in two pieces, then k")
                << Pieces{other.first(4), other.mid(4) + "k"} << QByteArray("k") << Frames{knxOther};
            row("a frame, then a refusal") << Pieces{other + "e"} << QByteArray("e") << Frames{knxOther};
            row("a frame and no reply") << Pieces{other} << QByteArray() << Frames{knxOther};
            row("nothing") << Pieces{} << QByteArray() << Frames{};
        }
    }
    void framesAheadOfACommandsReply()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, reply);
        QFETCH(QList<QByteArray>, frames);
        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        // The row of 0B/13, learned from the bus.
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        rig.newLog();
        rig.gateway.answer("@W", pieces, std::chrono::milliseconds(20));
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);

        rig.commands.cellClicked(1, DeviceTable::Cmd1);
        QCOMPARE(rig.newLog(), "@W09 BC 11 01 0B 13 E1 00 81 2B " + reply + "\r\n");
        QVERIFY(handled.isEmpty());
        for (int i = 0; i < 10 && !rig.link.SerBuffer().isEmpty(); ++i)
            rig.loop.tick();
        QByteArray lines;
        QList<QByteArray> got;
        for (const QList<QVariant> &frame : handled) {
            got.append(frame.at(0).value<HandledFrame>().payload);
            lines += Hex::StringToHex(got.last()).toLatin1() + "\r\n";
        }
        QCOMPARE(got, frames);
        QCOMPARE(rig.newLog(), lines);
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The bus goes on while a KNX dimming telegram's reply is awaited: frames that come after the reply
    // within its wait are logged and decoded, in order, before the switch-on telegram goes out. A reply
    // that does not begin with "k" keeps the whole wait, as any refusal does.
    void framesInTheDimmingReplysWait_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("framesFollow");
        QTest::addColumn<QByteArray>("log");

        const QByteArray dimEcho = "@W09 BC 11 01 0B 14 E1 00 89 24 ";
        const QByteArray onEcho = "@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n";
        const QByteArray frameLines = "BC 11 01 0B 15 E1 00 81 29 \r\nBC 11 01 0B 16 E1 00 81 2E \r\n";
        const QByteArray frames = SessionRig::framed({knxOther, knxThird});
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            row("k") << QByteArray("k") << false << dimEcho + "k\r\n" + onEcho;
            row("k, frames") << QByteArray("k") << true << dimEcho + "k\r\n" + frameLines + onEcho;
            row("k CR LF, frames") << QByteArray("k\r\n") << true
                                   << dimEcho + "k\r\n\r\n" + frameLines + onEcho;
            row("nothing") << QByteArray() << false << dimEcho + "\r\n" + onEcho;
            row("K, frames") << QByteArray("K") << true << dimEcho + "K" + frames + "\r\n" + onEcho;
            row(" k, frames") << QByteArray(" k") << true << dimEcho + " k" + frames + "\r\n" + onEcho;
        }
    }
    void framesInTheDimmingReplysWait()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(bool, framesFollow);
        QFETCH(QByteArray, log);

        SessionRig rig(kind);
        QVERIFY(rig.sessionOn());
        rig.table.setRows(2);
        rig.table.setText(1, DeviceTable::Line, QStringLiteral("0B"));
        rig.table.setText(1, DeviceTable::Adrs, QStringLiteral("13"));
        rig.table.setText(1, DeviceTable::Cmd3, QStringLiteral("MORE"));
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOn, knxOn);
        rig.rowTlg.setSlot(1, TelegramStore::DimUp, knxDimUp);
        // The frames come a little after the reply, as the bus hands them to the gateway.
        const QList<QByteArray> pieces =
            framesFollow ? QList<QByteArray>{reply, SessionRig::framed({knxOther, knxThird})}
                         : QList<QByteArray>{reply};
        rig.gateway.answerOnce("@W", pieces.front().isEmpty() ? QList<QByteArray>{} : pieces,
                               std::chrono::milliseconds(100));
        rig.gateway.answer("@W", {"k"});
        QSignalSpy handled(&rig.loop, &ReceiveLoop::frameHandled);
        rig.commands.cellClicked(1, DeviceTable::Cmd3);

        QCOMPARE(rig.newLog(), log);
        const bool decoded = reply.startsWith('k') && framesFollow;
        QCOMPARE(handled.size(), decoded ? 2 : 0);
        if (decoded) {
            QCOMPARE(handled[0].at(0).value<HandledFrame>().payload, knxOther);
            QCOMPARE(handled[1].at(0).value<HandledFrame>().payload, knxThird);
            QCOMPARE(rig.table.text(2, DeviceTable::Adrs), QStringLiteral("15"));
        }
        QCOMPARE(rig.gateway.received().mid(2), "@W\x09" + knxDimUp + "@W\x09" + knxOn);
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReceiveLoop)

#include "tst_receiveloop.moc"
