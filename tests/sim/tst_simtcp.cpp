/*
 * Runs the simulator with chosen command-line arguments and speaks to its TCP port as a
 * configuration tool would: download with #getdevices, upload with #putdevice messages, #setup for
 * a frequency. SimProcess starts the simulator and gives the port, the error output and the
 * protocol error count. TcpPeer holds one connection, and records() cuts what it gathered into
 * messages. Each test starts a simulator of its own, so an uploaded list or an error count doesn't
 * carry over to the next test. The simulator serves one connection at a time, so a test closes its
 * first peer before it expects a second to be served.
 */
#include "simclient.h"

#include <QTemporaryDir>

using namespace SimClient;

namespace {
// A configuration-link client: one message per write, everything received gathered as text.
class TcpPeer
{
public:
    // Connecting only begins here; connected() has to succeed before a test relies on the link.
    explicit TcpPeer(quint16 port) { m_socket.connectToHost(QHostAddress::LocalHost, port); }

    bool connected() { return m_socket.waitForConnected(WaitMs); }
    // The flush hands the bytes to the system at once instead of leaving them in Qt's buffer until
    // the event loop runs. TCP may still join two sends in a row, so a test that needs separate
    // segments waits for a reply in between.
    void send(const QByteArray &message)
    {
        m_socket.write(message);
        m_socket.flush();
    }
    // Each pass first moves what has arrived into `received` and then asks the condition, so
    // conditions can look at `received` without reading the socket themselves.
    bool waitUntil(const std::function<bool()> &done)
    {
        return SimClient::waitUntil(
            [&] {
                received += m_socket.readAll();
                return done();
            },
            WaitMs, &m_socket);
    }
    bool waitForText(const QByteArray &text)
    {
        return waitUntil([&] { return received.contains(text); });
    }
    void close() { m_socket.disconnectFromHost(); }
    // Tells the state the socket last learned of. Run a wait first, or a close by the other side
    // may go unnoticed.
    bool connectedNow() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Data that came ahead of the close is gathered on the way, so `received` can be checked
    // afterwards.
    bool waitForClose()
    {
        return waitUntil([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
    }
    // Sends one message and waits for `reply` at the end of what came.
    bool ask(const QByteArray &message, const QByteArray &reply)
    {
        // Without this, the end of an earlier reply could satisfy the wait below before the new
        // one comes.
        received.clear();
        send(message);
        // Only the end is compared: an unexpected "#err" ahead of "#ok" would still pass. Tests
        // that care compare the whole of `received` afterwards.
        return waitUntil([&] { return received.endsWith(reply); });
    }

    // Grows only during a wait and is emptied only by ask() or by the test itself. Bytes arriving
    // after a wait has ended show up with the next one.
    QByteArray received;

private:
    QTcpSocket m_socket;
};

// Splits at each '#' and puts the sign back: "#ok#eof" gives the parts "", "ok" and "eof", hence
// "#ok" and "#eof". The empty part before the first sign is dropped. Message boundaries on the
// wire play no part, but a '#' inside a description would cut its row in two, and an unfinished
// last row counts as a record.
QList<QByteArray> records(const QByteArray &download)
{
    QList<QByteArray> out;
    for (const QByteArray &part : download.split('#'))
        if (!part.isEmpty())
            out << '#' + part;
    return out;
}

// The first row of the list the simulator starts with, so it also shows that a download begins at
// the top. Replies are compared byte for byte, so key order and spacing matter here.
const QByteArray Kitchen =
    "#putdevice {\"device\":\"0B13\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}";
const QByteArray LivingRoom =
    "#putdevice {\"device\":\"0B21\",\"type\":\"3\",\"maxp\":\"100\",\"descr\":\"living room\"}";
const QByteArray NoDevice = "#putdevice {\"device\":\"\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"spare\"}";
const QByteArray ShutterPct =
    "#putdevice {\"device\":\"0B33\",\"type\":\"9\",\"maxp\":\"100\",\"descr\":\"bedroom window\"}";
} // namespace

class TestSimTcp : public QObject
{
    Q_OBJECT

private slots:
    void download()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        QVERIFY(peer.ask("#getdevices {}", "#eof"));
        const QList<QByteArray> r = records(peer.received);
        // Eight device rows and the closing "#eof".
        QCOMPARE(r.size(), 9);
        QCOMPARE(r.first(), Kitchen);
        QVERIFY(r.contains(LivingRoom));
        QVERIFY(r.contains(ShutterPct));
        QCOMPARE(r.last(), QByteArray("#eof"));
        // The connection stays usable for another exchange.
        QVERIFY(peer.ask("#setup {\"frequency\":\"160\"}", "#ok"));
        QCOMPARE(peer.received, QByteArray("#ok"));
    }

    // Both forms of the header must lead to the same stored list.
    void uploadReplacesTheList_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("shutters in percent") << QByteArray("#putdevice {}");
        QTest::newRow("shutters plain") << QByteArray("#putdevice {\"coverpct\":\"false\"}");
    }
    void uploadReplacesTheList()
    {
        QFETCH(QByteArray, header);
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        // The second row has an empty maxp and a description with a comma and a colon, the
        // separators of the message format itself; both must come back unchanged.
        const QList<QByteArray> rows{
            "#putdevice {\"device\":\"0B12\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}",
            "#putdevice {\"device\":\"123\",\"type\":\"8\",\"maxp\":\"\",\"descr\":\"a, b: c\"}",
        };
        {
            // The block ends the upload connection before the download opens its own, as a second
            // connection at the same time would be refused.
            TcpPeer up(sim.tcpPort);
            QVERIFY(up.connected());
            QVERIFY(up.ask(header, "#ok"));
            QCOMPARE(up.received, QByteArray("#ok"));
            for (const QByteArray &row : rows) {
                QVERIFY(up.ask(row, "#ok"));
                QCOMPARE(up.received, QByteArray("#ok"));
            }
        }
        TcpPeer down(sim.tcpPort);
        QVERIFY(down.connected());
        QVERIFY(down.ask("#getdevices {}", "#eof"));
        // Equality with the two rows alone shows that the eight initial devices are gone, not
        // merely added to.
        QCOMPARE(records(down.received), rows + QList<QByteArray>{"#eof"});
    }

    void headerAloneKeepsTheList()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        {
            TcpPeer up(sim.tcpPort);
            QVERIFY(up.connected());
            QVERIFY(up.ask("#putdevice {}", "#ok"));
        }
        TcpPeer down(sim.tcpPort);
        QVERIFY(down.connected());
        QVERIFY(down.ask("#getdevices {}", "#eof"));
        // Still the eight initial rows and "#eof": a header with no row behind it empties nothing.
        QCOMPARE(records(down.received).size(), 9);
    }

    void strictSegments_data()
    {
        QTest::addColumn<QList<QByteArray>>("segments");
        // All replies to the row's segments, joined in order. The error column holds text that
        // must follow the protocol error mark in the transcript.
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<QByteArray>("error");
        const QByteArray header = "#putdevice {}";
        QTest::newRow("line end") << QList<QByteArray>{"#getdevices {}\r\n"} << QByteArray("#err")
                                  << QByteArray("a message with a terminator");
        QTest::newRow("setup without a frequency") << QList<QByteArray>{"#setup {}"} << QByteArray("#err")
                                                   << QByteArray("no message of the protocol");
        QTest::newRow("header and row glued") << QList<QByteArray>{header + Kitchen} << QByteArray("#err")
                                              << QByteArray("more than one message");
        // The first 20 bytes and the rest are each judged alone, as nothing is kept to be
        // completed later: "#ok" for the header, then one "#err" for each half.
        QTest::newRow("row split over two segments")
            << QList<QByteArray>{header, Kitchen.left(20), Kitchen.mid(20)} << QByteArray("#ok#err#err")
            << QByteArray("a message cut short");
        QTest::newRow("row before the header") << QList<QByteArray>{Kitchen} << QByteArray("#err")
                                               << QByteArray("a row before the upload header");
        // The same keys and values as the kitchen row, with type and device swapped: the order of
        // keys is part of the format.
        QTest::newRow("keys in another order")
            << QList<QByteArray>{header, "#putdevice {\"type\":\"1\",\"device\":\"0B13\",\"maxp\":\"100\","
                                         "\"descr\":\"kitchen\"}"}
            << QByteArray("#ok#err") << QByteArray("no message of the protocol");
        QTest::newRow("unknown") << QList<QByteArray>{"#frobnicate {}"} << QByteArray("#err")
                                 << QByteArray("no message of the protocol");
        QTest::newRow("binary") << QList<QByteArray>{QByteArray::fromHex("00FF7B7D0D0A")}
                                << QByteArray("#err") << QByteArray("no message of the protocol");
    }
    void strictSegments()
    {
        // Each segment that is not exactly one message is a protocol error, answered "#err"; the connection
        // and the server carry on.
        QFETCH(QList<QByteArray>, segments);
        QFETCH(QByteArray, replies);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(freeLinks() + QStringList{"--transcript", transcript});
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        for (const QByteArray &segment : segments) {
            // Waiting for new bytes after each segment keeps the next one from joining it in a
            // single read, which would turn two sound messages into a glued one. `received` is not
            // cleared, so the replies add up for the comparison below.
            const qsizetype before = peer.received.size();
            peer.send(segment);
            QVERIFY(peer.waitUntil([&] { return peer.received.size() > before; }));
        }
        QCOMPARE(peer.received, replies);
        QVERIFY2(readFile(transcript).contains("!! protocol error: " + error),
                 readFile(transcript).constData());
        // One reported error for each "#err": the split row, for example, counts two.
        QCOMPARE(sim.protocolErrors(), replies.count("#err"));
        QVERIFY(peer.ask("#setup {\"frequency\":\"80\"}", "#ok"));
        QCOMPARE(peer.received, QByteArray("#ok"));
    }

    void soundConversationsCauseNoError()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        {
            TcpPeer up(sim.tcpPort);
            QVERIFY(up.connected());
            // A row may leave its device empty.
            for (const QByteArray &m :
                 {QByteArray("#putdevice {\"coverpct\":\"false\"}"), Kitchen, NoDevice, LivingRoom})
                QVERIFY(up.ask(m, "#ok"));
        }
        TcpPeer down(sim.tcpPort);
        QVERIFY(down.connected());
        QVERIFY(down.ask("#getdevices {}", "#eof"));
        QCOMPARE(records(down.received), (QList<QByteArray>{Kitchen, NoDevice, LivingRoom, "#eof"}));
        QVERIFY(down.ask("#setup {\"frequency\":\"160\"}", "#ok"));
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void lenientFindsTheMessages()
    {
        // The old forgiving reading: glued and terminated messages are taken apart, garbage is ignored;
        // every breach is still reported.
        SimProcess sim(freeLinks() + QStringList{"--lenient"});
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        // The header and the row arrive as one piece yet are answered one by one, hence two "#ok".
        QVERIFY(peer.ask("#putdevice {}" + Kitchen, "#ok#ok"));
        QVERIFY(peer.ask("#putdevice {\"device\":\"\",\"type\":\"1\"}", "#ok"));
        QVERIFY(peer.ask("#frobnicate {}", "#err"));
        peer.received.clear();
        // The garbage gets no reply to wait for, so the #setup sent behind it shows that the
        // reader got past it.
        peer.send(QByteArray::fromHex("00FF7B7D0D0A") + QByteArray(5000, 'x'));
        QVERIFY(peer.ask("#setup {}", "#ok"));
        QVERIFY(!peer.received.contains("#err"));
        // The error output comes by another way than the TCP replies and may lag behind them, so
        // it is polled.
        QVERIFY(waitUntil([&] { return sim.errors().contains("ignored"); }));
        // A lower bound, since TCP may deliver the long garbage and the message behind it in one
        // read or in several.
        QVERIFY(sim.protocolErrors() >= 4);
        peer.close();
        TcpPeer other(sim.tcpPort);
        QVERIFY(other.connected());
        QVERIFY(other.ask("#getdevices {}", "#eof"));
        // Keys left out of an uploaded row come back as empty values.
        QCOMPARE(records(other.received),
                 (QList<QByteArray>{Kitchen, "#putdevice {\"device\":\"\",\"type\":\"1\",\"maxp\":\"\",\"descr\":\"\"}",
                                    "#eof"}));
    }

    void oneConnectionAtATime()
    {
        SimProcess sim(freeLinks());
        QVERIFY(sim.start());
        TcpPeer first(sim.tcpPort);
        QVERIFY(first.connected());
        QVERIFY(first.ask("#setup {\"frequency\":\"80\"}", "#ok"));
        // A second connection while the first is open is refused.
        TcpPeer second(sim.tcpPort);
        // Connecting succeeds even for the refused peer; the refusal shows as a close without any
        // reply.
        QVERIFY(second.connected());
        second.send("#getdevices {}");
        QVERIFY(second.waitForClose());
        QVERIFY(!second.received.contains("#"));
        QCOMPARE(sim.protocolErrors(), 1);
        QVERIFY(first.ask("#setup {\"frequency\":\"160\"}", "#ok"));
        // One that comes the moment the first closes is served.
        first.close();
        // Connects without waiting for the first close to be completed. The error count staying at
        // 1 shows that this peer was not taken for a second one.
        TcpPeer third(sim.tcpPort);
        QVERIFY(third.connected());
        QVERIFY(third.ask("#getdevices {}", "#eof"));
        QCOMPARE(sim.protocolErrors(), 1);
    }

    void stalledConversation()
    {
        // Three messages, then silence on a connection that stays open; the next connection stalls too.
        SimProcess sim(freeLinks() + QStringList{"--tcp-stall", "3"});
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        peer.send("#getdevices {}");
        QVERIFY(peer.waitUntil([&] { return records(peer.received).size() == 3; }));
        // Gives a fourth message time to arrive, if one were sent.
        QTest::qWait(300);
        // The condition holds at once; the call is there for its single pass, which reads whatever
        // came during the pause.
        QVERIFY(peer.waitUntil([] { return true; }));
        QCOMPARE(records(peer.received).size(), 3);
        QVERIFY(peer.connectedNow());
        QVERIFY(waitUntil([&] { return sim.errors().contains("stalled after 3 message(s)"); }));
    }

    void droppedAfterSomeRecords_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("expected");
        QTest::newRow("after 3") << QStringList{"--tcp-drop-after", "3"} << 3;
        QTest::newRow("after 0") << QStringList{"--tcp-drop-after", "0"} << 0;
        // Eight is the whole initial list, so just the "#eof" is missing: a client can't tell the
        // end from the number of rows.
        QTest::newRow("after all, before eof") << QStringList{"--tcp-drop-after", "8"} << 8;
        QTest::newRow("glued, after 2") << QStringList{"--tcp-drop-after", "2", "--tcp-glue"} << 2;
    }
    void droppedAfterSomeRecords()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, expected);
        SimProcess sim(freeLinks() + arguments);
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        peer.send("#getdevices {}");
        QVERIFY(peer.waitForClose());
        const QList<QByteArray> r = records(peer.received);
        QCOMPARE(r.size(), expected);
        QVERIFY(!peer.received.contains("#eof"));
        // With nothing received the list is empty, and first() must not be called on it.
        if (expected > 0)
            QCOMPARE(r.first(), Kitchen);
    }

    void gluedDownloadHasTheSameContent()
    {
        SimProcess sim(freeLinks() + QStringList{"--tcp-glue"});
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        QVERIFY(peer.ask("#getdevices {}", "#eof"));
        QCOMPARE(records(peer.received).size(), 9);
        // records() ignores how messages were grouped, so the glued download must give the same
        // nine records as the plain one.
        QCOMPARE(records(peer.received).first(), Kitchen);
    }

    void installationFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("house.txt");
        // One device a line: kind, address, maxp, then the description up to the line end. The '#'
        // line is skipped, "0D/01" is sent as "0D01", and "-" becomes an empty maxp. "light" turns
        // into type 1 and "shutter%" into type 9.
        QVERIFY(writeFile(file, "# two devices\nlight 0D/01 50 porch light\nshutter% 0D/03 - attic\n"));
        SimProcess sim(freeLinks() + QStringList{"--installation", file});
        QVERIFY(sim.start());
        TcpPeer peer(sim.tcpPort);
        QVERIFY(peer.connected());
        QVERIFY(peer.ask("#getdevices {}", "#eof"));
        QCOMPARE(
            records(peer.received),
            (QList<QByteArray>{
                "#putdevice {\"device\":\"0D01\",\"type\":\"1\",\"maxp\":\"50\",\"descr\":\"porch light\"}",
                "#putdevice {\"device\":\"0D03\",\"type\":\"9\",\"maxp\":\"\",\"descr\":\"attic\"}",
                "#eof"}));
    }

    // Exit code 1 stands for an installation that can't be used, 2 for a wrong argument.
    void startFailures_data()
    {
        QTest::addColumn<QByteArray>("installation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("bad installation line")
            << QByteArray("light 0B/13 1 a\nlight 0B/14 1 b\n") << QStringList{} << 1
            << QByteArray("line 2: KNX address 0B/14");
        QTest::newRow("missing installation")
            << QByteArray() << QStringList{} << 1 << QByteArray("installation");
        QTest::newRow("wrong argument")
            << QByteArray("light 0B/13 1 a\n") << QStringList{"--rate", "x"} << 2 << QByteArray("--rate");
    }
    void startFailures()
    {
        QFETCH(QByteArray, installation);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString file = dir.filePath("house.txt");
        // An empty column means that no file is written, so the path given below leads nowhere.
        if (!installation.isEmpty())
            QVERIFY(writeFile(file, installation));
        SimProcess sim(freeLinks() + QStringList{"--installation", file} + arguments);
        QVERIFY(!sim.start());
        QCOMPARE(sim.exitCode(), exitCode);
        QVERIFY2(sim.errors().contains(message), sim.errors().constData());
    }

    void portInUse()
    {
        SimProcess first(freeLinks());
        QVERIFY(first.start());
        // UDP is switched off so that the taken TCP port is what makes the start fail.
        SimProcess second({"--no-udp", "--tcp", QStringLiteral("127.0.0.1:%1").arg(first.tcpPort)});
        QVERIFY(!second.start());
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.errors().contains("TCP 127.0.0.1:"));
    }
};

QTEST_GUILESS_MAIN(TestSimTcp)
#include "tst_simtcp.moc"
