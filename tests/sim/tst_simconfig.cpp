/*
 * Checks the text side of the simulator: device records written, read and cut out of a byte
 * stream, and command line arguments turned into options. There are two readers for records:
 * keyValue(), parse() and takeMessages() forgive a lot, while readSegment() accepts just the exact
 * form and names the problem otherwise. The option tests call parseOptions() with whole argument
 * lists and look at the error text first, since the options mean something just when it is empty.
 * The small parsers for byte texts and endpoints are tested on their own before the options that
 * rely on such values.
 */
#include "configrecords.h"
#include "simoptions.h"

#include <QTest>

// The configuration link's records and message splitting, and the command line.
class TestSimConfig : public QObject
{
    Q_OBJECT

private slots:
    void recordFormat()
    {
        // The four values go out in this fixed order, without blanks and all as quoted strings,
        // even the numbers. readSegment() below insists on exactly this form.
        QCOMPARE(
            ConfigRecords::format({"0B13", "1", "100", "kitchen"}),
            QByteArray(
                "#putdevice {\"device\":\"0B13\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}"));
    }

    void keyValues_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        const QByteArray record =
            "#putdevice {\"device\":\"0B13\",\"type\":\"1\",\"maxp\":\"\",\"descr\":\"kitchen\"}";
        QTest::newRow("first") << record << QByteArray("device") << QByteArray("0B13");
        QTest::newRow("empty value, next still read") << record << QByteArray("maxp") << QByteArray();
        // Guards against a reader that trips over the two quotes of the empty "maxp" and then
        // takes the wrong text for "descr".
        QTest::newRow("after an empty value") << record << QByteArray("descr") << QByteArray("kitchen");
        // A missing key and an empty value both give an empty result, so keyValue() cannot tell
        // them apart. parse() can, see recordsReadBack().
        QTest::newRow("missing key") << record << QByteArray("coverpct") << QByteArray();
        QTest::newRow("blanks around the colon")
            << QByteArray("{\"type\" : \"9\"}") << QByteArray("type") << QByteArray("9");
        QTest::newRow("key order free") << QByteArray("{\"descr\":\"a b\",\"device\":\"123\"}")
                                        << QByteArray("device") << QByteArray("123");
        // A value without its closing quote counts as missing. Returning the part "0B1" would pass
        // off a cut address as a real one.
        QTest::newRow("unclosed value")
            << QByteArray("{\"device\":\"0B1") << QByteArray("device") << QByteArray();
        QTest::newRow("no colon") << QByteArray("{\"device\" \"0B\"") << QByteArray("device") << QByteArray();
    }
    void keyValues()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QCOMPARE(ConfigRecords::keyValue(message, key), value);
    }

    void recordsReadBack()
    {
        const DeviceRecord r{"0C01", "9", "100", "bedroom window"};
        QCOMPARE(ConfigRecords::parse(ConfigRecords::format(r)), std::optional<DeviceRecord>(r));
        // Without a "device" key there is no record. An empty device, as in the next check, is a
        // record all the same, so a caller has to test both.
        QVERIFY(!ConfigRecords::parse("#putdevice {\"coverpct\":\"false\"}"));
        const auto emptyDevice = ConfigRecords::parse("#putdevice {\"device\":\"\",\"type\":\"1\"}");
        QVERIFY(emptyDevice && emptyDevice->device.isEmpty() && emptyDevice->type == "1");
    }

    void messages_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("messages");
        QTest::addColumn<QByteArray>("rest");
        const QByteArray a =
            "#putdevice {\"device\":\"0B13\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}";
        const QByteArray b =
            "#putdevice {\"device\":\"0B15\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"hall\"}";
        QTest::newRow("one per chunk") << QList<QByteArray>{a} << QList<QByteArray>{a} << QByteArray();
        QTest::newRow("two glued") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b} << QByteArray();
        // The first call finds no closing brace and leaves the 20 bytes in the buffer. The second
        // chunk is appended to them.
        QTest::newRow("split in the middle")
            << QList<QByteArray>{a.left(20), a.mid(20)} << QList<QByteArray>{a} << QByteArray();
        // The brace inside the quotes does not end the message. Ending there would leave half a
        // record and garbage behind it.
        QTest::newRow("a brace inside a name")
            << QList<QByteArray>{"#putdevice {\"descr\":\"a}b\",\"device\":\"1\"}"}
            << QList<QByteArray>{"#putdevice {\"descr\":\"a}b\",\"device\":\"1\"}"} << QByteArray();
        // Everything before the "#" comes out as one piece, including its own pair of braces, so
        // the message behind it stays whole.
        QTest::newRow("garbage before a message comes out alone")
            << QList<QByteArray>{"xx{}\r\n#setup {}"} << QList<QByteArray>{"xx{}\r\n", "#setup {}"}
            << QByteArray();
        // Without a "#" there is nothing worth waiting for, so the bytes come out at once instead
        // of piling up in the buffer.
        QTest::newRow("garbage without a message")
            << QList<QByteArray>{"\x01\x02"} << QList<QByteArray>{"\x01\x02"} << QByteArray();
        QTest::newRow("incomplete stays")
            << QList<QByteArray>{"#getdevices {"} << QList<QByteArray>{} << QByteArray("#getdevices {");
        // Even an unfinished name stays in the buffer, since the next chunk may complete it.
        QTest::newRow("complete then incomplete") << QList<QByteArray>{"#setup {}#getdev"}
                                                  << QList<QByteArray>{"#setup {}"} << QByteArray("#getdev");
    }
    void messages()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, messages);
        QFETCH(QByteArray, rest);
        QByteArray buffer;
        QList<QByteArray> got;
        for (const QByteArray &c : chunks) {
            buffer += c;
            // takeMessages() removes from the buffer what it returns. What is left must be kept
            // for the next chunk, and is compared with rest at the end.
            got += ConfigRecords::takeMessages(buffer);
        }
        QCOMPARE(got, messages);
        QCOMPARE(buffer, rest);
    }

    void segments_data()
    {
        using Kind = ConfigRecords::SegmentVerdict::Kind;
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("problem");
        const QByteArray row =
            "#putdevice {\"device\":\"0B12\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}";
        QTest::newRow("download") << QByteArray("#getdevices {}") << int(Kind::Download) << "";
        QTest::newRow("header") << QByteArray("#putdevice {}") << int(Kind::Header) << "";
        // A record that carries just "coverpct" counts as a header too, not as a device row.
        QTest::newRow("header without percent")
            << QByteArray("#putdevice {\"coverpct\":\"false\"}") << int(Kind::Header) << "";
        QTest::newRow("row") << row << int(Kind::Row) << "";
        // The marks that separate messages are ordinary characters inside a name, and type and
        // power may be empty. Just the keys and their order are fixed.
        QTest::newRow("row with empty values and a name with # { } :")
            << QByteArray(
                   "#putdevice {\"device\":\"123\",\"type\":\"\",\"maxp\":\"\",\"descr\":\"a #1 {x}: y\"}")
            << int(Kind::Row) << "";
        QTest::newRow("80 MHz") << QByteArray("#setup {\"frequency\":\"80\"}") << int(Kind::Setup) << "";
        QTest::newRow("160 MHz") << QByteArray("#setup {\"frequency\":\"160\"}") << int(Kind::Setup) << "";

        const int invalid = int(Kind::Invalid);
        // A segment has to be one message and nothing else. Even a line end behind it makes it
        // invalid.
        QTest::newRow("line end") << QByteArray("#getdevices {}\r\n") << invalid << "terminator";
        QTest::newRow("trailing zero") << row + '\0' << invalid << "terminator";
        QTest::newRow("two messages") << QByteArray("#putdevice {}") + row << invalid << "more than one";
        // "#eof" is a message too, so sending it along with the last record is refused.
        QTest::newRow("record and eof") << row + "#eof" << invalid << "more than one";
        // A segment that could still become a valid message is called cut short. The second half
        // below starts in the middle of a record, so it is no message at all.
        QTest::newRow("first half") << row.left(30) << invalid << "cut short";
        QTest::newRow("first half of a fixed one") << QByteArray("#getdev") << invalid << "cut short";
        QTest::newRow("second half") << row.mid(30) << invalid << "no message";
        // keyValue() accepts this order and the blank of the next row. readSegment() does not,
        // which is the main difference between the two.
        QTest::newRow("keys in another order")
            << QByteArray("#putdevice {\"type\":\"1\",\"device\":\"0B12\",\"maxp\":\"100\",\"descr\":\"k\"}")
            << invalid << "no message";
        QTest::newRow("blank after the colon")
            << QByteArray("#putdevice {\"device\": \"0B12\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"k\"}")
            << invalid << "no message";
        QTest::newRow("double quote in a name")
            << QByteArray("#putdevice {\"device\":\"0B12\",\"type\":\"1\",\"maxp\":\"1\",\"descr\":\"a\"b\"}")
            << invalid << "no message";
        // Just 80 and 160 are accepted as frequency, not any number.
        QTest::newRow("other frequency")
            << QByteArray("#setup {\"frequency\":\"120\"}") << invalid << "no message";
        QTest::newRow("unknown") << QByteArray("#frobnicate {}") << invalid << "no message";
        QTest::newRow("binary") << QByteArray::fromHex("00FF7B7D") << invalid << "no message";
    }
    void segments()
    {
        QFETCH(QByteArray, segment);
        QFETCH(int, kind);
        QFETCH(QString, problem);
        const auto v = ConfigRecords::readSegment(segment);
        QCOMPARE(int(v.kind), kind);
        // Every text contains the empty string, so contains() alone would let an unexpected
        // problem pass in the valid rows. The second half demands that the problem is empty
        // exactly when the row says so.
        QVERIFY2(v.problem.contains(problem) && (problem.isEmpty() == v.problem.isEmpty()),
                 qPrintable(v.problem));
        // Two rows have the kind Row. The address picks the one whose fields are known here; the
        // other one has device 123.
        if (v.kind == ConfigRecords::SegmentVerdict::Kind::Row && segment.contains("0B12"))
            QCOMPARE(v.record, (DeviceRecord{"0B12", "1", "100", "kitchen"}));
    }

    void byteTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "qk" << true << QByteArray("qk");
        QTest::newRow("empty") << "" << true << QByteArray();
        // The backslashes are doubled for C++. The text as typed is k\r\n with five characters,
        // and it stands for three bytes.
        QTest::newRow("line end") << "k\\r\\n" << true << QByteArray("k\r\n");
        QTest::newRow("hex escape") << "q\\x6BKNX" << true << QByteArray("qkKNX");
        // One hex digit is enough, so \x7 is the byte 07.
        QTest::newRow("one hex digit") << "\\x7" << true << QByteArray("\x07");
        // Octal 101 is 65, the letter A. \0 ends at the z, which is no octal digit, and gives a
        // zero byte. The length 3 is needed because the literal would otherwise stop at that zero.
        QTest::newRow("octal and zero") << "\\101\\0z" << true << QByteArray("A\0z", 3);
        QTest::newRow("backslash and quote") << "\\\\\\\"" << true << QByteArray("\\\"");
        // After "hex:" blanks between the bytes and both letter cases are allowed.
        QTest::newRow("hex form") << "hex:71 6b FF" << true << QByteArray::fromHex("716BFF");
        QTest::newRow("hex form empty") << "hex:" << true << QByteArray();
        // This needs a check of its own, since QByteArray::fromHex() reports no error for an odd
        // number of digits or for characters that are not hex.
        QTest::newRow("odd hex digits") << "hex:716" << false << QByteArray();
        QTest::newRow("not hex") << "hex:zz" << false << QByteArray();
        QTest::newRow("unknown escape") << "\\q" << false << QByteArray();
        QTest::newRow("trailing backslash") << "k\\" << false << QByteArray();
        QTest::newRow("\\x without digits") << "\\xg" << false << QByteArray();
        // Octal 777 is 511 and does not fit into a byte. It is refused, not cut down.
        QTest::newRow("octal above 255") << "\\777" << false << QByteArray();
        // The euro sign has no Latin-1 code, so there is no single byte it could stand for.
        QTest::newRow("not Latin-1") << QString::fromUtf8("k\u20ac") << false << QByteArray();
    }
    void byteTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto parsed = parseByteText(text);
        // An empty text is valid and gives an empty array, so validity is read from the optional
        // and not from the bytes.
        QCOMPARE(bool(parsed), valid);
        if (valid)
            QCOMPARE(*parsed, bytes);
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("host and port") << "127.0.0.1:52056"
                                       << "127.0.0.1:52056";
        // Port 0 is valid: it lets the system choose a free port when the socket is bound.
        QTest::newRow("free port") << "127.0.0.1:0"
                                   << "127.0.0.1:0";
        // A number alone is the port, and the host is then the loopback address. A bare colon
        // before the port means the same.
        QTest::newRow("port only") << "5045"
                                   << "127.0.0.1:5045";
        QTest::newRow("colon and port") << ":6000"
                                        << "127.0.0.1:6000";
        // "localhost" is turned into its address. Other names are refused, as "gateway.lan" below
        // shows.
        QTest::newRow("localhost") << "localhost:7"
                                   << "127.0.0.1:7";
        QTest::newRow("any address") << "0.0.0.0:1"
                                     << "0.0.0.0:1";
        // The brackets keep the colons of the address apart from the one before the port.
        QTest::newRow("IPv6") << "[::1]:9"
                              << "[::1]:9";
        // 65535 is the highest port, so this is the first value that does not fit.
        QTest::newRow("port too big") << "127.0.0.1:65536"
                                      << "";
        QTest::newRow("negative port") << "127.0.0.1:-1"
                                       << "";
        QTest::newRow("name, not an address") << "gateway.lan:1"
                                              << "";
        QTest::newRow("no port") << "127.0.0.1:"
                                 << "";
    }
    void endpoints()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto e = parseEndpoint(text);
        // A refused text gives a null QString, which compares equal to the empty string in the
        // table.
        QCOMPARE(e ? e->text() : QString(), expected);
    }

    void defaults()
    {
        // The first entry is the program name, as in argv, and is not read as an option.
        const OptionsResult r = parseOptions({"pontebox-sim"});
        QCOMPARE(r.error, QString());
        const SimOptions &o = r.options;
        QCOMPARE(o.udp.text(), QStringLiteral("127.0.0.1:52056"));
        QCOMPARE(o.tcp.text(), QStringLiteral("127.0.0.1:5045"));
        QVERIFY(o.udpEnabled && o.tcpEnabled && o.ptyPath.isEmpty());
        QCOMPARE(o.version, QByteArray("KNX 2.1"));
        QCOMPARE(o.trafficRate(), 2.0);
        QCOMPARE(o.udpIdleTimeout, std::chrono::milliseconds(10000));
        // Unset is not the same as empty: with an empty --q-reply the option is set, see
        // faultsAndLinks().
        QVERIFY(!o.qReply);
        // The version text follows the bus unless it is given.
        QCOMPARE(parseOptions({"s", "--bus", "scs"}).options.version, QByteArray("SCS 2.1"));
    }

    void faultsAndLinks()
    {
        // Options that may be repeated are given twice here, and the zeros, the empty reply and
        // the largest seed test the edges of what is accepted.
        const OptionsResult r = parseOptions({"s",
                                              "--no-udp",
                                              "--tcp",
                                              "127.0.0.1:0",
                                              "--pty",
                                              "/tmp/x",
                                              "--refuse-command",
                                              "@MX",
                                              "--refuse-command",
                                              "22",
                                              "--refuse-block",
                                              "3:2",
                                              "--refuse-block",
                                              "3:1",
                                              "--cut-frames",
                                              "5",
                                              "--garbage",
                                              "7",
                                              "--flood",
                                              "400",
                                              "--tcp-drop-after",
                                              "0",
                                              "--tcp-glue",
                                              "--split-q-reply",
                                              "50",
                                              "--q-reply",
                                              "",
                                              "--silent",
                                              "--delay",
                                              "30",
                                              "--udp-idle-timeout",
                                              "0",
                                              "--seed",
                                              "4294967295"});
        QCOMPARE(r.error, QString());
        const SimOptions &o = r.options;
        QVERIFY(!o.udpEnabled);
        QCOMPARE(o.ptyPath, QStringLiteral("/tmp/x"));
        // Both spellings end up in one form without the "@": "@MX" becomes "MX", and the decimal
        // 22 becomes "0x16".
        QCOMPARE(o.faults.refusedCommands, (QSet<QByteArray>{"MX", "0x16"}));
        // Refusals for the same block add up: 3:2 and 3:1 make block 3 refused three times.
        QCOMPARE(o.faults.refusedBlocks.value(3), 3);
        QCOMPARE(o.faults.frames.cutEvery, 5);
        QCOMPARE(o.faults.frames.garbageEvery, 7);
        // The flood rate takes the place of the normal rate of 2, which is why callers ask
        // trafficRate().
        QCOMPARE(o.trafficRate(), 400.0);
        QCOMPARE(o.faults.tcpDropAfter, 0);
        QVERIFY(o.faults.tcpGlue && o.faults.silent);
        QCOMPARE(o.faults.splitQReply, std::chrono::milliseconds(50));
        QCOMPARE(o.faults.delay, std::chrono::milliseconds(30));
        // Set but empty, so an empty reply was asked for. The default leaves the option unset.
        QVERIFY(o.qReply && o.qReply->isEmpty());
        QCOMPARE(o.udpIdleTimeout, std::chrono::milliseconds(0));
        // The largest 32-bit unsigned value. Reading the seed as a signed int would fail here.
        QCOMPARE(o.seed, 4294967295u);
    }

    void harshOptions()
    {
        const OptionsResult r = parseOptions({"s",
                                              "--lenient",
                                              "--resync-pause",
                                              "500",
                                              "--sticky",
                                              "--control",
                                              "--traffic",
                                              "field",
                                              "--flood",
                                              "5000",
                                              "--flood-for",
                                              "10",
                                              "--reply",
                                              "MX=",
                                              "--reply",
                                              "@0x16=K",
                                              "--reply",
                                              "W=k\\r\\n",
                                              "--flash-time",
                                              "60",
                                              "--silent-block",
                                              "4:2",
                                              "--silent-update-start",
                                              "--glue-frames",
                                              "3",
                                              "--split-frames",
                                              "4",
                                              "--split-pause",
                                              "70",
                                              "--empty-frames",
                                              "5",
                                              "--tcp-stall",
                                              "2"});
        QCOMPARE(r.error, QString());
        const SimOptions &o = r.options;
        QVERIFY(o.lenient && o.sticky && o.control && o.faults.silentUpdateStart);
        QCOMPARE(o.resyncPause, std::chrono::milliseconds(500));
        QCOMPARE(o.traffic, TrafficKind::Field);
        QCOMPARE(o.trafficRate(), 5000.0);
        // --flood-for counts seconds while the field holds milliseconds, so 10 becomes 10000.
        // --resync-pause, --flash-time and --split-pause are given in milliseconds already.
        QCOMPARE(o.faults.floodFor, std::chrono::milliseconds(10000));
        // The fallback "none" proves that the key is there with an empty reply. Without it a
        // missing entry would look the same.
        QCOMPARE(o.faults.replies.value("MX", "none"), QByteArray());
        // The key is in the same form as in refusedCommands, with or without a leading "@" on the
        // command line.
        QCOMPARE(o.faults.replies.value("0x16"), QByteArray("K"));
        // The reply goes through the escapes tested in byteTexts(), so the typed \r\n becomes two
        // bytes.
        QCOMPARE(o.faults.replies.value("W"), QByteArray("k\r\n"));
        QVERIFY(!o.faults.replies.contains("F0"));
        QCOMPARE(o.faults.flashTime, std::chrono::milliseconds(60));
        QCOMPARE(o.faults.silentBlocks.value(4), 2);
        QCOMPARE(o.faults.frames.glueEvery, 3);
        QCOMPARE(o.faults.frames.splitEvery, 4);
        QCOMPARE(o.faults.frames.splitPause, std::chrono::milliseconds(70));
        QCOMPARE(o.faults.frames.emptyEvery, 5);
        QCOMPARE(o.faults.tcpStallAfter, 2);

        // The defaults: strict, not sticky, push-button traffic, no harsh fault.
        const SimOptions d = parseOptions({"s"}).options;
        QVERIFY(!d.lenient && !d.sticky && !d.control);
        QCOMPARE(d.traffic, TrafficKind::Switching);
        QCOMPARE(d.resyncPause, std::chrono::milliseconds(200));
        QVERIFY(d.faults.replies.isEmpty() && d.faults.silentBlocks.isEmpty());
        QCOMPARE(d.faults.flashTime, std::chrono::milliseconds(0));
        // -1 means off. The option itself refuses a negative value, see the last row of
        // wrongArguments_data().
        QCOMPARE(d.faults.tcpStallAfter, -1);
    }

    void wrongArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "Unknown option";
        QTest::newRow("stray argument") << QStringList{"extra"} << "unexpected argument";
        QTest::newRow("bus") << QStringList{"--bus", "lon"} << "--bus";
        QTest::newRow("rate") << QStringList{"--rate", "-1"} << "--rate";
        QTest::newRow("flood zero") << QStringList{"--flood", "0"} << "--flood";
        QTest::newRow("cut-frames zero") << QStringList{"--cut-frames", "0"} << "--cut-frames";
        QTest::newRow("refuse-block form") << QStringList{"--refuse-block", "3"} << "--refuse-block";
        // The form is right but the block number is not: 992 is already beyond the last block.
        QTest::newRow("refuse-block beyond the image")
            << QStringList{"--refuse-block", "992:1"} << "--refuse-block";
        QTest::newRow("refuse-command") << QStringList{"--refuse-command", "q"} << "--refuse-command";
        QTest::newRow("q-reply") << QStringList{"--q-reply", "hex:1"} << "--q-reply";
        QTest::newRow("udp") << QStringList{"--udp", "here:1"} << "--udp";
        // With both network links off and no --pty nothing could reach the simulator.
        // faultsAndLinks() drops just UDP and stays valid.
        QTest::newRow("no link left") << QStringList{"--no-udp", "--no-tcp"} << "no link left";
        QTest::newRow("empty pty path") << QStringList{"--pty", ""} << "--pty";
        QTest::newRow("traffic") << QStringList{"--traffic", "busy"} << "--traffic";
        QTest::newRow("reply without =") << QStringList{"--reply", "MX"} << "--reply";
        // The answer to "@q" is set with --q-reply, so --reply does not take it, just as
        // --refuse-command does not above.
        QTest::newRow("reply to @q") << QStringList{"--reply", "q=k"} << "--reply";
        QTest::newRow("reply bytes") << QStringList{"--reply", "MX=hex:1"} << "--reply";
        // Each option is fine alone. Together they would ask for two different answers to the same
        // command.
        QTest::newRow("reply and refusal")
            << QStringList{"--refuse-command", "MX", "--reply", "MX=k"} << "--refuse-command";
        QTest::newRow("silent-block form") << QStringList{"--silent-block", "x:1"} << "--silent-block";
        // A duration for a flood that was not asked for is an error and not silently ignored.
        QTest::newRow("flood-for without flood") << QStringList{"--flood-for", "10"} << "--flood-for";
        QTest::newRow("resync pause zero") << QStringList{"--resync-pause", "0"} << "--resync-pause";
        QTest::newRow("glue-frames zero") << QStringList{"--glue-frames", "0"} << "--glue-frames";
        QTest::newRow("tcp-stall negative") << QStringList{"--tcp-stall", "-1"} << "--tcp-stall";
    }
    void wrongArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const OptionsResult r = parseOptions(QStringList{"pontebox-sim"} + arguments);
        // The message has to name the option at fault, so someone with a long command line can
        // find it.
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
    }

    void helpNamesEveryOption()
    {
        const QString help = helpText();
        // The list is kept by hand and not taken from the option table, so a new option has to be
        // added here too. The last entries are not options but words about protocol errors,
        // control commands and the line that reports readiness.
        for (const char *option : {"--bus",
                                   "--version",
                                   "--q-reply",
                                   "--udp",
                                   "--no-udp",
                                   "--tcp",
                                   "--no-tcp",
                                   "--pty",
                                   "--rate",
                                   "--seed",
                                   "--installation",
                                   "--dump-installation",
                                   "--firmware-out",
                                   "--transcript",
                                   "--udp-idle-timeout",
                                   "--tcp-gap",
                                   "--silent",
                                   "--delay",
                                   "--refuse-command",
                                   "--refuse-block",
                                   "--cut-frames",
                                   "--garbage",
                                   "--flood",
                                   "--tcp-drop-after",
                                   "--tcp-glue",
                                   "--split-q-reply",
                                   "--quiet",
                                   "--lenient",
                                   "--resync-pause",
                                   "--sticky",
                                   "--control",
                                   "--traffic",
                                   "--flood-for",
                                   "--reply",
                                   "--flash-time",
                                   "--silent-block",
                                   "--silent-update-start",
                                   "--glue-frames",
                                   "--split-frames",
                                   "--split-pause",
                                   "--empty-frames",
                                   "--tcp-stall",
                                   "protocol error",
                                   "pty vanish|return",
                                   "udp off|on",
                                   "flood N S",
                                   "pontebox-sim ready udp=HOST:PORT tcp=HOST:PORT pty=PATH"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    // Every line of the help is measured, not just those of the options. 110 characters still
    // pass, and a longer line is printed on failure.
    void helpOptionLinesFitTheTerminal()
    {
        // The option lines are wrapped from the table's help texts.
        for (const QString &line : helpText().split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 110, qPrintable(line));
    }
};

// Runs under a QCoreApplication, as no test here needs a window.
QTEST_GUILESS_MAIN(TestSimConfig)
#include "tst_simconfig.moc"
