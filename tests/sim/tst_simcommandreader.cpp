/*
 * Drives a command reader with timed chunks and checks which commands and protocol errors come
 * out. Time enters just through append(), so the tests wait for nothing and can place bytes
 * exactly at or just below the pause. feed() appends a chunk and take() drains the events before
 * the next one. In strict mode an error throws the reader off and it drops bytes until the line
 * has been quiet for the pause; in lenient mode the same error is reported and reading goes on.
 */
#include "commandreader.h"

#include <QTest>

using Kind = GatewayCommand::Kind;

namespace {
// In milliseconds. The reader gets this value and the rows work out their times from it, but some
// rows also use plain numbers such as 150 that must stay below it.
constexpr qint64 Pause = 200;

// What came out, one word each: a command by its kind ("probe", "step1", ...), "ERROR", or nothing for a
// note.
QStringList take(CommandReader &reader)
{
    QStringList out;
    while (auto e = reader.next()) {
        if (e->kind == ReadEvent::Kind::ProtocolError) {
            out << QStringLiteral("ERROR");
            continue;
        }
        // Notes are skipped so that the expected lists hold just commands and errors.
        if (e->kind == ReadEvent::Kind::Note)
            continue;
        switch (e->command.kind) {
        case Kind::Probe:
            out << QStringLiteral("probe");
            break;
        case Kind::OpeningStep:
            out << QStringLiteral("step%1").arg(e->command.step);
            break;
        case Kind::KeepAlive:
            out << QStringLiteral("keepalive");
            break;
        case Kind::Other:
            out << QStringLiteral("other");
            break;
        case Kind::BadWrite:
            out << QStringLiteral("badwrite");
            break;
        case Kind::Garbage:
            out << QStringLiteral("garbage");
            break;
        // Writes, the monitor and the firmware start share one word, since no row needs to tell
        // them apart.
        default:
            out << QStringLiteral("command");
            break;
        }
    }
    return out;
}

// Feeds chunks at the given times (ms) and gathers what comes out.
QStringList feed(CommandReader &reader, const QList<std::pair<qint64, QByteArray>> &chunks)
{
    QStringList out;
    for (const auto &[at, bytes] : chunks) {
        reader.append(bytes, at);
        out += take(reader);
    }
    return out;
}

CommandReader strictReader(bool udp = true)
{
    // The first value switches strict reading on, the second tells that the link is UDP, which
    // decides whether a keep-alive is allowed.
    return CommandReader({true, udp, std::chrono::milliseconds(Pause)});
}
} // namespace

using Chunks = QList<std::pair<qint64, QByteArray>>;
// The alias is needed here: the comma inside the pair type would be taken by the macro as the
// border between two arguments.
Q_DECLARE_METATYPE(Chunks)

class TestSimCommandReader : public QObject
{
    Q_OBJECT

private slots:
    void strict_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<bool>("udp");
        QTest::addColumn<QStringList>("expected");
        const QByteArray step1 = QByteArray("@") + char(22);
        // The gaps of 499 ms are longer than the pause and do no harm, because the reader is in
        // step all along.
        QTest::newRow("sound opening, any pieces")
            << Chunks{{0, "@q"}, {500, "@"}, {501, QByteArray(1, 22)}, {1000, "@M"}, {1001, "X@F0"}} << true
            << QStringList{"probe", "step0", "step1", "step2"};
        // "@q" is whole before its line end comes; the line end throws the reader off, and "@MX" right
        // behind it is lost. After a pause the reader is in step again.
        QTest::newRow("line end after a command") << Chunks{{0, "@q\r\n"}, {10, "@MX"}, {10 + Pause, "@b"}}
                                                  << true << QStringList{"probe", "ERROR", "step3"};
        // The "@b" in the same chunk is lost too. A gap of exactly the pause is enough, so "@l" at
        // 200 is read.
        QTest::newRow("the rest of the chunk is lost with it")
            << Chunks{{0, "@q\r\n@MX@b"}, {Pause, "@l"}} << true << QStringList{"probe", "ERROR", "step5"};
        // The pause counts from the last byte, not from the error. The gaps are 150 ms each, so
        // "@q" at 300 is dropped although the error is 300 ms old. Just the one at 650, 200 ms
        // after its forerunner, is a probe.
        QTest::newRow("bytes keep it thrown off until they pause")
            << Chunks{{0, "x"}, {150, "@q"}, {300, "@q"}, {450, "@q"}, {450 + Pause, "@q"}} << true
            << QStringList{"ERROR", "probe"};
        QTest::newRow("unknown digit") << Chunks{{0, "@F1@b"}} << true << QStringList{"ERROR"};
        QTest::newRow("write above 16")
            << Chunks{{0, QByteArray("@W") + char(17)}} << true << QStringList{"ERROR"};
        QTest::newRow("keep-alive on UDP") << Chunks{{0, "@Keep_alive"}} << true << QStringList{"keepalive"};
        // The same bytes are a command on UDP and a protocol error on the serial line.
        QTest::newRow("keep-alive on the serial line")
            << Chunks{{0, "@Keep_alive"}} << false << QStringList{"ERROR"};
        // A minute between "@" and byte 22 changes nothing: a started command has no time limit.
        QTest::newRow("a command's bytes any time apart")
            << Chunks{{0, "@"}, {300, "q"}, {400, "@"}, {60400, QByteArray(1, 22)}, {60500, "@M"}, {61000, "X"}}
            << false << QStringList{"probe", "step0", "step1"};
        // Even after 2000 ms "@M" still waits for its letter, so the "@" of "@b" is taken as that
        // letter and breaks the command. The "b" is dropped with it, hence no step3.
        QTest::newRow("an incomplete command is not ended by a pause")
            << Chunks{{0, "@M"}, {10 * Pause, "@b"}} << true << QStringList{"ERROR"};
        // The pieces come at 0, 199 and 398, each within the pause of the one before, and make up
        // a write of one byte.
        QTest::newRow("an incomplete command completed in time")
            << Chunks{{0, "@W"}, {Pause - 1, QByteArray(1, 1)}, {2 * Pause - 2, "x"}} << true
            << QStringList{"command"};
    }
    void strict()
    {
        QFETCH(Chunks, chunks);
        QFETCH(bool, udp);
        QFETCH(QStringList, expected);
        CommandReader reader = strictReader(udp);
        QCOMPARE(feed(reader, chunks), expected);
    }

    void incompleteCommandWaitsForItsRest()
    {
        CommandReader reader = strictReader();
        // The length byte announces nine telegram bytes and just three follow. The other six come
        // 50 pauses later, which is 10 seconds, and still complete the write.
        reader.append(QByteArray("@W") + char(9) + QByteArray::fromHex("BC1101"), 1000);
        QVERIFY(take(reader).isEmpty());
        QVERIFY(reader.hasIncomplete());
        reader.append(QByteArray::fromHex("0B13E100812B"), 1000 + 50 * Pause);
        QCOMPARE(take(reader), QStringList{"command"});
        QVERIFY(!reader.hasIncomplete());
    }

    void errorsSayWhat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("line end") << QByteArray("@q\r\n") << "bytes that start no command: 0D 0A";
        QTest::newRow("unknown") << QByteArray("@Y7") << "unknown command @Y7";
        QTest::newRow("long write") << QByteArray("@W") + char(20)
                                    << "@W with 20 telegram bytes (at most 16)";
        // The breach is the "@" that starts no known command. The four bytes behind it are listed
        // in hex, so a log shows that a good "@MX" was lost as well.
        QTest::newRow("what is lost with it")
            << QByteArray("@Z@MX") << "; 4 byte(s) after it dropped: 5A 40 4D 58";
    }
    void errorsSayWhat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        CommandReader reader = strictReader();
        reader.append(bytes, 0);
        QString errors;
        // The texts are joined, so a row matches whichever error holds its words.
        while (auto e = reader.next())
            if (e->kind == ReadEvent::Kind::ProtocolError)
                errors += e->text;
        QVERIFY2(errors.contains(text), qPrintable(errors));
    }

    void lenientReportsAndForgives()
    {
        // The same breaches are reported, but the stream is read on as before: stray bytes skipped, the odd
        // commands handed out.
        CommandReader reader({false, false, std::chrono::milliseconds(Pause)});
        // Each error comes directly before the item it is about. Since the link is not UDP here,
        // the keep-alive is reported and still handed out. The refused write loses just its length
        // byte, so "@b" behind it is read as step3.
        QCOMPARE(
            feed(reader, {{0, "@q\r\n@MX"}, {1, "@F1@Keep_alive"}, {2, QByteArray("@W") + char(17) + "@b"}}),
            (QStringList{"probe", "ERROR", "garbage", "step1", "ERROR", "other", "ERROR", "keepalive",
                         "ERROR", "badwrite", "step3"}));
    }

    void modeSwitchLeavesTheRest()
    {
        CommandReader reader = strictReader();
        reader.append("@MAhelp\r", 0);
        const auto e = reader.next();
        QVERIFY(e && e->kind == ReadEvent::Kind::Command && e->command.kind == Kind::Monitor);
        // next() stops after the monitor command, so "help" is neither read as garbage nor
        // reported. It must be taken before the next call of next().
        QCOMPARE(reader.takePending(), QByteArray("help\r"));
        QVERIFY(!reader.next());
    }
};

QTEST_GUILESS_MAIN(TestSimCommandReader)
#include "tst_simcommandreader.moc"
