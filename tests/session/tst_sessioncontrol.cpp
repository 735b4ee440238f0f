#include "linkrig.h"
#include "probereplies.h"
#include "sessioncontrol.h"

#include <cerrno>

using Kind = FakeGateway::Kind;

Q_DECLARE_METATYPE(ProbeReply)

class TestQueryFirmware : public QObject
{
    Q_OBJECT

private slots:
    void query_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ProbeReply>("reply");
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            for (const ProbeReply &reply : probeReplies())
                QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", reply.name) << kind << reply;
        }
    }
    void query()
    {
        QFETCH(Kind, kind);
        QFETCH(ProbeReply, reply);

        LinkRig rig(kind);
        if (!reply.reply.isEmpty())
            rig.gateway.answer("@q", reply.pieces(), ProbeReply::PieceGap);
        SessionControl session(rig.state, rig.link.dispatch());
        QCOMPARE(session.queryClicked(), reply.result);

        const QByteArray opening =
            rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
        const QByteArray closing = rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
        QCOMPARE(rig.log.toBytes(), opening + reply.log + closing);
        // The mode shows from the answer until the close puts "Ponteva" back.
        QCOMPARE(rig.frontend.captions, reply.captions() << QStringLiteral("Ponteva"));
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QVERIFY(rig.frontend.messages.isEmpty());
        QVERIFY(rig.frontend.linkModes.isEmpty());
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QVERIFY(rig.link.SerBuffer().isEmpty());

        // Closed again: the port or the local UDP port is free for the next query.
        if (!reply.reply.isEmpty())
            rig.gateway.answer("@q", reply.pieces(), ProbeReply::PieceGap);
        QCOMPARE(session.queryClicked(), reply.result);
        QVERIFY(rig.frontend.messages.isEmpty());
    }

    // After a good answer the query flushes whatever came beyond the reply read.
    void queryFlushesTheRest()
    {
        LinkRig rig(Kind::Udp);
        rig.gateway.answer("@q", {"qkKNX" + QByteArray(1019, '.') + "tail"});
        SessionControl session(rig.state, rig.link.dispatch());
        QCOMPARE(session.queryClicked(), 0);
        QVERIFY(rig.log.toBytes().endsWith("4 bytes flushed: \r\n7461696C\r\nUDP CHANNEL CLOSED\r\n"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    void queryOnAPortThatCannotOpen()
    {
        LinkRig rig(Kind::Serial);
        rig.link.modComm().setDevicePath(1, QStringLiteral("/nonexistent/ttyPonteva"));
        SessionControl session(rig.state, rig.link.dispatch());
        QCOMPARE(session.queryClicked(), 1);
        QCOMPARE(rig.frontend.messages,
                 QList<QString>{"COM Error: Error (1): CommOpen (CreateFile) - " + qt_error_string(ENOENT)});
        QCOMPARE(rig.log.toBytes(), QByteArray("COM port initialize\r\nSERIAL CHANNEL CLOSED\r\n"));
        QCOMPARE(rig.frontend.captions, QList<QString>{QStringLiteral("Ponteva")});
    }
};

QTEST_GUILESS_MAIN(TestQueryFirmware)

#include "tst_sessioncontrol.moc"
