#include "linkrig.h"

using Kind = FakeGateway::Kind;

class TestGatewayProbe : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<QByteArray>>("reply"); // pieces, 250 ms apart
        QTest::addColumn<QByteArray>("log");          // after the channel's own opening lines
        QTest::addColumn<BusMode>("busMode");         // it was KNX before the probe
        QTest::addColumn<QList<QString>>("captions");
        QTest::addColumn<qint16>("result");

        const QString knx = QStringLiteral("Ponteva - KNX MODE");
        const QString scs = QStringLiteral("Ponteva - SCS MODE");
        const QByteArray failed = "K.O. - communication failed...\r\n";
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const auto row = [kind](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", name) << kind;
            };
            row("qk and KNX 2.1") << QList<QByteArray>{"qkKNX 2.1"}
                                  << QByteArray(
                                         "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n")
                                  << BusMode::Knx << QList<QString>{knx} << qint16(0);
            row("qk and SCS 1.0") << QList<QByteArray>{"qkSCS 1.0"}
                                  << QByteArray(
                                         "response: qkSCS 1.0\r\nOK!! - firmware version is SCS 1.0\r\n")
                                  << BusMode::Scs << QList<QString>{scs} << qint16(0);
            row("qk and knx in lower case")
                << QList<QByteArray>{"qkknx"}
                << QByteArray("response: qkknx\r\nOK!! - firmware version is knx\r\n") << BusMode::Scs
                << QList<QString>{scs} << qint16(0);
            row("qk alone") << QList<QByteArray>{"qk"} << QByteArray("response: qk\r\nOK!! \r\n")
                            << BusMode::Knx << QList<QString>{} << qint16(0);
            row("k and KNX") << QList<QByteArray>{"kKNX"}
                             << QByteArray("response: kKNX\r\nOK!! - firmware version is KNX\r\n")
                             << BusMode::Knx << QList<QString>{knx} << qint16(0);
            row("q alone") << QList<QByteArray>{"q"} << "response: q\r\n" + failed << BusMode::Knx
                           << QList<QString>{} << qint16(1);
            row("upper-case K") << QList<QByteArray>{"qKKNX"} << "response: qKKNX\r\n" + failed
                                << BusMode::Knx << QList<QString>{} << qint16(1);
            row("nothing") << QList<QByteArray>{} << "response: \r\n" + failed << BusMode::Knx
                           << QList<QString>{} << qint16(1);
            row("in two pieces") << QList<QByteArray>{"qk", "SCS 1.0"}
                                 << QByteArray(
                                        "response: qkSCS 1.0\r\nOK!! - firmware version is SCS 1.0\r\n")
                                 << BusMode::Scs << QList<QString>{scs} << qint16(0);
        }
    }
    void replies()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<QByteArray>, reply);
        QFETCH(QByteArray, log);
        QFETCH(BusMode, busMode);
        QFETCH(QList<QString>, captions);
        QFETCH(qint16, result);

        LinkRig rig(kind);
        rig.state.busMode = BusMode::Knx;
        if (!reply.isEmpty())
            rig.gateway.answer("@q", reply, std::chrono::milliseconds(250));

        QCOMPARE(rig.link.dispatch().TryConnect(rig.state.comBaud), result);
        const QByteArray opening =
            rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
        QCOMPARE(rig.log.toBytes(), opening + log);
        QCOMPARE(rig.state.busMode, busMode);
        QCOMPARE(rig.frontend.captions, captions);
        QVERIFY(rig.frontend.messages.isEmpty());
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The reply read takes at most 1024 bytes; after a refusal the rest is flushed with its dump.
    void refusalFlushesTheRest()
    {
        LinkRig rig(Kind::Udp);
        rig.gateway.answer("@q", {QByteArray(1030, 'x')});
        QCOMPARE(rig.link.dispatch().TryConnect(rig.state.comBaud), 1);
        QCOMPARE(rig.log.toBytes(), "UDP port initialize\r\nresponse: " + QByteArray(1024, 'x') +
                                        "\r\nK.O. - communication failed...\r\n"
                                        "6 bytes flushed: \r\n787878787878\r\n");
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The channel stays open for the caller: the gateway can still be talked to after a refusal.
    void channelStaysOpenAfterARefusal_data() { addChannelRows(); }
    void channelStaysOpenAfterARefusal()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        rig.gateway.answer("@q", {"?"});
        QCOMPARE(rig.link.dispatch().TryConnect(rig.state.comBaud), 1);
        rig.gateway.answer("@b", {"k"});
        rig.link.dispatch().WriteBuf("@b");
        QCOMPARE(rig.link.dispatch().ReadWait(1, 10), QByteArray("k"));
    }
};

QTEST_GUILESS_MAIN(TestGatewayProbe)

#include "tst_gatewayprobe.moc"
