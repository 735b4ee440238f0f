#include "gatewayreply.h"

#include <QTest>

// Where a reply ends and the frames after it begin, within the bytes of one wait.
class TestGatewayReply : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("wait");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("frames");

        // A one-byte KNX group write (9 bytes), one with a 2-byte value (10: its length byte is LF) and
        // one with a 4-byte value (13: CR).
        const QByteArray nine = QByteArray::fromHex("09BC11010B13E100812B");
        const QByteArray ten = QByteArray::fromHex("0ABC11010D02E2008001F4");
        const QByteArray thirteen = QByteArray::fromHex("0DBC11010D07E40080000003E8AA");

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
                << r.reply + ten + thirteen + nine << (acknowledges ? r.reply : r.reply + ten + thirteen + nine)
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
};

QTEST_GUILESS_MAIN(TestGatewayReply)

#include "tst_gatewayreply.moc"
