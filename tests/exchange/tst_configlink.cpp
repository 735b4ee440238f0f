/*
 * Runs the configuration link against a GatewayPeer on the loopback address and checks the bytes
 * sent, the log, the table, the state left behind and the outcome reported. Most tests take one
 * path: create the peer, build a ConfigLinkTool on its port, start an action, let the QTRY macros
 * turn the event loop until the link closes, then compare. The peer's answer function runs inside
 * that loop, so it is set before the message it should answer can arrive. The getRowDevice tests
 * pass record bytes straight to the link without a connection.
 */
#include "configlinktool.h"
#include "configmessages.h"
#include "gatewaypeer.h"

#include <QTest>

using namespace std::chrono_literals;
using Messages = QList<QByteArray>;
using Outcome = ConfigLink::Outcome;
using Outcomes = QList<Outcome>;

namespace {

QByteArray record(const char *device, const char *type, const char *maxp, const char *descr)
{
    return ConfigMessages::rowRecord(device, type, maxp, descr);
}

// The three records cover a light (1), a dimmer without a maximum (3) and a shutter in percent
// (9), whose three-character identifier ends up as 0B/123.
const QByteArray kitchen = record("0B13", "1", "100", "kitchen");
const QByteArray living = record("0B21", "3", "", "living room");
const QByteArray window = record("123", "9", "50", "window");

// The table a download of the three records above leaves in a laid-out table.
QStringList downloadedRows()
{
    // The type codes arrive as labels: 1 as LUCE, 3 as DIM, 9 as TAP. The last cell is the
    // record's maxp.
    return {"0B|13||LUCE|kitchen|||||||100", "0B|21||DIM|living room|||||||", "0B|123||TAP|window|||||||50"};
}

// Ignores what was sent. During an upload each of these replies releases the next row, and the one
// after the last row ends the conversation.
QByteArray gatewayAcks(const QByteArray &)
{
    return "#ok";
}

} // namespace

class TestConfigLink : public QObject
{
    Q_OBJECT

private slots:
    // Each case starts from a table with one device, 0B/21, a DIM named "old" with maximum 9. A
    // record for 0B21 rewrites that row; another identifier adds a row below it.
    void getRowDevice_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<DeviceKind>("kind"); // of the last row: the type downloaded is the row's kind
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QByteArray>("log");

        // The starting row as it looks when a record leaves it alone.
        const QString known = QStringLiteral("0B|21||DIM|old|||||||9");
        QTest::newRow("new device") << kitchen << QStringList{known, "0B|13||LUCE|kitchen|||||||100"}
                                    << DeviceKind::Light << false << QByteArray(">> get row device 0B13\r\n");
        // The row is overwritten in place, and the empty maxp clears the old 9.
        QTest::newRow("known device")
            << record("0B21", "1", "", "hall") << QStringList{"0B|21||LUCE|hall|||||||"} << DeviceKind::Light
            << false << QByteArray(">> get row device 0B21\r\n");
        // The identifier is split as it comes; only then are blanks trimmed from the two halves.
        QTest::newRow("blanks around the identifier")
            << record(" 0B21 ", "1", "", "hall") << QStringList{known, "0|B21||LUCE|hall|||||||"}
            << DeviceKind::Light << false << QByteArray(">> get row device  0B21 \r\n");
        QTest::newRow("three-character identifier")
            << record("123", "8", "7", "x") << QStringList{known, "0B|123||TAP|x|||||||7"}
            << DeviceKind::Shutter << false << QByteArray(">> get row device 123\r\n");
        // Type 9 gives the same TAP label as type 8, but also ticks the box.
        QTest::newRow("shutter in percent ticks the box")
            << record("0B21", "9", "100", "door") << QStringList{"0B|21||TAP|door|||||||100"}
            << DeviceKind::Shutter << true << QByteArray(">> get row device 0B21\r\n");
        // Type 2 has no label, so the cell keeps DIM, while the name and maximum are still
        // written.
        QTest::newRow("other type leaves the cell")
            << record("0B21", "2", "1", "n") << QStringList{"0B|21||DIM|n|||||||1"} << DeviceKind::Dimmer
            << false << QByteArray(">> get row device 0B21\r\n");
        QTest::newRow("keys in another order")
            << QByteArray(R"(#putdevice {"descr":"porch","maxp":"","type":"1","device":"0C01"})")
            << QStringList{known, "0C|01||LUCE|porch|||||||"} << DeviceKind::Light << false
            << QByteArray(">> get row device 0C01\r\n");
        // Without an identifier the table stays as it was, though the log line still appears, with
        // nothing after "device".
        QTest::newRow("no device") << QByteArray(R"(#putdevice {"type":"1","descr":"x"})")
                                   << QStringList{known} << DeviceKind::Dimmer << false
                                   << QByteArray(">> get row device \r\n");
        QTest::newRow("empty device") << record("", "1", "1", "x") << QStringList{known} << DeviceKind::Dimmer
                                      << false << QByteArray(">> get row device \r\n");
        // Missing keys do not mean "leave as is": the name and maximum are emptied. The type cell
        // keeps DIM, as there is no known code to replace it.
        QTest::newRow("missing values are written empty")
            << QByteArray(R"({"device":"0B21"})") << QStringList{"0B|21||DIM||||||||"} << DeviceKind::Dimmer
            << false << QByteArray(">> get row device 0B21\r\n");
        // The single byte E9 is é in Latin-1 but is not valid UTF-8 by itself, so this case fails
        // if the text is decoded as UTF-8.
        QTest::newRow("Latin-1") << record("0B21", "3", "", "caf\xe9")
                                 << QStringList{"0B|21||DIM|caf\u00e9|||||||"} << DeviceKind::Dimmer << false
                                 << QByteArray(">> get row device 0B21\r\n");
    }
    void getRowDevice()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, rows);
        QFETCH(DeviceKind, kind);
        QFETCH(bool, ticked);
        QFETCH(QByteArray, log);
        // Port 0 will do, as the link is not opened here.
        ConfigLinkTool tool(0);
        tool.addRow("0B", "21", "DIM", "old", "9");
        tool.link.getRowDevice(text);
        QCOMPARE(tool.deviceRows(), rows);
        // The last row is the one just added, or the starting row when the record updated it or
        // was ignored.
        QVERIFY(tool.table.kind(tool.table.rows() - 1) == kind);
        QCOMPARE(tool.box.ticked, ticked);
        QCOMPARE(tool.log.toBytes(), log);
    }

    // A light and a shutter that is not in percent both leave a ticked box ticked, so one type 9
    // anywhere in a download decides it, whatever records follow.
    void boxIsNeverCleared()
    {
        ConfigLinkTool tool(0);
        tool.box.ticked = true;
        tool.link.getRowDevice(kitchen);
        tool.link.getRowDevice(record("0B14", "8", "", ""));
        QVERIFY(tool.box.ticked);
        QCOMPARE(tool.box.ticks, 0);
    }

    // However the gateway's segments fall and whatever shape its records have, the download reads each
    // record once, as soon as it is there, ends at "#eof" (alone or after a record) and closes. The pieces
    // come 0 to 10 ms apart, as a gateway writes them; nothing waits for a pause or a time-out.
    void download_data()
    {
        QTest::addColumn<Messages>("segments");
        QTest::addColumn<int>("gap"); // ms between segments

        // The shapes differ in braces, command word and key order but carry the same three
        // devices, so one expected table and log serve every case. With the keys in any order, no
        // particular key can mark the end of a record.
        const QByteArray bare = R"("device":"0B13","type":"1","maxp":"100","descr":"kitchen")";
        const QByteArray reordered = R"("descr":"living room","type":"3","device":"0B21","maxp":"")";
        const QByteArray braced = R"({"maxp":"50","descr":"window","device":"123","type":"9"})";
        const QByteArray bareWindow = R"("type":"9","device":"123","maxp":"50","descr":"window")";
        // The cuts fall inside keys and values and even inside the end marker, which comes once as
        // "#e" and "of".
        const struct
        {
            const char *name;
            Messages segments;
        } shapes[] = {
            {"one message per segment", {kitchen, living, window, "#eof"}},
            {"records glued", {kitchen + living, window, "#eof"}},
            {"eof glued after a record", {kitchen, living, window + "#eof"}},
            {"all in one segment", {kitchen + living + window + "#eof"}},
            {"line ends after each", {kitchen + "\r\n", living + "\r\n" + window + "\r\n", "#eof\r\n"}},
            {"records cut across segments",
             {kitchen + living.left(5), living.mid(5, 20), living.mid(25) + window.left(30),
              window.mid(30) + "#e", "of"}},
            {"without braces", {bare, reordered, bareWindow, "#eof"}},
            {"without braces, eof after the last", {bare, reordered, "#device " + bareWindow + "#eof"}},
            {"without braces, all in one segment", {bare + reordered + bareWindow + "#eof"}},
            {"braces without a command word", {bare, reordered, braced, "#eof"}},
            {"shapes mixed, eof after the last", {kitchen, reordered, braced + "#eof"}},
            {"without braces, line ends", {bare + "\r\n", reordered + "\r\n", braced + "\r\n", "#eof\r\n"}},
            {"without braces, cut",
             {bare.left(20), bare.mid(20), reordered.left(30), reordered.mid(30), window, "#eof"}},
        };
        // Each shape runs at three paces, giving names such as "records glued, 3 ms". Without a
        // gap TCP may join segments into one read; with a gap they tend to arrive one by one.
        for (const auto &shape : shapes) {
            for (int gap : {0, 3, 10})
                QTest::addRow("%s, %d ms", shape.name, gap) << shape.segments << gap;
        }
    }
    void download()
    {
        QFETCH(Messages, segments);
        QFETCH(int, gap);
        GatewayPeer peer;
        QVERIFY(peer.isListening());
        ConfigLinkTool tool(peer.port());
        // Were anything read only after a pause or a time-out, the download would not end.
        tool.link.setHeldRecordWait(std::chrono::hours(1));
        tool.link.setReplyTimeout(std::chrono::hours(1));

        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        // The state is set by startDownload() itself, before the event loop has had a chance to
        // connect.
        QCOMPARE(tool.link.tcpState(), ConfigLink::Downloading);
        QVERIFY(tool.link.isOpen());
        // The peer sends nothing until the request has arrived, as its segments are the reply to
        // it.
        QTRY_COMPARE(peer.received, Messages{"#getdevices {}"});
        peer.sendPaced(segments, std::chrono::milliseconds(gap));

        // QTRY gives up after a few seconds, far sooner than the one-hour timers set above, so the
        // close can only come from "#eof".
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(tool.log.toBytes(), tool.opening() + "> download...\r\n"
                                                      ">> get row device 0B13\r\n"
                                                      ">> get row device 0B21\r\n"
                                                      ">> get row device 123\r\n"
                                                      "download complete: 3 rows\r\n");
        QCOMPARE(tool.deviceRows(), downloadedRows());
        // The window record is of type 9, which ticks the box.
        QVERIFY(tool.box.ticked);
        QCOMPARE(tool.link.tcpState(), ConfigLink::Idle);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Completed});
        // The link closes first and the peer notices in a later turn of the event loop, so this
        // has to wait.
        QTRY_COMPARE(peer.disconnects, 1);
        // Compared again at the end: the link acknowledges none of the records, so the request
        // stays the one message sent.
        QCOMPARE(peer.received, Messages{"#getdevices {}"});
    }

    // A record whose end never comes is read as it stands once the gateway has been quiet for a moment.
    void recordLeftOpenIsReadAfterAPause()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.link.setHeldRecordWait(50ms);
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(peer.received.size(), 1);
        // The closing brace is left out, and descr is missing, which shows up below as an empty
        // name.
        peer.send(R"(#putdevice {"device":"0B13","type":"1","maxp":"5")");
        QTRY_VERIFY(tool.log.toBytes().endsWith(">> get row device 0B13\r\n"));
        QCOMPARE(tool.deviceRows(), QStringList{"0B|13||LUCE||||||||5"});
        // Reading the open record does not end the download; the link is still waiting for the end
        // marker.
        peer.send("#eof");
        QTRY_VERIFY(!tool.link.isOpen());
    }

    void downloadCutByTheGateway()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(peer.received.size(), 1);
        peer.send(kitchen);
        // Title row plus one device makes 2. Waiting here ensures the first record was read while
        // the connection was still open.
        QTRY_COMPARE(tool.table.rows(), 2);
        // The first 30 bytes carry the identifier but not the end of the record, so a log line for
        // 0B21 can still be expected after the close.
        peer.send(living.left(30));
        peer.close();
        QTRY_VERIFY(!tool.link.isOpen());
        // The piece that came before the close is read too, as it stands.
        QCOMPARE(tool.log.toBytes(), tool.opening() +
                                         "> download...\r\n"
                                         ">> get row device 0B13\r\n"
                                         ">> get row device 0B21\r\n"
                                         "TCP closed\r\n"
                                         "TCP download not finished: no \"#eof\" from the gateway\r\n");
        // A download cut short keeps its state, unlike a finished one, which goes back to Idle.
        // The outcome tells the two apart as well.
        QCOMPARE(tool.link.tcpState(), ConfigLink::Downloading);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Failed});
        // Checks the complete record's row and leaves open what the cut one wrote.
        QCOMPARE(tool.deviceRows().constFirst(), QStringLiteral("0B|13||LUCE|kitchen|||||||100"));
    }

    // Nothing the gateway sends can crash or hang the link: it ends at "#eof" or at the reply timeout.
    void downloadOfGarbage_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        // A fixed formula and not a random source, so a failing run can be repeated. The product
        // stays within int at this size: 199999 * 7919 is about 1.58 thousand million, but a count
        // beyond about 271,000 would overflow.
        QByteArray binary;
        for (int i = 0; i < 200000; ++i)
            binary.append(char((i * 7919) >> 3));
        QTest::newRow("binary") << binary;
        // The "#eof" sent afterwards falls inside a text value that is still open, so this case
        // also shows that the link does not wait for a brace for ever.
        QTest::newRow("brace never closed")
            << "#putdevice {\"device\":\"0B13\",\"descr\":\"" + QByteArray(300000, 'x');
        // A name of 100,000 characters with an ordinary record right behind it. The temporary byte
        // array lives until the end of the statement, so the pointer passed to record() stays
        // valid.
        QTest::newRow("huge record") << record("0B13", "1", "", QByteArray(100000, 'n').constData()) +
                                            record("0B14", "1", "", "ok");
        QTest::newRow("records without keys") << QByteArray("#putdevice {}").repeated(1000);
        // These are real zero bytes, where code treating the data as a C string would stop at the
        // first one.
        QTest::newRow("nul bytes") << QByteArray(5000, '\0');
    }
    void downloadOfGarbage()
    {
        QFETCH(QByteArray, garbage);
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        // Bounds the wait for garbage that swallows the end marker.
        tool.link.setReplyTimeout(1s);
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(peer.received.size(), 1);
        peer.send(garbage);
        peer.send("#eof");
        // Longer than the usual QTRY limit, as large input has to be worked through and the reply
        // timeout may still have to run out after it.
        QTRY_VERIFY_WITH_TIMEOUT(!tool.link.isOpen(), 10000);
        // Both ends are accepted: Idle when "#eof" was recognised, Downloading when the timeout
        // closed the link.
        QCOMPARE(tool.link.tcpState() == ConfigLink::Idle || tool.link.tcpState() == ConfigLink::Downloading,
                 true);
        // Every line must begin with one of the link's own phrases, so garbage that broke a log
        // line in two would be caught. The empty piece after the last line end is let through.
        for (const QByteArray &line : tool.log.toBytes().split('\n')) {
            QVERIFY2(line.isEmpty() || line.startsWith("Open TCP") || line.startsWith("TCP ") ||
                         line.startsWith("> download") || line.startsWith(">> get row device ") ||
                         line.startsWith("download complete: "),
                     line.left(60).constData());
        }
        // Garbage may add rows, but it must leave the title row alone.
        QCOMPARE(rowText(tool.table, 0).left(10), QStringLiteral("Line|Adrs|"));
    }

    // Upload: the header, then each device row after one "#ok"; the "#ok" to the last row closes.
    void upload_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<Messages>("sent");
        // The light's message is the same in both cases; the box affects the header and the
        // shutter's code.
        const QByteArray rows = R"(#putdevice {"device":"0B13","type":"1","maxp":"100","descr":"kitchen"})";
        // Not ticked: the header says coverpct is false and the TAP row goes out as type 8.
        QTest::newRow("box not ticked")
            << false
            << Messages{R"(#putdevice {"coverpct":"false"})", rows,
                        R"(#putdevice {"device":"0B21","type":"3","maxp":"","descr":"living room"})",
                        R"(#putdevice {"device":"0B31","type":"8","maxp":"50","descr":"window"})"};
        // Ticked: the header is empty and the same TAP row goes out as type 9, the code that ticks
        // the box again on a download.
        QTest::newRow("box ticked")
            << true
            << Messages{"#putdevice {}", rows,
                        R"(#putdevice {"device":"0B21","type":"3","maxp":"","descr":"living room"})",
                        R"(#putdevice {"device":"0B31","type":"9","maxp":"50","descr":"window"})"};
    }
    void upload()
    {
        QFETCH(bool, ticked);
        QFETCH(Messages, sent);
        GatewayPeer peer;
        peer.answer = gatewayAcks;
        ConfigLinkTool tool(peer.port());
        tool.addRow("0B", "13", "LUCE", "kitchen", "100");
        tool.addRow("0B", "21", "DIM", "living room", "");
        tool.addRow("0B", "31", "TAP", "window", "50");
        tool.box.ticked = ticked;

        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        // During an upload the state is the number of the next row to send. The header goes first,
        // so it starts at 1.
        QCOMPARE(tool.link.tcpState(), 1);
        QTRY_VERIFY(!tool.link.isOpen());
        // One header and three rows make four messages. They arrive separately because each row
        // waits for the reply to the message before it.
        QCOMPARE(peer.received, sent);
        QCOMPARE(tool.log.toBytes(), tool.opening() + ">> send row device 0B13\r\n"
                                                      ">> send row device 0B21\r\n"
                                                      ">> send row device 0B31\r\n"
                                                      "upload complete: 3 rows\r\n");
        QCOMPARE(tool.link.tcpState(), ConfigLink::Idle);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Completed});
        QTRY_COMPARE(peer.disconnects, 1);
        // The upload reads the box but leaves it as it was.
        QCOMPARE(tool.box.ticked, ticked);
    }

    // Labels without a code go as they are; a double quote never goes raw; short rows send empty values;
    // and the box counts as it stood when the header went out.
    void uploadValues()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        // "TAP%" has no code and is sent as text. The double quotes in the name become single
        // ones, as raw ones would end the value early.
        tool.addRow("0B", "13", "TAP%", "say \"hi\"", "");
        tool.addRow("0C", "01", "", "", "");
        tool.addRow("0C", "03", "TAP", "", "");
        // Ticks the box while answering the header, before any row has gone out. The TAP row must
        // still be sent as 8 to agree with the header already sent.
        peer.answer = [&tool](const QByteArray &) -> QByteArray {
            tool.box.ticked = true;
            return "#ok";
        };
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received,
                 (Messages{R"(#putdevice {"coverpct":"false"})",
                           R"(#putdevice {"device":"0B13","type":"TAP%","maxp":"","descr":"say 'hi'"})",
                           R"(#putdevice {"device":"0C01","type":"","maxp":"","descr":""})",
                           R"(#putdevice {"device":"0C03","type":"8","maxp":"","descr":""})"}));
    }

    // A table loaded from a file may have fewer columns: the missing cells go as empty values.
    void uploadOfANarrowTable()
    {
        GatewayPeer peer;
        peer.answer = gatewayAcks;
        ConfigLinkTool tool(peer.port());
        // Four columns end at the type, so the name and maximum cells do not exist in this table.
        tool.table.setAllTexts(2, 4, {{"Line", "Adrs", "Sub", "Tipo "}, {"0B", "13", "", "LUCE"}});
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received,
                 (Messages{R"(#putdevice {"coverpct":"false"})",
                           R"(#putdevice {"device":"0B13","type":"1","maxp":"","descr":""})"}));
    }

    // With no device rows the "#ok" to the header is also the last one, so the upload completes at
    // once with a count of 0.
    void uploadOfATableWithoutDevices()
    {
        GatewayPeer peer;
        peer.answer = gatewayAcks;
        ConfigLinkTool tool(peer.port());
        tool.box.ticked = true;
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received, Messages{"#putdevice {}"});
        QCOMPARE(tool.log.toBytes(), tool.opening() + "upload complete: 0 rows\r\n");
        QCOMPARE(tool.link.tcpState(), ConfigLink::Idle);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Completed});
    }

    void uploadWhileTheTableShrinks()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        // Fills rows 1 to 4 with 0B/0 to 0B/3, so device 0B1 is row 2.
        for (int i = 0; i < 4; ++i)
            tool.addRow("0B", QString::number(i), "LUCE", "", "");
        peer.answer = [&tool](const QByteArray &bytes) -> QByteArray {
            // Once row 2 has arrived the table is cut to the title row and row 1. The "#ok" that
            // follows then asks for row 3, which is gone.
            if (bytes.contains("\"0B1\""))
                tool.table.setRows(2);
            return "#ok";
        };
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received.size(), 3); // the header, rows 1 and 2
        QVERIFY(tool.log.toBytes().endsWith("TCP upload ended: the table has no row 3 any more\r\n"));
        // The link ends this upload itself, so the state returns to Idle although the outcome is
        // Failed. When the gateway breaks off, the state stays at the row instead.
        QCOMPARE(tool.link.tcpState(), ConfigLink::Idle);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Failed});
    }

    // A refused row stops the upload where it is; the link closes once the gateway has said nothing more
    // for the reply timeout.
    void uploadRefused()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        // Short, because the link waits this long after the refusal before it closes.
        tool.link.setReplyTimeout(300ms);
        tool.addRow("0B", "13", "LUCE", "kitchen", "100");
        tool.addRow("0B", "21", "DIM", "living room", "");
        peer.answer = [&peer](const QByteArray &) -> QByteArray {
            // The message being answered is already in received, so a size of 1 means the header;
            // the first row gets the refusal.
            return peer.received.size() == 1 ? "#ok" : "#err\r\n";
        };
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received.size(), 2);
        // The line end in the reply is logged as two dots, one each for CR and LF, which keeps the
        // reply on one log line.
        QCOMPARE(tool.log.toBytes(), tool.opening() + ">> send row device 0B13\r\n"
                                                      "TCP upload: the gateway replied #err..\r\n"
                                                      "TCP timeout: no reply from the gateway\r\n");
        // Row 1 was sent and then refused, so the state already stands at the next row, 2.
        QCOMPARE(tool.link.tcpState(), 2);
        // The timeout closes the link, but the earlier refusal decides the outcome: Refused and
        // not Failed.
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Refused});
    }

    void uploadCutByTheGateway()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.addRow("0B", "13", "LUCE", "kitchen", "100");
        // The peer hangs up on receiving the header and returns no reply, so row 1 is not
        // released.
        peer.answer = [&peer](const QByteArray &) -> QByteArray {
            peer.close();
            return {};
        };
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(tool.log.toBytes(), tool.opening() + "TCP closed\r\n"
                                                      "TCP upload not finished: row 1 was not sent\r\n");
        // Still the first row, matching the row number in the log line above.
        QCOMPARE(tool.link.tcpState(), 1);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Failed});
    }

    void setup_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("80Mhz, acknowledged")
            << ConfigMessages::setup80 << QByteArray("#ok") << Outcome::Completed;
        QTest::newRow("160Mhz, another reply")
            << ConfigMessages::setup160 << QByteArray("anything") << Outcome::Refused;
    }
    // The command goes out once the connection is up; any reply at all ends the conversation, and is
    // logged; only "#ok" completes it.
    void setup()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        QFETCH(Outcome, outcome);
        GatewayPeer peer;
        peer.answer = [reply](const QByteArray &) { return reply; };
        ConfigLinkTool tool(peer.port());
        tool.link.startSetup(QStringLiteral("127.0.0.1"), command);
        // State and command are in place before the connection is up, as the command has to be
        // kept until it can be sent.
        QCOMPARE(tool.link.tcpState(), ConfigLink::SetupWaiting);
        QCOMPARE(tool.link.tcpCommand(), command);
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.received, Messages{command});
        // The log shows the command as it was sent, then the reply, whether or not it was "#ok".
        QCOMPARE(tool.log.toBytes(),
                 tool.opening() + command + "\r\nTCP setup: the gateway replied " + reply + "\r\n");
        QCOMPARE(tool.link.tcpState(), ConfigLink::Idle);
        QCOMPARE(tool.outcomes(), Outcomes{outcome});
        QTRY_COMPARE(peer.disconnects, 1);
    }

    void stalledGateway_data()
    {
        // The number selects which start call stalledGateway() makes.
        QTest::addColumn<int>("action");
        QTest::newRow("download") << 0;
        QTest::newRow("upload") << 1;
        QTest::newRow("setup") << 2;
    }
    void stalledGateway()
    {
        QFETCH(int, action);
        // No answer function is set, so the peer takes the message and stays silent.
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.link.setReplyTimeout(300ms);
        const QString host = QStringLiteral("127.0.0.1");
        if (action == 0)
            tool.link.startDownload(host);
        else if (action == 1)
            tool.link.startUpload(host);
        else
            tool.link.startSetup(host, ConfigMessages::setup80);
        // The first message has arrived, so what runs out next is the wait for a reply and not the
        // attempt to connect.
        QTRY_COMPARE(peer.received.size(), 1);
        QTRY_VERIFY(!tool.link.isOpen());
        QVERIFY(tool.log.toBytes().endsWith("TCP timeout: no reply from the gateway\r\n"));
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Failed});
        QTRY_COMPARE(peer.disconnects, 1);
    }

    void noConnection()
    {
        quint16 closedPort = 0;
        {
            // Port 0 lets the system pick a free port. The server stops listening at the end of
            // this block, which leaves a port number that refuses connections.
            QTcpServer server;
            QVERIFY(server.listen(QHostAddress::LocalHost, 0));
            closedPort = server.serverPort();
        }
        ConfigLinkTool tool(closedPort);
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        QTRY_VERIFY(!tool.link.isOpen());
        // Written out because opening() includes "TCP opened", a line that must not appear when
        // the connection is refused.
        QCOMPARE(tool.log.toBytes(), "Open TCP socket on 127.0.0.1 port " + QByteArray::number(closedPort) +
                                         "\r\nTCP error: Connection refused\r\n");
        // An unreachable gateway leaves the state of the action that was tried, just as a cut
        // download does.
        QCOMPARE(tool.link.tcpState(), ConfigLink::Downloading);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Unreachable});
    }

    // The address box may be empty; the link says so and stays usable.
    void noAddress()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.link.startDownload(QString());
        QTRY_VERIFY(!tool.link.isOpen());
        const QList<QByteArray> lines = tool.log.toBytes().split('\n');
        // Two log lines, each with a line end, split into three pieces, the last one empty.
        QCOMPARE(lines.size(), 3);
        // Checks the prefix alone and leaves the wording of the error open.
        QVERIFY2(lines[1].startsWith("TCP error: "), lines[1].constData());
        QCOMPARE(peer.connections, 0);
        QCOMPARE(tool.outcomes(), Outcomes{Outcome::Unreachable});

        // The same link object is used again, which shows that the failed attempt left nothing
        // behind that blocks a new connection.
        tool.link.startSetup(QStringLiteral("127.0.0.1"), ConfigMessages::setup160);
        QTRY_COMPARE(peer.received, Messages{ConfigMessages::setup160});
    }

    // A new action closes the conversation still running and takes its place.
    void newActionReplacesTheOld()
    {
        GatewayPeer peer;
        ConfigLinkTool tool(peer.port());
        tool.link.startDownload(QStringLiteral("127.0.0.1"));
        // The peer has no answer function yet, so the download is still waiting for records when
        // the upload starts.
        QTRY_COMPARE(peer.received, Messages{"#getdevices {}"});
        peer.answer = gatewayAcks;
        tool.link.startUpload(QStringLiteral("127.0.0.1"));
        QCOMPARE(tool.link.tcpState(), 1);
        QTRY_VERIFY(!tool.link.isOpen());
        QCOMPARE(peer.connections, 2);
        // The table has no devices, so the upload consists of its header. Two connections and one
        // message on each show that the old conversation was not reused.
        QCOMPARE(peer.received, (Messages{"#getdevices {}", R"(#putdevice {"coverpct":"false"})"}));
        // The replaced download adds no closing or error line of its own; the second opening
        // follows straight after it.
        QCOMPARE(tool.log.toBytes(),
                 tool.opening() + "> download...\r\n" + tool.opening() + "upload complete: 0 rows\r\n");
        // The download left behind still reports an end, as Failed, and does so before the upload
        // completes. Code that counts finished signals therefore gets one for each action.
        QCOMPARE(tool.outcomes(), (Outcomes{Outcome::Failed, Outcome::Completed}));
        QTRY_COMPARE(peer.disconnects, 2);
    }
};

// Sets up a QCoreApplication, whose event loop the sockets and timers need, without asking for a
// display.
QTEST_GUILESS_MAIN(TestConfigLink)
#include "tst_configlink.moc"
