/*
 * Feeds telegrams to bus models and checks whether a write is accepted, which telegrams come back
 * and what state the devices are left in. Devices come from installation text, the built-in lists
 * or literals, and a device's position in its list is the index that state() takes. A model keeps
 * its state between writes, so the steps inside one test build on each other and cannot be
 * reordered. Random traffic is checked by replaying it into a second model. The console tests
 * likewise rely on one console that remembers its unfinished line from call to call.
 */
#include "busmodel.h"
#include "installation.h"
#include "monitorconsole.h"
#include "telegrams.h"

#include <QTest>

// The installation file, the bus model's reaction to written telegrams, the generated traffic and the
// monitor console that shows the devices.
class TestSimBusModel : public QObject
{
    Q_OBJECT

private slots:
    void parseInstallation()
    {
        // Each line bends the format in another way: a comment, an empty line, a run of blanks
        // between fields, leading blanks, lower-case hex, trailing blanks with a CR, "-" for no
        // power, and a line that ends before the name.
        const QByteArray text = "# a comment\n"
                                "\n"
                                "light    0B/13  100  kitchen\n"
                                "  dimmer 0b/21 80 living   room  \r\n"
                                "shutter% 0B/33 - bedroom window\n"
                                "8 0C/01 100\n";
        const auto result = Installation::parse(text, BusKind::Knx);
        QCOMPARE(result.error, QString());
        // Blanks inside a name survive ("living   room") while those at its end go together with
        // the CR. "-" and a missing name both become an empty string, and the last line's kind "8"
        // is the type code of a shutter.
        const QList<Device> expected{
            {DeviceKind::Light, 0x0B, 0x13, "100", "kitchen"},
            {DeviceKind::Dimmer, 0x0B, 0x21, "80", "living   room"},
            {DeviceKind::ShutterPercent, 0x0B, 0x33, "", "bedroom window"},
            {DeviceKind::Shutter, 0x0C, 0x01, "100", ""},
        };
        QCOMPARE(result.devices, expected);
    }

    void installationErrors_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("bus");
        QTest::addColumn<QString>("error");
        // The bus kind goes through the data table as an int, and installationErrors() casts it
        // back.
        const int knx = int(BusKind::Knx), scs = int(BusKind::Scs);
        QTest::newRow("unknown kind")
            << QByteArray("light 0B/13 1 a\nlamp 0B/15 1 b\n") << knx << "line 2: unknown kind";
        // 14 is an even low byte. On KNX the even neighbour of an address belongs to the same
        // device, as the writes to 21 and 22 below show for a dimmer, so a device is listed under
        // its odd address. SCS has no such rule, see evenScsAddressIsFine().
        QTest::newRow("even KNX address")
            << QByteArray("light 0B/14 1 a\n") << knx << "line 1: KNX address 0B/14";
        QTest::newRow("address FF") << QByteArray("light 0B/FF 1 a\n") << knx << "line 1: KNX address";
        QTest::newRow("not hex") << QByteArray("light 0B/1G 1 a\n") << knx << "line 1: address \"0B/1G\"";
        QTest::newRow("three bytes") << QByteArray("light 0B/13/1 1 a\n") << knx << "line 1: address";
        QTest::newRow("missing maxp") << QByteArray("# x\nlight 0B/13\n") << knx << "line 2: expected";
        // The address alone must be unique. A different kind and name do not make the second entry
        // acceptable.
        QTest::newRow("twice the same address") << QByteArray("light 12/31 1 a\ndimmer 12/31 1 b\n") << scs
                                                << "line 2: address 12/31 is used twice";
        // Names also travel between double quotes in the "#putdevice" records, which have no way
        // to escape a quote, so the installation refuses one at the start.
        QTest::newRow("double quote in a name")
            << QByteArray("light 12/31 1 a\"b\n") << scs << "line 1: a double quote";
        QTest::newRow("only comments") << QByteArray("# nothing\n") << knx << "no device";
    }
    void installationErrors()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, bus);
        QFETCH(QString, error);
        const auto result = Installation::parse(text, BusKind(bus));
        // The rows hold just the start of the message, so the wording behind it can change without
        // touching the table. On failure the full message is printed.
        QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
        QVERIFY(result.devices.isEmpty());
    }

    void evenScsAddressIsFine()
    {
        QCOMPARE(Installation::parse("light 12/32 100 hall\n", BusKind::Scs).error, QString());
    }

    void builtInInstallationsReadBack_data()
    {
        QTest::addColumn<int>("bus");
        QTest::newRow("knx") << int(BusKind::Knx);
        QTest::newRow("scs") << int(BusKind::Scs);
    }
    void builtInInstallationsReadBack()
    {
        QFETCH(int, bus);
        const QList<Device> devices = Installation::builtIn(BusKind(bus));
        QVERIFY(devices.size() >= 4);
        // Both directions need the same bus kind, because parse() applies the address rules of the
        // bus it is given.
        const auto result = Installation::parse(Installation::format(devices, BusKind(bus)), BusKind(bus));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.devices, devices);
    }

    void deviceIdAndTypeCodes()
    {
        // The id is the high and the low address byte as two hex digits each. The leading zeros
        // must stay: 0C and 01 give "0C01", not "C1".
        QCOMPARE(Installation::deviceId({DeviceKind::Light, 0x0B, 0x13, "", ""}), QByteArray("0B13"));
        QCOMPARE(Installation::deviceId({DeviceKind::Light, 0x0C, 0x01, "", ""}), QByteArray("0C01"));
        QCOMPARE(Installation::typeCode(DeviceKind::Light), QByteArray("1"));
        QCOMPARE(Installation::typeCode(DeviceKind::Dimmer), QByteArray("3"));
        QCOMPARE(Installation::typeCode(DeviceKind::Shutter), QByteArray("8"));
        QCOMPARE(Installation::typeCode(DeviceKind::ShutterPercent), QByteArray("9"));
    }

    void knxWritesChangeDevices()
    {
        // The order matters: state(0) is the light, state(1) the dimmer and state(2) the shutter
        // in the checks below.
        BusModel bus(BusKind::Knx, {{DeviceKind::Light, 0x0B, 0x13, "", "kitchen"},
                                    {DeviceKind::Dimmer, 0x0B, 0x21, "", "living"},
                                    {DeviceKind::Shutter, 0x0B, 0x31, "", "window"}});
        // The source address is 1101 and the high byte 0B throughout, so a step names just the low
        // address byte and the value. In a KNX group write 80 marks the write and the low bits
        // carry the data: 81 is a one, 80 a zero.
        const auto write = [&](quint8 low, quint8 value) {
            return bus.write(Telegrams::knxGroupWrite(0x1101, 0x0B, low, value));
        };
        const auto on = write(0x13, 0x81);
        QVERIFY(on.accepted);
        // On KNX the written telegram comes back alone. SCS differs: there the model adds a status
        // telegram, see scsWritesAreFollowedByStatus().
        QCOMPARE(on.telegrams, QList<QByteArray>{Telegrams::knxGroupWrite(0x1101, 0x0B, 0x13, 0x81)});
        QVERIFY(bus.state(0).on);
        QVERIFY(write(0x13, 0x80).accepted);
        QVERIFY(!bus.state(0).on);

        // The dimmer's even address dims; dimming down to nothing switches it off.
        QVERIFY(write(0x21, 0x81).accepted);
        QVERIFY(bus.state(1).on);
        // The level after switching on is read instead of assumed, so the next checks depend on
        // the step of 25 and not on where the dimmer starts.
        const int full = bus.state(1).level;
        write(0x22, 0x81);
        QCOMPARE(bus.state(1).level, full - 25);
        write(0x22, 0x80); // stop: no change
        QCOMPARE(bus.state(1).level, full - 25);
        // One step down was taken above, so these four make five. Starting from 100 the level goes
        // 75, 50, 25, 0, and the last step finds nothing left: it must stay at 0 and not turn
        // negative.
        for (int i = 0; i < 4; ++i)
            write(0x22, 0x81);
        QCOMPARE(bus.state(1).level, 0);
        QVERIFY(!bus.state(1).on);
        // Bit 3 of the value gives the direction: 81 is a step down, 89 a step up. From 0 the step
        // up leads to 25 and switches the dimmer on again without a write to its odd address.
        write(0x22, 0x89);
        QVERIFY(bus.state(1).on);
        QCOMPARE(bus.state(1).level, 25);

        // The shutter moves on its even address and stops on its odd one.
        write(0x32, 0x81);
        // The data bit picks the direction: a one moves down (motion 1), a zero moves up (motion
        // -1, checked below), and 0 means standing still.
        QCOMPARE(bus.state(2).motion, 1);
        write(0x31, 0x81);
        QCOMPARE(bus.state(2).motion, 0);
        // No time is let pass between the move and the stop, so the position of 100 has to hold at
        // once.
        QCOMPARE(bus.state(2).position, 100);
        write(0x32, 0x80);
        QCOMPARE(bus.state(2).motion, -1);

        // The light's neighbour (its even address) is not the light's switch.
        write(0x13, 0x81);
        write(0x14, 0x80);
        // Going off here would mean that the model treats address pairs alike for all kinds. Just
        // dimmers and shutters use their even address.
        QVERIFY(bus.state(0).on);
    }

    void knxUnsoundOrForeignTelegrams()
    {
        BusModel bus(BusKind::Knx, {{DeviceKind::Light, 0x0B, 0x13, "", "kitchen"}});
        QByteArray bad = Telegrams::knxGroupWrite(0x1101, 0x0B, 0x13, 0x81);
        // Byte 8 is the last of the nine, the checksum, which is the inverted XOR of the eight
        // before it. Flipping one bit of it leaves address and value intact, so a refusal can come
        // from the checksum alone.
        bad[8] = char(bad[8] ^ 0x10);
        const auto refused = bus.write(bad);
        QVERIFY(!refused.accepted);
        QVERIFY(refused.telegrams.isEmpty());
        QVERIFY(!bus.state(0).on);
        QVERIFY(!bus.write(QByteArray()).accepted);
        // A sound SCS frame is still no KNX telegram, so a KNX model refuses it.
        QVERIFY(!bus.write(Telegrams::scsCommand(0x12, 0x31, 0)).accepted);
        // A sound telegram to an address nobody has still travels.
        const auto foreign = bus.write(Telegrams::knxGroupWrite(0x1101, 0x0D, 0x01, 0x81));
        // Accepted means well formed, not addressed to a known device. The telegram comes back
        // once, as it would be seen on the bus.
        QVERIFY(foreign.accepted);
        QCOMPARE(foreign.telegrams.size(), 1);
    }

    void scsWritesAreFollowedByStatus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QByteArray>("lastStatus");
        // Each byte of the commands column is sent as a telegram of its own. SCS turns the values
        // round compared with KNX: 00 switches on and 01 switches off.
        QTest::newRow("light on") << int(DeviceKind::Light) << QByteArray::fromHex("00")
                                  << QByteArray::fromHex("00");
        QTest::newRow("light off") << int(DeviceKind::Light) << QByteArray::fromHex("0001")
                                   << QByteArray::fromHex("01");
        QTest::newRow("dimmer on at full")
            << int(DeviceKind::Dimmer) << QByteArray::fromHex("00") << QByteArray::fromHex("9D");
        // 00 switches the dimmer on and 04 takes it one step down, which the status shows as 7D
        // instead of 9D.
        QTest::newRow("dimmer one step down")
            << int(DeviceKind::Dimmer) << QByteArray::fromHex("0004") << QByteArray::fromHex("7D");
        // Five steps down after switching on, as in the KNX test. At the bottom the status is no
        // longer a level but 01, the same as for a light that is off.
        QTest::newRow("dimmer down to off")
            << int(DeviceKind::Dimmer) << QByteArray::fromHex("000404040404") << QByteArray::fromHex("01");
        QTest::newRow("shutter down")
            << int(DeviceKind::Shutter) << QByteArray::fromHex("09") << QByteArray::fromHex("09");
        QTest::newRow("shutter stopped")
            << int(DeviceKind::Shutter) << QByteArray::fromHex("090A") << QByteArray::fromHex("0A");
    }
    void scsWritesAreFollowedByStatus()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, commands);
        QFETCH(QByteArray, lastStatus);
        BusModel bus(BusKind::Scs, {{DeviceKind(kind), 0x12, 0x31, "", "x"}});
        BusModel::WriteResult result;
        // Each write overwrites the result, so the checks below look at the last command, while
        // the device has lived through the whole sequence.
        for (char c : commands)
            result = bus.write(Telegrams::scsCommand(0x12, 0x31, quint8(c)));
        QVERIFY(result.accepted);
        QCOMPARE(result.telegrams.size(), 2);
        // The order is part of the contract: first the command as written, then the status.
        QCOMPARE(result.telegrams[0], Telegrams::scsCommand(0x12, 0x31, quint8(commands.back())));
        // The status tells the state reached, not the command repeated. For "0004" the command is
        // 04 and the status 7D.
        QCOMPARE(result.telegrams[1], Telegrams::scsStatus(0x12, 0x31, quint8(lastStatus[0])));
    }

    void scsStatusOrForeignFramesPassUnchanged()
    {
        BusModel bus(BusKind::Scs, {{DeviceKind::Light, 0x12, 0x31, "", "x"}});
        const QByteArray status = Telegrams::scsStatus(0x12, 0x31, 0x00);
        // A status is passed on once and gets no status of its own, even though the device exists.
        // For the foreign address below there is no device whose state could be told.
        QCOMPARE(bus.write(status).telegrams, QList<QByteArray>{status});
        const QByteArray foreign = Telegrams::scsCommand(0x15, 0x01, 0x00);
        QCOMPARE(bus.write(foreign).telegrams, QList<QByteArray>{foreign});
        // The check byte is wrong: the XOR of 31 00 12 00 is 23, but the frame carries 24.
        QVERIFY(!bus.write(QByteArray::fromHex("A83100120024A3")).accepted);
    }

    void trafficIsSoundAndFollowsTheDevices_data()
    {
        QTest::addColumn<int>("bus");
        QTest::newRow("knx") << int(BusKind::Knx);
        QTest::newRow("scs") << int(BusKind::Scs);
    }
    void trafficIsSoundAndFollowsTheDevices()
    {
        QFETCH(int, bus);
        const BusKind kind = BusKind(bus);
        const QList<Device> devices = Installation::builtIn(kind);
        BusModel model(kind, devices);
        // A second model that only sees the telegrams must end in the same state: the traffic tells the
        // truth about the devices.
        BusModel observer(kind, devices);
        // The fixed seed makes a failure repeat with the same events.
        QRandomGenerator random(42);
        QSet<QByteArray> seen;
        for (int i = 0; i < 300; ++i) {
            // randomEvent() changes the model and returns the telegrams that tell of the change,
            // so an event without telegrams would let the two models drift apart unseen.
            const QList<QByteArray> event = model.randomEvent(random);
            QVERIFY(!event.isEmpty());
            for (const QByteArray &t : event) {
                QVERIFY2(kind == BusKind::Knx ? Telegrams::isValidKnxFrame(t) : Telegrams::isValidScsFrame(t),
                         t.toHex().constData());
                // Whatever the observer would send in answer is ignored. Just its state is
                // compared, after the loop.
                observer.write(t);
                seen.insert(t);
            }
        }
        for (int d = 0; d < devices.size(); ++d)
            QCOMPARE(observer.state(d), model.state(d));
        QVERIFY(seen.size() > devices.size()); // every kind of device spoke more than one telegram
    }

    void sameSeedSameTraffic()
    {
        // Each run gets a new model as well as a new generator. Events change the devices, so a
        // model used twice would start the second run from another state, and the seed alone would
        // no longer decide the traffic.
        const auto run = [](quint32 seed) {
            BusModel model(BusKind::Knx, Installation::builtIn(BusKind::Knx));
            QRandomGenerator random(seed);
            QList<QByteArray> all;
            for (int i = 0; i < 50; ++i)
                all += model.randomEvent(random);
            return all;
        };
        QCOMPARE(run(7), run(7));
        QVERIFY(run(7) != run(8));
    }

    void consoleEchoesAndRuns()
    {
        BusModel bus(BusKind::Knx, {{DeviceKind::Light, 0x0B, 0x13, "", "kitchen"}});
        MonitorConsole console(bus, "KNX 2.1");
        QVERIFY(console.banner().endsWith("pontebox> "));
        QByteArray rest;
        QCOMPARE(console.input("ver", &rest), QByteArray("ver"));
        // input() returns what the terminal should show. A backspace is answered with back, blank,
        // back, which wipes the character from the screen.
        QCOMPARE(console.input("x\b", &rest), QByteArray("x\b \b"));
        // The line is gathered over three calls: "ver", an x that is taken back, then "sion". The
        // CR ends it as "version", and the answer is the version text given to the constructor.
        QCOMPARE(console.input("sion\r", &rest), QByteArray("sion\r\nKNX 2.1\r\npontebox> "));
        // LF after CR ends nothing more; a lone LF ends a line too.
        QCOMPARE(console.input("\n", &rest), QByteArray());
        QCOMPARE(console.input("\n", &rest), QByteArray("\r\npontebox> "));
        QVERIFY(console.input("devices\r", &rest).contains("0B/13 light     kitchen          off"));
        QVERIFY(console.input("frobnicate\r", &rest).contains("unknown command: frobnicate"));
        // Control characters are dropped without an echo, so they cannot disturb the terminal or
        // the line.
        QCOMPARE(console.input(QByteArray("\x01\x1b", 2), &rest), QByteArray());
        QVERIFY(!console.exited());
        // The CR ends "exit" in the middle of the chunk. What follows is no longer console input
        // and is handed back through rest, for whoever reads the link next.
        QVERIFY(console.input("exit\r@q", &rest).contains("bye"));
        QVERIFY(console.exited());
        QCOMPARE(rest, QByteArray("@q"));
    }

    void consoleLineHasALimit()
    {
        BusModel bus(BusKind::Scs, {});
        MonitorConsole console(bus, "SCS 2.1");
        QByteArray rest;
        const QByteArray out = console.input(QByteArray(MonitorConsole::MaxLine + 3, 'a'), &rest);
        // The first MaxLine characters are echoed. Each of the three beyond the limit is answered
        // with a bell instead.
        QCOMPARE(out, QByteArray(MonitorConsole::MaxLine, 'a') + QByteArray(3, '\a'));
    }
};

QTEST_GUILESS_MAIN(TestSimBusModel)
#include "tst_simbusmodel.moc"
