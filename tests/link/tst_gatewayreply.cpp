#include "gatewayreply.h"

#include <QTest>

namespace {

// A one-byte KNX group write (9 bytes), one with a 2-byte value (10: its length byte is LF) and one with a
// 4-byte value (13: CR), each framed as the gateway forwards it.
const QByteArray nine = QByteArray::fromHex("09BC11010B13E100812B");
const QByteArray ten = QByteArray::fromHex("0ABC11010D02E2008001F4");
const QByteArray thirteen = QByteArray::fromHex("0DBC11010D07E40080000003E8AA");

} // namespace

// Where a reply ends and the frames after it begin, and where the frames ahead of a reply end, within the
// bytes of one wait.
class TestGatewayReply : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("wait");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("frames");

        const struct
        {
            const char *name;
            QByteArray reply;
        } replies[] = {
            {"k", "k"},
            {"k CR LF", "k\r\n"},
            {"nothing", ""},
            {"upper-case K", "K"},
            {"blank before k", " k"},
        };
        for (const auto &r : replies) {
            const bool acknowledges = r.reply.startsWith('k');
            QTest::addRow("%s alone", r.name) << r.reply << r.reply << QByteArray();
            // A refusal keeps the whole wait, frames and all, as it always did.
            QTest::addRow("%s, then a frame", r.name)
                << r.reply + nine << (acknowledges ? r.reply : r.reply + nine)
                << (acknowledges ? nine : QByteArray());
            QTest::addRow("%s, then frames of 10 and 13 bytes", r.name)
                << r.reply + ten + thirteen + nine
                << (acknowledges ? r.reply : r.reply + ten + thirteen + nine)
                << (acknowledges ? ten + thirteen + nine : QByteArray());
        }
        // A lone CR or LF after the k is a length byte, not half a line end.
        QTest::newRow("k, then a frame of 13 bytes") << "k" + thirteen << QByteArray("k") << thirteen;
        QTest::newRow("k, then a frame cut short") << "k" + nine.first(4) << QByteArray("k") << nine.first(4);
        QTest::newRow("k CR LF, then a frame of 10 bytes") << "k\r\n" + ten << QByteArray("k\r\n") << ten;
        QTest::newRow("k CR, then nothing") << QByteArray("k\r") << QByteArray("k") << QByteArray("\r");
    }
    void split()
    {
        QFETCH(QByteArray, wait);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, frames);
        const GatewayReply::Split split = GatewayReply::split(wait);
        QCOMPARE(split.reply, reply);
        QCOMPARE(split.frames, frames);
    }

    void framesAhead_data()
    {
        QTest::addColumn<QByteArray>("wait");
        QTest::addColumn<qsizetype>("frames");
        QTest::addColumn<bool>("replyFollows");

        const QByteArray scs = QByteArray::fromHex("07A83100120023A3");
        const QByteArray empty(1, '\0');
        // The longest frame a length byte below 0x20 can announce.
        const QByteArray longest = char(0x1F) + QByteArray(0x1F, 'x');

        QTest::newRow("nothing") << QByteArray() << qsizetype(0) << false;
        QTest::newRow("the reply alone") << QByteArray("k") << qsizetype(0) << true;
        QTest::newRow("a refusal alone") << QByteArray("e") << qsizetype(0) << true;
        QTest::newRow("a frame, then k") << nine + "k" << nine.size() << true;
        QTest::newRow("frames of 10, 13 and 8 bytes, then k")
            << ten + thirteen + scs + "k" << ten.size() + thirteen.size() + scs.size() << true;
        QTest::newRow("an empty frame, a frame, then k") << empty + nine + "k" << 1 + nine.size() << true;
        QTest::newRow("the longest frame, then k") << longest + "k" << longest.size() << true;
        QTest::newRow("a frame, then the reply and a frame") << nine + "k" + nine << nine.size() << true;
        // The reply ends what is ahead: what follows it is not looked at.
        QTest::newRow("k, then a frame") << "k" + nine << qsizetype(0) << true;
        QTest::newRow("a frame, no reply yet") << nine << nine.size() << false;
        QTest::newRow("half a frame") << nine.first(4) << qsizetype(0) << false;
        QTest::newRow("a frame and half a frame") << nine + scs.first(3) << nine.size() << false;
        QTest::newRow("a length byte alone") << QByteArray(1, '\x09') << qsizetype(0) << false;
        // A frame's payload may hold any byte: the reply is looked for only between frames.
        QTest::newRow("a frame holding k, then k") << "\x02kk" + QByteArray("k") << qsizetype(3) << true;
        QTest::newRow("a byte of 0x20 or more after a frame") << nine + "\x20" << nine.size() << true;
    }
    void framesAhead()
    {
        QFETCH(QByteArray, wait);
        QFETCH(qsizetype, frames);
        QFETCH(bool, replyFollows);
        const GatewayReply::Ahead ahead = GatewayReply::framesAhead(wait);
        QCOMPARE(ahead.frames, frames);
        QCOMPARE(ahead.replyFollows, replyFollows);
    }
};

QTEST_GUILESS_MAIN(TestGatewayReply)

#include "tst_gatewayreply.moc"
