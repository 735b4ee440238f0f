/*
 * Checks how a click on a device table's command cell becomes a write command to the gateway.
 * Static helpers are checked for the bytes, the echo text and the caption lookup. The click tests
 * build a CommandRig, which probes a fake gateway to learn the bus and then opens the session.
 * They fill captions and learned telegrams, call cellClicked, and compare the log, the bytes the
 * gateway received, and often the status cell. The probe has to come first, because its reply sets
 * the bus mode that decides what a click does.
 */
#include "devicecommands.h"
#include "linkrig.h"
#include "tablefixture.h"

#include <QHash>

using Kind = FakeGateway::Kind;

namespace {

// A KNX switching row (slots 0 and 1), a KNX dimmer row (slots 0, 5 and 6) and an SCS light row (slots 0
// and 1), as the decoders would have learned them.
const QByteArray knxOn = QByteArray::fromHex("BC11010B13E100812B");
// Differs from knxOn in the last two bytes only. The last one is the KNX check byte, the inverted
// XOR of those before it: with 81 the XOR is D4, giving 2B; with 80 it is D5, giving 2A.
const QByteArray knxOff = QByteArray::fromHex("BC11010B13E100802A");
// The dimming telegrams carry 14 in the fifth byte where the switching ones carry 13, so the
// expected bytes show which of the two was sent and in what order.
const QByteArray knxDimUp = QByteArray::fromHex("BC11010B14E1008924");
const QByteArray knxDimDown = QByteArray::fromHex("BC11010B14E1008825");
// Seven bytes between A8 and A3, against nine for KNX, so the length in the write command differs
// too. The byte before A3 is the XOR of the four after A8: 31, 00, 12 and 00 give 23.
const QByteArray scsOn = QByteArray::fromHex("A83100120023A3");
const QByteArray scsOff = QByteArray::fromHex("A83100120122A3");

// A session open on a fake gateway that answers every write command with `writeReply`, and a table of
// one device row whose cells and slots the test sets.
struct CommandRig : LinkRig
{
    // `probeReply` picks the bus, `writeReply` lists the parts of the answer to a write command,
    // and `gap` is the time between these parts.
    explicit CommandRig(Kind kind, const QByteArray &probeReply = "qkKNX 2.1",
                        const QList<QByteArray> &writeReply = {"k"},
                        std::chrono::milliseconds gap = std::chrono::milliseconds(0))
        : LinkRig(kind)
    {
        layOut(table);
        // The answer has to be in place before TryConnect sends the probe.
        gateway.answer("@q", {probeReply});
        // The result is kept for the test to verify, since a QVERIFY here would leave only the
        // constructor and the test would run on without a connection.
        ok = channel().TryConnect(state.comBaud) == 0;
        // Taken after the probe, so that newLog() in the tests starts with what the click wrote.
        mark = log.text().size();
        state.linkMode = LinkMode::Session;
        gateway.answer("@W", writeReply, gap);
        // Row 0 is the title row, and row 1 is the device row the tests click.
        table.setRows(2);
        table.setText(1, DeviceTable::Line, QStringLiteral("0B"));
        table.setText(1, DeviceTable::Adrs, QStringLiteral("13"));
    }
    // Fills the command cells from Cmd1 rightwards: four texts reach Cmd4, and fewer leave the
    // remaining cells as they were.
    void cells(const QStringList &texts)
    {
        for (int i = 0; i < texts.size(); ++i)
            table.setText(1, DeviceTable::Cmd1 + i, texts[i]);
    }
    // What went to the gateway after the probe.
    QByteArray sent() const { return gateway.received().mid(2); }

    // Each test that uses the rig checks this first.
    bool ok = false;
    DeviceTable table;
    TelegramStore rowTlg;
    // Declared last, because it is built from the table and the store above it. Tests go on
    // changing these and the link mode after construction, and a click has to see the changes.
    DeviceCommands commands{state, link.dispatch(), log, table, rowTlg};
};

} // namespace

// Each test run that clicks makes its own rig, so no log text, cell or gateway traffic carries
// over from one data row to the next.
class TestDeviceCommands : public QObject
{
    Q_OBJECT

private slots:
    // The command is "@W", one raw length byte and the telegram. The echo spells the same in hex
    // with a blank after each byte, so the gateway's reply can follow directly on the log line:
    // seven bytes give \x07 in the command and "07" in the echo.
    void writeCommand_data()
    {
        QTest::addColumn<QByteArray>("tlg");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("echo");
        QTest::newRow("SCS telegram")
            << scsOff << "@W\x07" + scsOff << QByteArray("@W07 A8 31 00 12 01 22 A3 ");
        QTest::newRow("KNX telegram")
            << knxOn << "@W\x09" + knxOn << QByteArray("@W09 BC 11 01 0B 13 E1 00 81 2B ");
        // The size is given because a QByteArray made from a plain literal ends at the first null
        // byte, which here is the length byte itself.
        QTest::newRow("empty") << QByteArray() << QByteArray("@W\0", 3) << QByteArray("@W00 ");
        const QByteArray sixteen = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
        // The longest telegram that goes out whole. Its length shows as hex 10, not 16, and its
        // leading 00 would expose any handling that stops at a null byte.
        QTest::newRow("16 bytes") << sixteen << "@W\x10" + sixteen
                                  << QByteArray("@W10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
        // Of 18 bytes the first 16 remain, and the length byte counts those sent, so it still
        // matches what follows it.
        QTest::newRow("cut to 16") << sixteen + "\xFF\xFE"
                                   << "@W\x10" + sixteen
                                   << QByteArray("@W10 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    }
    void writeCommand()
    {
        QFETCH(QByteArray, tlg);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, echo);
        QCOMPARE(DeviceCommands::writeCommand(tlg), command);
        QCOMPARE(DeviceCommands::writeEcho(tlg), echo);
    }

    // A cell's text, as a data file may hold it, names its command once its trailing blanks are gone.
    void commandFor_data()
    {
        QTest::addColumn<QString>("text");
        // The slots are written as plain numbers, so a renumbering of the slot constants would
        // show up here.
        QTest::addColumn<int>("slot"); // -1: no command
        QTest::addColumn<bool>("dims");
        QTest::addColumn<QString>("status"); // the KNX status text, unless it dims
        QTest::newRow("ON") << "ON  " << 0 << false << "ON  ";
        QTest::newRow("OFF") << "OFF " << 1 << false << "OFF ";
        QTest::newRow("UP") << "UP  " << 2 << false << "UP  ";
        QTest::newRow("DOWN") << "DOWN" << 3 << false << "DOWN";
        QTest::newRow("STOP") << "STOP" << 4 << false << "STOP";
        QTest::newRow("MORE") << "MORE" << 5 << true << "";
        QTest::newRow("LESS") << "LESS" << 6 << true << "";
        // The status text is padded to four characters whatever the cell held: "OFF" gives "OFF ",
        // and "UP" with four blanks gives "UP" with two.
        QTest::newRow("no trailing blanks") << "OFF" << 1 << false << "OFF ";
        QTest::newRow("more trailing blanks") << "UP    " << 2 << false << "UP  ";
        // Only trailing blanks are dropped; a leading one makes the text an ordinary name.
        QTest::newRow("leading blank") << " ON" << -1 << false << "";
        QTest::newRow("lower case") << "on  " << -1 << false << "";
        QTest::newRow("a name") << "kitchen" << -1 << false << "";
        QTest::newRow("empty") << "" << -1 << false << "";
    }
    void commandFor()
    {
        QFETCH(QString, text);
        QFETCH(int, slot);
        QFETCH(bool, dims);
        QFETCH(QString, status);
        const auto command = DeviceCommands::commandFor(DeviceCaptions::roleOf(text));
        // Compared first, so a missing command fails the row here instead of skipping the checks
        // below.
        QCOMPARE(command.has_value(), slot >= 0);
        if (command) {
            QCOMPARE(command->slot, slot);
            QCOMPARE(command->dims, dims);
            QCOMPARE(command->statusText, status);
        }
    }

    // A click sends the row's telegram, logs the echo and the one-byte reply on one line; in KNX mode the
    // status cell shows the command, in SCS mode no cell changes.
    void click_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("probeReply");
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("status"); // text and colour of the status cell afterwards

        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            // Begins a row with the kind already streamed in, so each use below goes on with the
            // second column. Both transports are held to the same expected values.
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            row("KNX on") << QByteArray("qkKNX 2.1") << int(DeviceTable::Cmd1) << "@W\x09" + knxOn
                          << QByteArray("@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n") << "ON  |yellow";
            row("KNX off") << QByteArray("qkKNX 2.1") << int(DeviceTable::Cmd2) << "@W\x09" + knxOff
                           << QByteArray("@W09 BC 11 01 0B 13 E1 00 80 2A k\r\n") << "OFF |white";
            // Nothing follows the bar because the SCS click leaves the cell without a named
            // colour, and "was" is the text set before the click.
            row("SCS off") << QByteArray("qkSCS 2.1") << int(DeviceTable::Cmd2) << "@W\x07" + scsOff
                           << QByteArray("@W07 A8 31 00 12 01 22 A3 k\r\n") << "was|";
        }
    }
    void click()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, probeReply);
        QFETCH(int, col);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, log);
        QFETCH(QString, status);
        CommandRig rig(kind, probeReply);
        QVERIFY(rig.ok);
        // Read from the state the probe left, so the stored telegrams fit the bus that the reply
        // named.
        const bool knx = rig.state.busMode == BusMode::Knx;
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOn, knx ? knxOn : scsOn);
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOff, knx ? knxOff : scsOff);
        rig.cells({"ON  ", "OFF "});
        rig.table.setText(1, DeviceTable::Status, QStringLiteral("was"));

        rig.commands.cellClicked(1, col);
        // Compared without waiting: the click must have read the reply and ended the line before
        // it returned. The gateway's side is polled, as its bytes may be recorded later.
        QCOMPARE(rig.newLog(), log);
        QTRY_COMPARE(rig.sent(), sent);
        QCOMPARE(rig.table.text(1, DeviceTable::Status) + u'|' +
                     colourName(rig.table.background(1, DeviceTable::Status)),
                 status);
        QVERIFY(!rig.table.bold(1, DeviceTable::Status));
    }

    // A table loaded from a file acts by what its cells say: "UP" without blanks is a shutter's up, a
    // name sends nothing.
    void loadedCellsSendWhatTheySay()
    {
        CommandRig rig(Kind::Udp);
        QVERIFY(rig.ok);
        const QByteArray up = QByteArray::fromHex("BC11010B14E100802D");
        QStringList row(DeviceTable::ColumnCount);
        row[DeviceTable::Line] = QStringLiteral("0B");
        row[DeviceTable::Adrs] = QStringLiteral("13");
        row[DeviceTable::Cmd1] = QStringLiteral("UP");
        // Starts with a command word but is not one as a whole. The switch-on slot is filled
        // below, so only the caption can keep this click from sending.
        row[DeviceTable::Cmd2] = QStringLiteral("ON kitchen");
        rig.table.setAllTexts(2, DeviceTable::ColumnCount, {QStringList(), row});
        // UP stands in the first command column here, so the slot has to come from the cell's text
        // and not from its column.
        rig.rowTlg.setSlot(1, TelegramStore::Up, up);
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOn, knxOn);
        // The name is clicked first: if it sent anything, those bytes would stand before the
        // shutter's in both comparisons.
        rig.commands.cellClicked(1, DeviceTable::Cmd2);
        rig.commands.cellClicked(1, DeviceTable::Cmd1);
        QTRY_COMPARE(rig.sent(), "@W\x09" + up);
        QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0B 14 E1 00 80 2D k\r\n"));
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("UP  "));
    }

    // KNX MORE and LESS: the dimming telegram, a long reply read, then the switch-on telegram. An empty
    // slot sends nothing, not even a write command without a telegram.
    void knxDimming_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QList<int>>("learned");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("log");
        const QList<int> all{TelegramStore::SwitchOn, TelegramStore::DimUp, TelegramStore::DimDown};
        QTest::newRow("MORE") << int(DeviceTable::Cmd3) << all << "@W\x09" + knxDimUp + "@W\x09" + knxOn
                              << QByteArray("@W09 BC 11 01 0B 14 E1 00 89 24 k\r\n"
                                            "@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n");
        QTest::newRow("LESS") << int(DeviceTable::Cmd4) << all << "@W\x09" + knxDimDown + "@W\x09" + knxOn
                              << QByteArray("@W09 BC 11 01 0B 14 E1 00 88 25 k\r\n"
                                            "@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n");
        QTest::newRow("MORE, nothing learned")
            << int(DeviceTable::Cmd3) << QList<int>{} << QByteArray() << QByteArray();
        // The two telegrams are independent: without a dim-down telegram the switch-on one still
        // goes out, and the learned dim-up one does not take its place.
        QTest::newRow("LESS, no dimming telegram")
            << int(DeviceTable::Cmd4) << QList<int>{TelegramStore::SwitchOn, TelegramStore::DimUp}
            << "@W\x09" + knxOn << QByteArray("@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n");
        QTest::newRow("MORE, no switch-on telegram")
            << int(DeviceTable::Cmd3) << QList<int>{TelegramStore::DimUp} << "@W\x09" + knxDimUp
            << QByteArray("@W09 BC 11 01 0B 14 E1 00 89 24 k\r\n");
    }
    void knxDimming()
    {
        QFETCH(int, col);
        QFETCH(QList<int>, learned);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, log);
        CommandRig rig(Kind::Udp);
        QVERIFY(rig.ok);
        const QHash<int, QByteArray> telegrams{{TelegramStore::SwitchOn, knxOn},
                                               {TelegramStore::DimUp, knxDimUp},
                                               {TelegramStore::DimDown, knxDimDown}};
        for (int slot : learned)
            rig.rowTlg.setSlot(1, slot, telegrams.value(slot));
        rig.cells({"ON  ", "OFF ", "MORE", "LESS"});
        // Left without blanks on purpose of the check: a status written by the command would read
        // "ON" with two blanks, so even the switch-on telegram sent after dimming cannot change
        // the cell unnoticed.
        rig.table.setText(1, DeviceTable::Status, QStringLiteral("ON"));
        rig.commands.cellClicked(1, col);
        QCOMPARE(rig.newLog(), log);
        QTRY_COMPARE(rig.sent(), sent);
        // An expected empty result matches at once, before a stray command could arrive, so it is
        // compared again after a short wait.
        if (sent.isEmpty()) {
            QTest::qWait(20);
            QCOMPARE(rig.sent(), sent);
        }
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("ON"));
    }

    // The reply read after a dimming telegram ends at the acknowledgement: a bus frame that comes within
    // its wait stays received, for the receive loop.
    void dimmingReplyEndsAtTheAcknowledgement()
    {
        CommandRig rig(Kind::Udp, "qkKNX 2.1", {"k", "\x03\xAA\xBB\xCC"}, std::chrono::milliseconds(100));
        QVERIFY(rig.ok);
        // The switch-on slot stays empty, so one write command goes out and the scripted answer
        // comes once.
        rig.rowTlg.setSlot(1, TelegramStore::DimUp, knxDimUp);
        rig.cells({"ON  ", "OFF ", "MORE", "LESS"});
        rig.commands.cellClicked(1, DeviceTable::Cmd3);
        QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0B 14 E1 00 89 24 k\r\n"));
        // The frame is 100 ms behind the "k" and is not waited for here, so it must have come in
        // during the click, yet be missing from the log.
        QCOMPARE(rig.link.SerBuffer(), QByteArray("\x03\xAA\xBB\xCC"));
    }

    // Nothing is sent or logged and no cell changes: outside a session, off the command cells, on the title
    // row, for a bus not known, for a text that names no command, and for an empty slot.
    void clicksThatSendNothing_data()
    {
        QTest::addColumn<QByteArray>("probeReply");
        QTest::addColumn<LinkMode>("linkMode");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("status");
        const QByteArray knx = "qkKNX 2.1";
        QTest::newRow("idle") << knx << LinkMode::Idle << 1 << int(DeviceTable::Cmd1) << "was";
        QTest::newRow("monitor") << knx << LinkMode::Monitor << 1 << int(DeviceTable::Cmd1) << "was";
        QTest::newRow("status cell") << knx << LinkMode::Session << 1 << int(DeviceTable::Status) << "was";
        QTest::newRow("name cell") << knx << LinkMode::Session << 1 << int(DeviceTable::DeviceName) << "was";
        QTest::newRow("title row") << knx << LinkMode::Session << 0 << int(DeviceTable::Cmd1) << "was";
        // The table has rows 0 and 1, so 2 is the first index outside it.
        QTest::newRow("row past the end") << knx << LinkMode::Session << 2 << int(DeviceTable::Cmd1) << "was";
        QTest::newRow("bus not known")
            << QByteArray("qk") << LinkMode::Session << 1 << int(DeviceTable::Cmd1) << "was";
        QTest::newRow("not a command") << knx << LinkMode::Session << 1 << int(DeviceTable::Cmd4) << "was";
        QTest::newRow("KNX, empty slot") << knx << LinkMode::Session << 1 << int(DeviceTable::Cmd3) << "was";
        QTest::newRow("KNX, empty off slot")
            << knx << LinkMode::Session << 1 << int(DeviceTable::Cmd2) << "was";
        QTest::newRow("SCS, empty slot")
            << QByteArray("qkSCS 2.1") << LinkMode::Session << 1 << int(DeviceTable::Cmd3) << "was";
    }
    void clicksThatSendNothing()
    {
        QFETCH(QByteArray, probeReply);
        QFETCH(LinkMode, linkMode);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, status);
        CommandRig rig(Kind::Udp, probeReply);
        QVERIFY(rig.ok);
        // Replaces the session mode the rig has set, after the connection is made.
        rig.state.linkMode = linkMode;
        // The title row gets a telegram and, below, a valid caption, so that nothing but its being
        // the title row can stop the click.
        rig.rowTlg.setSlot(0, TelegramStore::SwitchOn, knxOn);
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOn, knxOn);
        rig.cells({"ON  ", "OFF ", "UP  ", "TAP"});
        rig.table.setText(0, DeviceTable::Cmd1, QStringLiteral("ON  "));
        rig.table.setText(1, DeviceTable::Status, QStringLiteral("was"));
        rig.commands.cellClicked(row, col);
        QTest::qWait(20);
        QVERIFY(rig.newLog().isEmpty());
        QVERIFY(rig.sent().isEmpty());
        QCOMPARE(rig.table.text(1, DeviceTable::Status), status);
    }

    // The command acts on the clicked row only.
    void actsOnTheClickedRow()
    {
        CommandRig rig(Kind::Udp);
        QVERIFY(rig.ok);
        rig.table.setRows(4);
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOff, knxOff);
        // Both rows have an OFF caption and a telegram, told apart by the fifth byte, 13 against
        // 21, so a command taken from the wrong row would show in the bytes sent.
        rig.rowTlg.setSlot(3, TelegramStore::SwitchOff, QByteArray::fromHex("BC11010B21E100802A"));
        rig.cells({"ON  ", "OFF "});
        rig.table.setText(3, DeviceTable::Cmd2, QStringLiteral("OFF "));
        rig.commands.cellClicked(1, DeviceTable::Cmd2);
        QTRY_COMPARE(rig.sent(), "@W\x09" + knxOff);
        QCOMPARE(rig.table.text(1, DeviceTable::Status), QStringLiteral("OFF "));
        QVERIFY(rig.table.text(3, DeviceTable::Status).isEmpty());
    }

    // The one-byte reply read takes the first byte; what comes after it stays for the receive loop.
    void replyReadTakesOneByte()
    {
        CommandRig rig(Kind::Serial, "qkKNX 2.1", {"kk\x03"});
        QVERIFY(rig.ok);
        rig.rowTlg.setSlot(1, TelegramStore::SwitchOn, knxOn);
        rig.cells({"ON  "});
        rig.commands.cellClicked(1, DeviceTable::Cmd1);
        QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0B 13 E1 00 81 2B k\r\n"));
        // The comma expression reads pending bytes into the buffer on each poll and then tests the
        // size. The extra parentheses keep the macro from taking the comma as an argument
        // separator.
        QTRY_VERIFY((rig.channel().ReadNoWait(0), rig.link.SerBuffer().size() >= 2));
        // The second "k" has to survive as well, which shows that the read stops by count and does
        // not swallow repeated acknowledgements.
        QCOMPARE(rig.link.SerBuffer(), QByteArray("k\x03"));
    }
};

// Runs on a QCoreApplication, so a test that creates a widget would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestDeviceCommands)

#include "tst_devicecommands.moc"
