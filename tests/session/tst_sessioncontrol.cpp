#include "linkrig.h"
#include "sessioncontrol.h"

using Kind = FakeGateway::Kind;

class TestQueryFirmware : public QObject
{
    Q_OBJECT

private slots:
    void query_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<QByteArray>>("reply");
        QTest::addColumn<QByteArray>("log"); // between the channel's opening lines and its close line
        QTest::addColumn<QList<QString>>("captions");
        QTest::addColumn<qint16>("connectResult");

        const QString idle = QStringLiteral("Ponteva");
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            row("KNX gateway") << QList<QByteArray>{"qkKNX 2.1"}
                               << QByteArray("response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n")
                               << QList<QString>{QStringLiteral("Ponteva - KNX MODE"), idle} << qint16(0);
            row("SCS gateway") << QList<QByteArray>{"kSCS 1.0"}
                               << QByteArray("response: kSCS 1.0\r\nOK!! - firmware version is SCS 1.0\r\n")
                               << QList<QString>{QStringLiteral("Ponteva - SCS MODE"), idle} << qint16(0);
            row("silent gateway") << QList<QByteArray>{}
                                  << QByteArray("response: \r\nK.O. - communication failed...\r\n")
                                  << QList<QString>{idle} << qint16(1);
        }
    }
    void query()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<QByteArray>, reply);
        QFETCH(QByteArray, log);
        QFETCH(QList<QString>, captions);
        QFETCH(qint16, connectResult);

        LinkRig rig(kind);
        if (!reply.isEmpty())
            rig.gateway.answer("@q", reply);
        SessionControl session(rig.state, rig.link.dispatch());
        QCOMPARE(session.queryClicked(), connectResult);

        const QByteArray opening =
            rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
        const QByteArray closing = rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
        QCOMPARE(rig.log.toBytes(), opening + log + closing);
        QCOMPARE(rig.frontend.captions, captions);
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
        QCOMPARE(rig.state.linkMode, LinkMode::Idle);
        QVERIFY(rig.frontend.messages.isEmpty());
        QVERIFY(rig.frontend.linkModes.isEmpty());
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));

        // Closed again: the port or the local UDP port is free for the next query.
        if (!reply.isEmpty())
            rig.gateway.answer("@q", reply);
        QCOMPARE(session.queryClicked(), connectResult);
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
                 QList<QString>{"COM Error: Error (1): CommOpen (CreateFile) - No such file or directory"});
        QCOMPARE(rig.log.toBytes(), QByteArray("COM port initialize\r\nSERIAL CHANNEL CLOSED\r\n"));
        QCOMPARE(rig.frontend.captions, QList<QString>{QStringLiteral("Ponteva")});
    }
};

QTEST_GUILESS_MAIN(TestQueryFirmware)

#include "tst_sessioncontrol.moc"
