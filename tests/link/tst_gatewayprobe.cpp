/*
 * Runs the gateway probe, TryConnect, against a fake gateway on a serial line and over UDP. A test
 * builds a LinkRig, scripts the gateway's answer to "@q", calls TryConnect and then compares what
 * the rig recorded: result code, log bytes, bus mode and captions. The answer has to be scripted
 * before the call, as the probe asks and reads within it.
 */
#include "linkrig.h"
#include "probereplies.h"

using Kind = FakeGateway::Kind;

Q_DECLARE_METATYPE(ProbeReply)

class TestGatewayProbe : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ProbeReply>("reply");
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            for (const ProbeReply &reply : probeReplies())
                QTest::addRow("%s, %s", kind == Kind::Serial ? "serial" : "udp", reply.name) << kind << reply;
        }
    }
    void replies()
    {
        QFETCH(Kind, kind);
        QFETCH(ProbeReply, reply);

        LinkRig rig(kind);
        // Knx is set beforehand so that a reply without a bus mode can be seen to leave the state
        // alone: value_or below then expects Knx again.
        rig.state.busMode = BusMode::Knx;
        // An empty reply means a silent gateway: nothing is scripted, and the log must end with
        // the rig's silence line.
        if (!reply.reply.isEmpty())
            rig.gateway.answer("@q", reply.pieces(), ProbeReply::PieceGap);

        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), reply.result);
        const QByteArray opening =
            rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
        QCOMPARE(rig.log.toBytes(), opening + reply.log + (reply.reply.isEmpty() ? rig.silenceLine() : ""));
        QCOMPARE(rig.state.busMode, reply.busMode.value_or(BusMode::Knx));
        QCOMPARE(rig.frontend.captions, reply.captions());
        QVERIFY(rig.frontend.messages.isEmpty());
        // The exact comparison also shows that the probe asks once and does not repeat itself.
        QCOMPARE(rig.gateway.received(), QByteArray("@q"));
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // The reply read takes at most 1024 bytes; after a refusal the rest is flushed with its dump.
    void refusalFlushesTheRest()
    {
        LinkRig rig(Kind::Udp);
        rig.gateway.answer("@q", {QByteArray(1030, 'x')});
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 1);
        // Of the 1030 bytes the read takes 1024, which leaves 6 for the flush; 'x' is hex 78, so
        // the dump shows 78 six times.
        QCOMPARE(rig.log.toBytes(), "UDP port initialize\r\nresponse: " + QByteArray(1024, 'x') +
                                        "\r\nK.O. - communication failed...\r\n"
                                        "6 bytes flushed: \r\n787878787878\r\n");
        QVERIFY(rig.link.SerBuffer().isEmpty());
    }

    // A gateway that says nothing gets a line naming where it was asked and what to look at; one that
    // answers wrongly does not, as something is there.
    void silenceNamesTheChannelAndWhatToCheck_data() { addChannelRows(); }
    void silenceNamesTheChannelAndWhatToCheck()
    {
        QFETCH(FakeGateway::Kind, kind);
        LinkRig rig(kind);
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), qint16(1));
        // The serial log opens with two lines and the UDP log with one, so the hint sits one line
        // later on serial.
        const QByteArray hint = rig.log.toBytes().split('\n').value(rig.isUdp() ? 3 : 4);
        QVERIFY2(hint.startsWith("no answer from the gateway "), hint.constData());
        if (rig.isUdp()) {
            QVERIFY(
                hint.contains("at 127.0.0.1, UDP port " + QByteArray::number(rig.gateway.udpPort()) + ":"));
            QVERIFY(hint.contains("check the address, the network"));
        } else {
            QVERIFY(hint.contains("on COM1 (" + rig.gateway.devicePath().toLatin1() + "):"));
            QVERIFY(hint.contains("check the cable"));
        }
        QVERIFY(hint.contains("powered"));

        LinkRig answered(kind);
        answered.gateway.answer("@q", {"K"});
        QCOMPARE(answered.channel().TryConnect(answered.state.comBaud), qint16(1));
        QVERIFY(!answered.log.toBytes().contains("no answer from the gateway"));
    }

    // The channel stays open for the caller: the gateway can still be talked to after a refusal.
    void channelStaysOpenAfterARefusal_data() { addChannelRows(); }
    void channelStaysOpenAfterARefusal()
    {
        QFETCH(Kind, kind);
        LinkRig rig(kind);
        rig.gateway.answer("@q", {"?"});
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 1);
        // The refused probe has used the channel already; a second exchange over it shows that
        // TryConnect did not close it.
        rig.gateway.answer("@b", {"k"});
        rig.channel().WriteBuf("@b");
        QCOMPARE(rig.channel().ReadWait(1, 10), QByteArray("k"));
    }
};

QTEST_GUILESS_MAIN(TestGatewayProbe)

#include "tst_gatewayprobe.moc"
