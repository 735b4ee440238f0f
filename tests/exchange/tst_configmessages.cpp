/*
 * Pins down, byte for byte, the messages that carry device records, and the way a stream of
 * replies is cut back into messages. The first tests call free functions that build a record, fit
 * a cell's text into it, find the value of a key, and translate type codes and device keys. The
 * later ones feed a ReplySplitter read by read, compare what each take() returns, and then ask
 * isHolding() and flush() about the rest. Every splitter test builds its own object, so no held
 * bytes pass from one case to the next.
 */
#include "configmessages.h"
#include "replysplitter.h"

#include <QTest>

using namespace ConfigMessages;
using Messages = QList<QByteArray>;

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot without that ending then runs once per row. QFETCH finds a column by name, so names and
// types must agree with addColumn.
class TestConfigMessages : public QObject
{
    Q_OBJECT

private slots:
    void messages()
    {
        QCOMPARE(getDevices, QByteArray("#getdevices {}"));
        // With true the object stays empty; only false adds the key, and its value is a quoted
        // string, not a bare JSON false.
        QCOMPARE(uploadHeader(true), QByteArray("#putdevice {}"));
        QCOMPARE(uploadHeader(false), QByteArray("#putdevice {\"coverpct\":\"false\"}"));
        QCOMPARE(setup80, QByteArray("#setup {\"frequency\":\"80\"}"));
        QCOMPARE(setup160, QByteArray("#setup {\"frequency\":\"160\"}"));
        QCOMPARE(
            rowRecord("0B12", "1", "100", "kitchen"),
            QByteArray(
                "#putdevice {\"device\":\"0B12\",\"type\":\"1\",\"maxp\":\"100\",\"descr\":\"kitchen\"}"));
        // Empty cells still yield all four keys, because a record without braces is recognised as
        // complete by its keys.
        QCOMPARE(rowRecord("", "", "", ""),
                 QByteArray("#putdevice {\"device\":\"\",\"type\":\"\",\"maxp\":\"\",\"descr\":\"\"}"));
    }

    void recordValues_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("plain") << QStringLiteral("kitchen, east") << QByteArray("kitchen, east");
        QTest::newRow("blanks kept") << QStringLiteral("  COM ") << QByteArray("  COM ");
        // One byte per character: U+00E9 becomes e9, not the two bytes UTF-8 would give.
        QTest::newRow("Latin-1") << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
        // Inner double quotes become apostrophes because the reader ends a value at the next
        // double quote. Left as it is, 12" TV would come back as 12.
        QTest::newRow("double quotes") << QStringLiteral("12\" TV \"x\"") << QByteArray("12' TV 'x'");
        // These need no replacement: the splitter takes braces and hashes inside quoted values as
        // text.
        QTest::newRow("braces and hash") << QStringLiteral("{#eof}") << QByteArray("{#eof}");
    }
    void recordValues()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, value);
        QCOMPARE(recordValue(cell), value);
    }

    // The rows trace a plain text search, not a JSON parse: find the quoted key, go on to the next
    // colon, then return what lies between the next two double quotes. A failed step gives an
    // empty result.
    void keyValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");

        const QByteArray record = R"(#putdevice {"device":"0B12","type":"1","maxp":"","descr":"kitchen"})";
        QTest::newRow("device") << record << deviceKey << QByteArray("0B12");
        QTest::newRow("type") << record << typeKey << QByteArray("1");
        // The closing quote follows the opening one at once, so the search must stop there and not
        // run on into "descr".
        QTest::newRow("empty maxp") << record << maxpKey << QByteArray();
        QTest::newRow("descr after an empty maxp") << record << descrKey << QByteArray("kitchen");
        QTest::newRow("keys in another order")
            << QByteArray(R"({"descr":"hall","device":"0C01"})") << deviceKey << QByteArray("0C01");
        QTest::newRow("first occurrence counts")
            << QByteArray(R"({"device":"A","device":"B"})") << deviceKey << QByteArray("A");
        QTest::newRow("blanks around the colon")
            << QByteArray(R"({"device" : "0B 12" })") << deviceKey << QByteArray("0B 12");
        // A longer key that merely starts with the wanted one must not match. QCOMPARE treats a
        // null and an empty QByteArray as equal, so the test does not tell a missing key from an
        // empty value.
        QTest::newRow("missing key") << QByteArray(R"({"devices":"x"})") << deviceKey << QByteArray();
        QTest::newRow("no colon") << QByteArray(R"({"device" "x"})") << deviceKey << QByteArray();
        QTest::newRow("no opening quote") << QByteArray(R"({"device":x})") << deviceKey << QByteArray();
        QTest::newRow("no closing quote") << QByteArray("{\"device\":\"x") << deviceKey << QByteArray();
        // Unquoted values are not supported: the next quoted text is taken.
        QTest::newRow("bare number") << QByteArray(R"({"type":1,"maxp":"100"})") << typeKey
                                     << QByteArray("maxp");
        // A key inside a value is found first, and the search runs on from there.
        QTest::newRow("key inside a value")
            << QByteArray(R"({"descr":"a "device" b","type":"1","device":"0B13"})") << deviceKey
            << QByteArray("1");
        QTest::newRow("empty text") << QByteArray() << deviceKey << QByteArray();
        // The length is given because the literal holds zero bytes, at which a length taken from
        // the C string would stop. Zero and ff bytes around the colon are skipped like blanks.
        QTest::newRow("binary") << QByteArray("\x00\"device\"\x00:\xff\"\x01\x02\"", 16) << deviceKey
                                << QByteArray("\x01\x02");
    }
    void keyValues()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QCOMPARE(getKeyValue(text, key), value);
    }

    // Labels are matched exactly, case included. Only TAP is shown with both values of the flag: 8
    // without it, 9 with it. A text that is no known label passes through unchanged, so a code or
    // free text in the cell survives.
    void typeCodes()
    {
        QCOMPARE(typeCode(QStringLiteral("LUCE"), false), QStringLiteral("1"));
        QCOMPARE(typeCode(QStringLiteral("DIM"), true), QStringLiteral("3"));
        QCOMPARE(typeCode(QStringLiteral("TAP"), false), QStringLiteral("8"));
        QCOMPARE(typeCode(QStringLiteral("TAP"), true), QStringLiteral("9"));
        QCOMPARE(typeCode(QStringLiteral("TAP%"), true), QStringLiteral("TAP%"));
        QCOMPARE(typeCode(QStringLiteral("luce"), false), QStringLiteral("luce"));
        QCOMPARE(typeCode(QString(), false), QString());

        QCOMPARE(typeLabel("1"), QStringLiteral("LUCE"));
        QCOMPARE(typeLabel("3"), QStringLiteral("DIM"));
        // Both shutter codes map back to the same label, so the label alone loses the difference;
        // isPercentShutter() recovers it from the code.
        QCOMPARE(typeLabel("8"), QStringLiteral("TAP"));
        QCOMPARE(typeLabel("9"), QStringLiteral("TAP"));
        for (const char *other : {"2", "", "01", "1 ", "LUCE"})
            QCOMPARE(typeLabel(other), QString());
        QVERIFY(isPercentShutter("9"));
        QVERIFY(!isPercentShutter("8"));
        QVERIFY(!isPercentShutter("09"));
    }

    void deviceKeys_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("adrs");
        QTest::newRow("four characters") << "0B12"
                                         << "0B"
                                         << "12";
        QTest::newRow("more") << "0B1234"
                              << "0B"
                              << "1234";
        QTest::newRow("three") << "123"
                               << "0B"
                               << "123";
        QTest::newRow("one") << "7"
                             << "0B"
                             << "7";
    }
    void deviceKeys()
    {
        QFETCH(QString, device);
        QFETCH(QString, line);
        QFETCH(QString, adrs);
        const DeviceKey key = splitDevice(device);
        QCOMPARE(key.line, line);
        QCOMPARE(key.adrs, adrs);
    }

    // Reads as they come off the socket, and the messages each one completes. Joined, the messages are
    // always exactly the bytes received.
    void splitsReplies_data()
    {
        // Each row holds the reads, one list of finished messages per read, and the bytes still
        // held after the last read. An empty inner list means that the read completed nothing.
        QTest::addColumn<Messages>("reads");
        QTest::addColumn<QList<Messages>>("messages");
        QTest::addColumn<QByteArray>("held");

        const QByteArray a = R"(#putdevice {"device":"0B13","type":"1","maxp":"100","descr":"kitchen"})";
        const QByteArray b = R"(#putdevice {"device":"0B21","type":"3","maxp":"","descr":"living room"})";
        QTest::newRow("one record") << Messages{a} << QList<Messages>{{a}} << QByteArray();
        QTest::newRow("eof alone") << Messages{"#eof"} << QList<Messages>{{"#eof"}} << QByteArray();
        QTest::newRow("two records glued") << Messages{a + b} << QList<Messages>{{a, b}} << QByteArray();
        QTest::newRow("eof glued") << Messages{a + "#eof"} << QList<Messages>{{a, "#eof"}} << QByteArray();
        QTest::newRow("all glued") << Messages{a + b + "#eof"} << QList<Messages>{{a, b, "#eof"}}
                                   << QByteArray();
        QTest::newRow("line ends between")
            << Messages{a + "\r\n" + b + "\r\n#eof\r\n"}
            << QList<Messages>{{a + "\r\n", b + "\r\n", "#eof\r\n"}} << QByteArray();
        // The first 20 bytes end right after the key "device". The brace is still open and keys
        // are missing, so nothing may come out yet.
        QTest::newRow("record cut in two")
            << Messages{a.left(20), a.mid(20)} << QList<Messages>{{}, {a}} << QByteArray();
        QTest::newRow("cut inside a value, eof after") << Messages{a + b.left(40), b.mid(40) + "#eof"}
                                                       << QList<Messages>{{a}, {b, "#eof"}} << QByteArray();
        QTest::newRow("byte by byte") <<
            [&] {
                Messages bytes;
                for (char c : a)
                    bytes.append(QByteArray(1, c));
                return bytes;
            }() <<
            [&] {
                // Out as soon as its keys are all there; the closing brace follows on its own.
                QList<Messages> out(a.size());
                // Counting from 0, read size - 2 brings the last quote of "kitchen", which
                // completes the fourth value. The splitter does not wait for the brace, so the
                // final read yields it as a message of its own.
                out[a.size() - 2] = {a.chopped(1)};
                out.last() = {"}"};
                return out;
            }() << QByteArray();
        QTest::newRow("brace left open") << Messages{"#putdevice {\"device\":\"0B13\""} << QList<Messages>{{}}
                                         << QByteArray("#putdevice {\"device\":\"0B13\"");
        // Braces and hashes inside quoted values are text. (Plain literals: moc misreads such raw strings.)
        QTest::newRow("hash and braces in a value")
            << Messages{"#putdevice {\"descr\":\"}#eof{\"}", "#eof"}
            << QList<Messages>{{"#putdevice {\"descr\":\"}#eof{\"}"}, {"#eof"}} << QByteArray();
        // The first closing brace ends only the inner object; the message ends when the depth is
        // back to zero.
        QTest::newRow("nested braces") << Messages{R"(#x {"a":{"b":"c"}}#eof)"}
                                       << QList<Messages>{{R"(#x {"a":{"b":"c"}})", "#eof"}} << QByteArray();
        // A "#" outside a value starts a message.
        QTest::newRow("replies glued")
            << Messages{"#ok#ok"} << QList<Messages>{{"#ok", "#ok"}} << QByteArray();
        QTest::newRow("garbage before a record")
            << Messages{"xx" + a} << QList<Messages>{{"xx", a}} << QByteArray();
        QTest::newRow("text after a record")
            << Messages{a + " x #eof"} << QList<Messages>{{a + " x ", "#eof"}} << QByteArray();
        // What has no brace and is no known reply may be the front of a cut message: it waits.
        QTest::newRow("cut before the brace")
            << Messages{a.left(5), a.mid(5)} << QList<Messages>{{}, {a}} << QByteArray();
        // "#e" could still grow into "#eof", so it waits while the finished record before it goes
        // out.
        QTest::newRow("cut inside eof")
            << Messages{a + "#e", "of"} << QList<Messages>{{a}, {"#eof"}} << QByteArray();
        QTest::newRow("cut inside ok") << Messages{"#o", "k"} << QList<Messages>{{}, {"#ok"}} << QByteArray();
        QTest::newRow("other reply") << Messages{"#err"} << QList<Messages>{{}} << QByteArray("#err");
        QTest::newRow("stray closing brace")
            << Messages{"}}#eof"} << QList<Messages>{{"}}", "#eof"}} << QByteArray();
        // Seven bytes with zeros among them, hence the explicit lengths. The zero after the
        // closing brace stays with that message; the hash opens a new one, which is held.
        QTest::newRow("binary") << Messages{QByteArray("\x00{\xff}\x00#\x01", 7)}
                                << QList<Messages>{{QByteArray("\x00{\xff}\x00", 5)}} << QByteArray("#\x01");

        // Records are any text with the four keys, braces or none, keys in any order.
        const QByteArray u = R"("device":"0B13","type":"1","maxp":"100","descr":"kitchen")";
        const QByteArray v = R"("descr":"living room","maxp":"","device":"0B21","type":"3")";
        const QByteArray w = R"({"type":"9","device":"123","descr":"window","maxp":"50"})";
        QTest::newRow("no braces") << Messages{u} << QList<Messages>{{u}} << QByteArray();
        QTest::newRow("no braces, glued")
            << Messages{u + v + "#eof"} << QList<Messages>{{u, v, "#eof"}} << QByteArray();
        QTest::newRow("no braces, line ends")
            << Messages{u + "\r\n" + v + "\r\n", "#eof"}
            << QList<Messages>{{u + "\r\n", v + "\r\n"}, {"#eof"}} << QByteArray();
        // Text that follows a complete record in the same read stays with it, so the second record
        // starts cleanly at its first key.
        QTest::newRow("no braces, comma between")
            << Messages{u + "," + v} << QList<Messages>{{u + ",", v}} << QByteArray();
        QTest::newRow("braces without a word, glued")
            << Messages{w + w} << QList<Messages>{{w, w}} << QByteArray();
        QTest::newRow("every shape glued")
            << Messages{a + u + w + v + "#eof"} << QList<Messages>{{a, u, w, v, "#eof"}} << QByteArray();
        // Byte 30 falls inside "maxp", after its first two letters. The 27 bytes of the next case
        // end at the comma before that key.
        QTest::newRow("no braces, cut in a key")
            << Messages{u.left(30), u.mid(30) + "#eof"} << QList<Messages>{{}, {u, "#eof"}} << QByteArray();
        QTest::newRow("no braces, cut between keys")
            << Messages{u.left(27), u.mid(27), v} << QList<Messages>{{}, {u}, {v}} << QByteArray();
        // The first "device" is a value, so it must neither count as a key nor start a second
        // record.
        QTest::newRow("a key as a value")
            << Messages{R"("descr":"device","device":"0B1","type":"1","maxp":"")"}
            << QList<Messages>{{R"("descr":"device","device":"0B1","type":"1","maxp":"")"}} << QByteArray();
        // What waits for its keys never takes the "#eof" after it.
        QTest::newRow("keys missing, then eof")
            << Messages{R"("device":"0B13","type":"1")", "#eof"}
            << QList<Messages>{{}, {R"("device":"0B13","type":"1")", "#eof"}} << QByteArray();
        QTest::newRow("value left open, then eof")
            << Messages{"{\"device\":\"0B13\",\"descr\":\"kit", "#eof"}
            << QList<Messages>{{}, {"{\"device\":\"0B13\",\"descr\":\"kit", "#eof"}} << QByteArray();
        // A record already handed out cannot take back its late brace. The brace, and later the
        // line end, come out as separate messages instead of being held or joined to the next
        // record.
        QTest::newRow("brace after the keys")
            << Messages{a.chopped(1), "}" + b, "\r\n"} << QList<Messages>{{a.chopped(1)}, {"}", b}, {"\r\n"}}
            << QByteArray();
    }
    void splitsReplies()
    {
        QFETCH(Messages, reads);
        QFETCH(QList<Messages>, messages);
        QFETCH(QByteArray, held);
        ReplySplitter splitter;
        QByteArray all;
        QByteArray out;
        for (qsizetype i = 0; i < reads.size(); ++i) {
            const Messages taken = splitter.take(reads[i]);
            // value(i) gives an empty list where the expected list is shorter, so missing entries
            // also mean that nothing was completed.
            QCOMPARE(taken, messages.value(i));
            all += reads[i];
            for (const QByteArray &m : taken)
                out += m;
        }
        // Ask before flush(), which hands out the rest and leaves the splitter empty.
        QCOMPARE(splitter.isHolding(), !held.isEmpty());
        QCOMPARE(splitter.flush(), held);
        QVERIFY(!splitter.isHolding());
        // No byte may be lost, doubled or moved, whatever the cuts were.
        QCOMPARE(out + held, all);
    }

    // A brace that never closes is held only up to a limit, then handed out as it is.
    void holdsOnlySoMuch()
    {
        ReplySplitter splitter;
        const QByteArray open = "#putdevice {\"descr\":\"" + QByteArray(1000, 'x');
        // 1021 bytes with an open brace and an open quote: nothing to hand out yet.
        QVERIFY(splitter.take(open).isEmpty());
        QByteArray fed = open;
        Messages out;
        while (out.isEmpty()) {
            const QByteArray more(4096, 'y');
            fed += more;
            out = splitter.take(more);
            // This check also ends the loop: if the splitter never let go, QVERIFY would fail and
            // leave the test. One read of 4096 bytes is the most by which the limit may be
            // overrun.
            QVERIFY(fed.size() <= ReplySplitter::maxHeld + 4096);
        }
        // Everything fed so far comes out as one message, including the read that crossed the
        // limit.
        QCOMPARE(out, Messages{fed});
        QVERIFY(!splitter.isHolding());
        // The next record starts afresh.
        QCOMPARE(splitter.take("#eof"), Messages{"#eof"});
    }

    void clearForgetsWhatIsHeld()
    {
        ReplySplitter splitter;
        QVERIFY(splitter.take("#putdevice {\"device\":\"0B").isEmpty());
        splitter.clear();
        QVERIFY(!splitter.isHolding());
        // Had the open brace and quote survived clear(), these bytes could be taken as part of the
        // old value.
        QCOMPARE(splitter.take("#eof"), Messages{"#eof"});
    }
};

// Runs the tests without a GUI application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file itself.
QTEST_GUILESS_MAIN(TestConfigMessages)
#include "tst_configmessages.moc"
