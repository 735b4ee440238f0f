/*
 * Pushes byte chunks into a command parser, as a link would deliver them, and compares the
 * commands that come out as readable words. parseChunks() empties the parser after each chunk, and
 * describe() turns a command into one word that includes its step, telegram or bytes where these
 * matter. What the parser still holds at the end is checked as well, so a row tells apart bytes
 * that wait from bytes that were reported as garbage. The last two tests look at the raw bytes of
 * a command and at the handover after a mode switch.
 */
#include "commandparser.h"

#include <QTest>

using Kind = GatewayCommand::Kind;
// Lets a list of chunks be a column of the test data.
Q_DECLARE_METATYPE(QList<QByteArray>)

namespace {
// A command as one readable word: kind, then step or telegram where they matter.
QString describe(const GatewayCommand &c)
{
    // There is no default branch, so a compiler can warn here when a new kind is added.
    switch (c.kind) {
    case Kind::Probe:
        return QStringLiteral("probe");
    case Kind::OpeningStep:
        return QStringLiteral("step%1").arg(c.step);
    case Kind::Monitor:
        return QStringLiteral("monitor");
    case Kind::Write:
        return QStringLiteral("write:") + QString::fromLatin1(c.telegram.toHex());
    case Kind::BadWrite:
        return QStringLiteral("badwrite");
    case Kind::KeepAlive:
        return QStringLiteral("keepalive");
    case Kind::FirmwareStart:
        return QStringLiteral("firmware");
    case Kind::Other:
        return QStringLiteral("other:") + QString::fromLatin1(c.bytes);
    case Kind::Garbage:
        // Garbage is shown in hex because it may hold unprintable bytes. The commands of kind
        // Other are readable and stay text.
        return QStringLiteral("garbage:") + QString::fromLatin1(c.bytes.toHex());
    }
    return {};
}

QStringList parseChunks(const QList<QByteArray> &chunks, CommandParser &parser)
{
    QStringList out;
    for (const QByteArray &chunk : chunks) {
        parser.append(chunk);
        // Draining before the next chunk is appended is what makes the chunk borders visible: "xy"
        // and "z@q" give two pieces of garbage, 7879 and 7a, where one chunk would give a single
        // piece.
        while (auto c = parser.next())
            out << describe(*c);
    }
    return out;
}

QList<QByteArray> bytewise(const QByteArray &bytes)
{
    QList<QByteArray> chunks;
    for (char c : bytes)
        chunks << QByteArray(1, c);
    return chunks;
}
} // namespace

class TestSimCommandParser : public QObject
{
    Q_OBJECT

private slots:
    void commands_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");
        // The number of bytes the parser still holds once the chunks are used up.
        QTest::addColumn<int>("pending");

        // The leading QByteArray matters: adding a char to a plain string literal would move the
        // pointer instead of appending the byte.
        const QByteArray opening = QByteArray("@q@") + char(22) + "@MX@F0@b@Y0@l";
        const QStringList openingParsed{"probe", "step0", "step1", "step2", "step3", "step4", "step5"};
        QTest::newRow("whole opening in one chunk") << QList<QByteArray>{opening} << openingParsed << 0;
        QTest::newRow("opening a byte at a time") << bytewise(opening) << openingParsed << 0;
        QTest::newRow("@ and byte 22 as two writes")
            << QList<QByteArray>{"@", QByteArray(1, 22)} << QStringList{"step0"} << 0;

        // "@W", a length byte, then that many telegram bytes: 12 bytes in all here. The rows below
        // cut it after three telegram bytes, right after the length, and after eight bytes without
        // a rest.
        const QByteArray write = QByteArray("@W") + char(9) + QByteArray::fromHex("BC11010B13E100812B");
        QTest::newRow("write whole") << QList<QByteArray>{write} << QStringList{"write:bc11010b13e100812b"}
                                     << 0;
        QTest::newRow("write split inside the telegram")
            << QList<QByteArray>{write.left(6), write.mid(6)} << QStringList{"write:bc11010b13e100812b"} << 0;
        QTest::newRow("write split after the length")
            << QList<QByteArray>{write.left(3), write.mid(3)} << QStringList{"write:bc11010b13e100812b"} << 0;
        QTest::newRow("write incomplete waits") << QList<QByteArray>{write.left(8)} << QStringList{} << 8;
        // The telegram is counted off, not searched. Its two bytes 40 71 are "@q" and must not
        // come out as a probe.
        QTest::newRow("telegram holding @ and q is not a probe")
            << QList<QByteArray>{QByteArray("@W") + char(2) + "@q"} << QStringList{"write:4071"} << 0;
        // A length of zero is complete as soon as the length byte is there. It must not wait for
        // more.
        QTest::newRow("empty write") << QList<QByteArray>{QByteArray("@W") + char(0)} << QStringList{"write:"}
                                     << 0;
        // The refusal needs just the length byte 17, one above the limit. The bytes behind it are
        // not swallowed as a telegram, so "@q" is still found.
        QTest::newRow("write longer than 16 refused, stream goes on")
            << QList<QByteArray>{QByteArray("@W") + char(17) + "@q"} << QStringList{"badwrite", "probe"} << 0;

        QTest::newRow("keep-alive split")
            << QList<QByteArray>{"@Keep", "_al", "ive@q"} << QStringList{"keepalive", "probe"} << 0;
        // The command fails at the "o". The "@" is given up alone and reading resumes at the next
        // byte, so "Keep_olive" forms a second piece of garbage that ends at the next "@".
        QTest::newRow("keep-alive misspelt is garbage")
            << QList<QByteArray>{"@Keep_olive@q"}
            << QStringList{"garbage:40", "garbage:4b6565705f6f6c697665", "probe"} << 0;
        QTest::newRow("monitor and firmware")
            << QList<QByteArray>{QByteArray("@MA@") + char(17)} << QStringList{"monitor", "firmware"} << 0;
        // F0 and Y0 are steps of the opening. With another digit the same letters are whole
        // commands of kind Other.
        QTest::newRow("other F and Y digits acknowledged")
            << QList<QByteArray>{"@F1@Y9"} << QStringList{"other:@F1", "other:@Y9"} << 0;

        QTest::newRow("garbage before a command does not wait")
            << QList<QByteArray>{"xy", "z@q"} << QStringList{"garbage:7879", "garbage:7a", "probe"} << 0;
        QTest::newRow("double @ resynchronises")
            << QList<QByteArray>{"@@q"} << QStringList{"garbage:40", "probe"} << 0;
        QTest::newRow("unknown letter after @")
            << QList<QByteArray>{"@Z@b"} << QStringList{"garbage:40", "garbage:5a", "step3"} << 0;
        // After "@M" the parser needs a third byte. When that is another "@", the first two bytes
        // become garbage and the new "@" starts a command of its own.
        QTest::newRow("@M followed by another command")
            << QList<QByteArray>{"@M@l"} << QStringList{"garbage:40", "garbage:4d", "step5"} << 0;
        QTest::newRow("lone @ waits") << QList<QByteArray>{"@"} << QStringList{} << 1;
        QTest::newRow("@M waits for its letter") << QList<QByteArray>{"@M"} << QStringList{} << 2;
    }
    void commands()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        QFETCH(int, pending);
        CommandParser parser;
        QCOMPARE(parseChunks(chunks, parser), expected);
        QCOMPARE(parser.pendingSize(), qsizetype(pending));
    }

    void commandKeepsItsBytes()
    {
        CommandParser parser;
        parser.append(QByteArray("@W") + char(1) + char(0x55));
        const auto c = parser.next();
        QVERIFY(c);
        // bytes holds the whole command with "@W" and the length, telegram just what follows them.
        QCOMPARE(c->bytes, QByteArray("@W") + char(1) + char(0x55));
        QCOMPARE(c->telegram, QByteArray(1, char(0x55)));
    }

    void restAfterModeSwitchIsHandedOut()
    {
        // After "@MA" the bytes belong to the monitor, even those that look like commands.
        CommandParser parser;
        parser.append("@MA@q\r");
        const auto c = parser.next();
        QVERIFY(c);
        QCOMPARE(c->kind, Kind::Monitor);
        // The rest has to be taken before next() is called again, otherwise "@q" would be read as
        // a probe and not reach the monitor.
        QCOMPARE(parser.takePending(), QByteArray("@q\r"));
        QCOMPARE(parser.pendingSize(), 0);
        QVERIFY(!parser.next());
    }
};

QTEST_GUILESS_MAIN(TestSimCommandParser)
#include "tst_simcommandparser.moc"
