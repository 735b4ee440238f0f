/*
 * Starts a simulator process for a test, talks to it through UDP sockets and compares the bytes
 * that come back. The usual path is a SimProcess with its options, start(), a UdpPeer on its port,
 * openSession(), then commands and waits on the received stream or datagrams. Order matters: bus
 * traffic reaches a peer only after the whole opening has gone through, and "@MA" turns what
 * follows into console input until "exit" or a probe after a pause. The test class has no fields,
 * so the tests share no state through it.
 */
#include "simclient.h"

#include <QTemporaryDir>

using namespace SimClient;

// pontebox-sim over UDP, driven by a plain socket as the tool would drive it.
class TestSimUdp : public QObject
{
    Q_OBJECT

private slots:
    // The backslashes of the escape row are doubled, so the program receives them as text and has
    // to decode them itself. The expected value needs its explicit size 5, because the zero byte
    // would otherwise end the string after "qk".
    void probeReplies_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("KNX by default") << QStringList{} << QByteArray("qkKNX 2.1");
        QTest::newRow("SCS bus") << QStringList{"--bus", "scs"} << QByteArray("qkSCS 2.1");
        QTest::newRow("own version") << QStringList{"--version", "KNX 4.0.7"} << QByteArray("qkKNX 4.0.7");
        QTest::newRow("raw q") << QStringList{"--q-reply", "q"} << QByteArray("q");
        QTest::newRow("raw k and version") << QStringList{"--q-reply", "kKNX"} << QByteArray("kKNX");
        QTest::newRow("lower-case knx") << QStringList{"--q-reply", "qkknx"} << QByteArray("qkknx");
        QTest::newRow("escapes") << QStringList{"--q-reply", "qk\\x00\\r\\n"} << QByteArray("qk\0\r\n", 5);
        QTest::newRow("hex") << QStringList{"--q-reply", "hex:71 6B FF"} << QByteArray::fromHex("716BFF");
        QTest::newRow("nothing") << QStringList{"--q-reply", ""} << QByteArray();
    }
    void probeReplies()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reply);
        SimProcess sim(freeLinks() + arguments);
        QVERIFY2(sim.start(), sim.errors().constData());
        UdpPeer peer(sim.udpPort);
        // "@MX" behind the probe marks the end of its reply, so that a missing or longer reply shows.
        peer.send("@q");
        peer.send("@MX");
        // One byte more than the reply, for the "k" that answers "@MX". In the row without a reply
        // this waits for that "k" alone, so the test needs no timeout to show that nothing came.
        QVERIFY(peer.waitFor(reply.size() + 1));
        QCOMPARE(peer.stream, reply + "k");
    }

    void sessionTrafficIsSoundAndReproducible()
    {
        // Each call asks for 20 telegrams at the same rate, so the seed is the only thing that
        // differs between the runs compared below.
        const auto firstTelegrams = [](const QStringList &extra) {
            return sessionTelegrams(QStringList{"--rate", "200"} + extra, 20);
        };
        const QList<QByteArray> a = firstTelegrams({"--seed", "11"});
        QCOMPARE(a.size(), 20);
        for (const QByteArray &t : a) {
            QVERIFY2(soundKnx(t), t.toHex(' ').constData());
            QCOMPARE(quint8(t[0]), quint8(0xBC));
        }
        QCOMPARE(firstTelegrams({"--seed", "11"}), a);
        QVERIFY(firstTelegrams({"--seed", "12"}) != a);
    }

    void scsTrafficIsSound()
    {
        SimProcess sim(freeLinks() + QStringList{"--bus", "scs", "--rate", "200"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession("qkSCS 2.1"));
        // The list lives outside the predicate because the predicate can run several times, adding
        // what it takes from the stream each time.
        QList<QByteArray> frames;
        QVERIFY(peer.waitUntil([&] {
            frames += takeFrames(peer.stream);
            return frames.size() >= 10;
        }));
        for (const QByteArray &t : frames)
            QVERIFY2(soundScs(t), t.toHex(' ').constData());
        // Every command frame is followed by its device's status frame.
        for (qsizetype i = 0; i + 1 < frames.size(); i += 2) {
            QCOMPARE(quint8(frames[i][2]), quint8(0x00));
            QCOMPARE(quint8(frames[i + 1][1]), quint8(0xB8));
            QCOMPARE(frames[i + 1][2], frames[i][1]);
        }
    }

    // Sends the opening step by step and leaves "@l" for last, because that is the step that lets
    // traffic through.
    void noTrafficUntilTheSessionIsOpen()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "500"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        peer.clear();
        // "@" and the byte 0x16 go out as two datagrams but form one command with one answer. With
        // the four steps below that makes the five bytes waited for.
        peer.send("@");
        peer.send(QByteArray(1, 22));
        for (const char *step : {"@MX", "@F0", "@b", "@Y0"})
            peer.send(step);
        QVERIFY(peer.waitFor(5));
        // That would be about 150 telegrams in 300 ms.
        QTest::qWait(300); // at 500 telegrams per second, traffic would show now
        peer.send("@l");
        QVERIFY(peer.waitFor(6));
        // Six answers in a row also prove that no telegram came between them during the pause.
        // Only the first six bytes are compared, as traffic may already follow them.
        QCOMPARE(peer.stream.left(6), QByteArray("kkkkkk"));
        // Now it flows.
        QVERIFY(peer.waitFor(6 + 10));
    }

    // Commands get their "k" even when the sequence as a whole is broken, so the replies alone do
    // not tell whether the session is open; only traffic does. The seven sends of the full list
    // give six answers, because the first two make up one command. A refused command answers "e"
    // in its own place: "kekkkk" has it second, for "@MX".
    void brokenOpeningKeepsTheSessionShut_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("steps");
        QTest::addColumn<QByteArray>("replies");
        const QList<QByteArray> all{"@", QByteArray(1, 22), "@MX", "@F0", "@b", "@Y0", "@l"};
        QTest::newRow("MX refused") << QStringList{"--refuse-command", "MX"} << all << QByteArray("kekkkk");
        QTest::newRow("0x16 refused")
            << QStringList{"--refuse-command", "@0x16"} << all << QByteArray("ekkkkk");
        QList<QByteArray> skipped = all;
        skipped.removeAt(4);
        QTest::newRow("F0 skipped") << QStringList{} << skipped << QByteArray("kkkkk");
        QList<QByteArray> swapped = all;
        std::swap(swapped[5], swapped[6]);
        QTest::newRow("b and Y0 swapped") << QStringList{} << swapped << QByteArray("kkkkkk");
    }
    void brokenOpeningKeepsTheSessionShut()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, steps);
        QFETCH(QByteArray, replies);
        SimProcess sim(freeLinks() + arguments + QStringList{"--rate", "500"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        peer.clear();
        for (const QByteArray &s : steps)
            peer.send(s);
        QVERIFY(peer.waitFor(replies.size()));
        QTest::qWait(300);
        peer.send("@l"); // a late opening command does not open it either
        QVERIFY(peer.waitFor(replies.size() + 1));
        // An exact match: a single telegram during the 300 ms pause would make the stream longer
        // and fail the test.
        QCOMPARE(peer.stream, replies + "k");
        // A new "@q" starts over, and the sound sequence opens it.
        if (arguments.isEmpty()) {
            QVERIFY(peer.openSession());
            QVERIFY(peer.waitFor(10));
        }
    }

    // Rate 0 leaves the bus to the test's own writes, which allows exact comparisons. The test
    // follows one write through its acknowledgement, its return from the bus and the device state
    // it leaves behind.
    void knxWriteGoesOnTheBus()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "0"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        const QByteArray on = QByteArray::fromHex("BC11010B13E100812B");
        // A write is "@W", a length byte and the telegram. The answer is "k" and then the telegram
        // with its length byte, 1 + 1 + 9 = 11 bytes. The comparison starts at the first byte, so
        // it relies on openSession leaving the stream empty.
        peer.send("@W" + QByteArray(1, char(on.size())) + on);
        QVERIFY(peer.waitFor(1 + 1 + on.size()));
        QCOMPARE(peer.stream, "k" + QByteArray(1, char(on.size())) + on);

        // A telegram with a wrong check byte is refused and never seen on the bus; "@b" marks the end.
        peer.clear();
        QByteArray bad = on;
        // The sound check byte is 2B.
        bad[8] = char(0x2C);
        peer.send("@W" + QByteArray(1, char(bad.size())) + bad);
        peer.send("@b");
        QVERIFY(peer.waitFor(2));
        // "e" for the write and "k" for "@b" with nothing between them: the telegram was not put
        // on the bus.
        QCOMPARE(peer.stream, QByteArray("ek"));
        // A refused telegram is the bus's business, not a breach of the protocol.
        QCOMPARE(sim.protocolErrors(), 0);

        // The light is on now: the monitor's device list says so.
        peer.clear();
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        peer.clear();
        for (char c : QByteArray("devices\r"))
            peer.send(QByteArray(1, c));
        // The stream was cleared after the first prompt, so one prompt means that the answer to
        // "devices" is complete.
        QVERIFY(peer.waitUntil([&] { return peer.stream.count("pontebox> ") == 1; }));
        QVERIFY2(peer.stream.contains("0B/13 light     kitchen          on\r\n"), peer.stream.constData());
    }

    // The reply is "k", the command as written and the status of the device, each frame with its
    // length byte 07: 1 + 8 + 8 = 17 bytes. The status repeats the off value 01, and its check
    // byte is B8^31^12^01 = 9A.
    void scsWriteIsFollowedByStatus()
    {
        SimProcess sim(freeLinks() + QStringList{"--bus", "scs", "--rate", "0"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession("qkSCS 2.1"));
        const QByteArray off = QByteArray::fromHex("A83100120122A3");
        peer.send("@W" + QByteArray(1, 7) + off);
        QVERIFY(peer.waitFor(1 + 8 + 8));
        QCOMPARE(peer.stream.toHex(' '), ("k" + QByteArray::fromHex("07A83100120122A3"
                                                                    "07A8B83112019AA3"))
                                             .toHex(' '));
    }

    // Three peers use one process: the writer and the watcher have open sessions, the stranger has
    // only probed.
    void writesReachEveryOpenSession()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "0"});
        QVERIFY(sim.start());
        UdpPeer writer(sim.udpPort), watcher(sim.udpPort), stranger(sim.udpPort);
        QVERIFY(writer.openSession());
        QVERIFY(watcher.openSession());
        QCOMPARE(stranger.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        stranger.clear();
        const QByteArray t = QByteArray::fromHex("BC11010B15E100812D");
        writer.send("@W" + QByteArray(1, 9) + t);
        QVERIFY(watcher.waitFor(10));
        // No "k" before the telegram: the acknowledgement goes to the writer alone.
        QCOMPARE(watcher.stream, QByteArray(1, 9) + t);
        // The peer without a session sees nothing; its own "@b" answer comes alone.
        stranger.send("@b");
        QVERIFY(stranger.waitFor(1));
        // A telegram for the stranger could arrive after its "k", so the test gives it time and
        // reads once more before comparing.
        QTest::qWait(100);
        stranger.poll();
        QCOMPARE(stranger.stream, QByteArray("k"));
    }

    // Traffic runs at 100 telegrams per second here. A telegram that got into the console would
    // break the exact comparisons below.
    void monitorConsole()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "100"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        peer.clear();
        peer.send("@q");
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        QVERIFY(peer.stream.startsWith("qkKNX 2.1\r\nPontebox monitor"));

        // Keys one by one, as the tool sends them: echo, then the answer; the keep-alive is no input and
        // the bus traffic stays away from the console.
        peer.clear();
        for (char c : QByteArray("vex\b"))
            peer.send(QByteArray(1, c));
        peer.send("@Keep_alive");
        for (char c : QByteArray("rsion\r"))
            peer.send(QByteArray(1, c));
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        // The backspace comes back as back, space, back, which wipes the "x" from the screen and
        // from the input, so the line reads "version". "@Keep_alive" leaves no trace in the echo.
        QCOMPARE(peer.stream, QByteArray("vex\b \brsion\r\nKNX 2.1\r\npontebox> "));

        // "exit" leaves it: the next bytes are commands again.
        peer.clear();
        for (char c : QByteArray("exit\r"))
            peer.send(QByteArray(1, c));
        peer.send("@b");
        // Neither the echo of "exit" nor its answer contains a "k", so the first one can only be
        // the reply to "@b".
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("k"); }));
        QCOMPARE(peer.stream, QByteArray("exit\r\nbye\r\nk"));
    }

    // The console has to tell a typed "@q" from the probe of a tool that reconnects. Separate
    // bytes are echoed as input, while both bytes in one datagram after a quiet time get the
    // normal probe reply. The Enter in between finishes the typed line, so no input is pending
    // when the probe comes.
    void probeAfterAPauseLeavesTheMonitor()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("@q");
        peer.send("@MA");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        // "@q" typed key by key stays typed input.
        peer.clear();
        peer.send("@");
        peer.send("q");
        QVERIFY(peer.waitFor(2));
        QCOMPARE(peer.stream, QByteArray("@q"));
        peer.send("\r");
        QVERIFY(peer.waitUntil([&] { return peer.stream.endsWith("pontebox> "); }));
        // As a chunk of its own after a pause it is the tool coming back.
        QTest::qWait(300);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
    }

    void faults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("split probe reply") << QStringList{"--split-q-reply", "150"};
        QTest::newRow("split probe reply, delayed") << QStringList{"--split-q-reply", "50", "--delay", "100"};
    }
    // "@MX" is sent at once, while the second part of the probe reply is still held back. Its "k"
    // must wait its turn: the stream is the nine reply bytes and then "k", and the datagrams show
    // the cut after four bytes.
    void faults()
    {
        QFETCH(QStringList, arguments);
        SimProcess sim(freeLinks() + arguments);
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("@q");
        peer.send("@MX");
        QVERIFY(peer.waitFor(10));
        QCOMPARE(peer.stream, QByteArray("qkKNX 2.1k"));
        QCOMPARE(peer.datagrams, (QList<QByteArray>{"qkKN", "X 2.1", "k"}));
    }

    // The answer to the write is held for 200 ms, while the telegram could go out at once. It has
    // to queue behind the "k", or the tool would read its length byte 9 as the answer to its
    // command.
    void delayedReplyIsNotOvertakenByTraffic()
    {
        SimProcess sim(freeLinks() + QStringList{"--delay", "200", "--rate", "0"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        const QByteArray t = QByteArray::fromHex("BC11010B13E100812B");
        peer.send("@W" + QByteArray(1, 9) + t);
        QVERIFY(peer.waitFor(11));
        QCOMPARE(peer.stream, "k" + QByteArray(1, 9) + t);
    }

    void cutFramesAnnounceMoreThanTheyCarry()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "200", "--cut-frames", "2"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitUntil([&] { return peer.datagrams.size() >= 8; }));
        // One datagram per frame: every second one is short of what its length byte says.
        for (qsizetype i = 0; i < 8; ++i) {
            const QByteArray &d = peer.datagrams[i];
            const bool cut = (i + 1) % 2 == 0;
            QCOMPARE(quint8(d[0]), quint8(9));
            QCOMPARE(d.size() < 10, cut);
            if (cut)
                QCOMPARE(d.size(), 1 + 4);
        }
    }

    void garbageAfterFrames()
    {
        SimProcess sim(freeLinks() + QStringList{"--rate", "200", "--garbage", "3"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QVERIFY(peer.waitUntil([&] { return peer.datagrams.size() >= 8; }));
        // frame, frame, frame, garbage (1 to 4 bytes), frame, ...
        for (int i : {0, 1, 2, 4, 5, 6})
            QVERIFY(soundKnx(peer.datagrams[i].mid(1)));
        QVERIFY(peer.datagrams[3].size() >= 1 && peer.datagrams[3].size() <= 4);
    }

    // The peer only listens after the opening. Traffic sent to it does not count as a sign of
    // life, so with a timeout of 1 it is forgotten in the middle of the stream.
    void floodAndIdlePeers()
    {
        SimProcess sim(freeLinks() + QStringList{"--flood", "2000", "--udp-idle-timeout", "1"});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QVERIFY(peer.openSession());
        QList<QByteArray> frames;
        QVERIFY(peer.waitUntil([&] {
            frames += takeFrames(peer.stream);
            return frames.size() >= 500;
        }));
        for (const QByteArray &t : frames)
            QVERIFY(soundKnx(t));
        // Silent for longer than the idle time, the peer is forgotten: its stream stops.
        QVERIFY(waitUntil([&] { return sim.errors().contains("forgotten"); }));
        peer.clear();
        QTest::qWait(200);
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
    }

    // In silent mode commands are still read and recorded, but nothing is sent. An empty stream
    // alone could mean that the commands have not arrived yet, so the test first waits for "@MX",
    // the later one, to show up in the transcript.
    void silenceAndTranscript()
    {
        // Declared before sim and therefore destroyed after it, so the folder of the transcript
        // outlasts the process object.
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--silent", "--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        peer.send("@q");
        peer.send("@MX");
        QVERIFY(waitUntil([&] { return readFile(transcript).contains("|@MX|"); }));
        peer.poll();
        QCOMPARE(peer.stream, QByteArray());
        const QByteArray text = readFile(transcript);
        // An entry is a header with direction and byte count, then a line of hex; 40 71 is "@q".
        QVERIFY(text.contains(" in 2\n    40 71 "));
        QVERIFY(!text.contains(" out "));
    }

    void transcriptRecordsBothWays()
    {
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript});
        QVERIFY(sim.start());
        UdpPeer peer(sim.udpPort);
        QCOMPARE(peer.exchange("@q", 9), QByteArray("qkKNX 2.1"));
        QVERIFY(waitUntil([&] { return readFile(transcript).contains(" out 9\n"); }));
        const QList<QByteArray> lines = readFile(transcript).split('\n');
        qsizetype in = 0;
        // Looks for the header of the first two-byte input. The check behind the loop makes sure
        // that the three lines after it exist before they are indexed; it also fails if no header
        // was found.
        while (in < lines.size() && !lines[in].endsWith(" in 2"))
            ++in;
        QVERIFY(in + 3 < lines.size());
        QVERIFY(lines[in].contains("udp 127.0.0.1:"));
        QVERIFY(lines[in + 1].contains("40 71") && lines[in + 1].endsWith("|@q|"));
        QVERIFY(lines[in + 2].endsWith(" out 9"));
        QVERIFY(lines[in + 3].contains("71 6B 4B 4E 58 20 32 2E 31") &&
                lines[in + 3].endsWith("|qkKNX 2.1|"));
        QCOMPARE(sim.stop(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSimUdp)
#include "tst_simudp.moc"
