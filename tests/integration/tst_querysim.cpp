#include "appstate.h"
#include "eventlog.h"
#include "gatewaylink.h"
#include "recordingfrontend.h"
#include "sessioncontrol.h"
#include "simprocess.h"

#include <QTest>

namespace {

enum class Line { Serial, Udp };

// The window's side: state, log, frontend and link, on COM2 (the simulator's pty) or on UDP.
struct Tool
{
    Tool(Line channel, const SimProcess &sim) : link(state, log, frontend, UdpPorts{0, sim.udpPort})
    {
        state.udpText = QStringLiteral("127.0.0.1");
        link.modComm().setDevicePath(2, sim.ptyPath);
        state.commPort = channel == Line::Udp ? CommPort::Udp : 2;
    }

    QByteArray opening() const
    {
        return state.commPort == CommPort::Udp ? "UDP port initialize\r\n"
                                               : "COM port initialize\r\nTRYING communication\r\n";
    }
    QByteArray closing() const
    {
        return state.commPort == CommPort::Udp ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
    }

    AppState state;
    EventLog log;
    RecordingFrontend frontend;
    GatewayLink link;
};

} // namespace

Q_DECLARE_METATYPE(Line)

// "query firmware" end to end against pontebox-sim, over UDP and over its pseudo-terminal.
class TestQuerySim : public QObject
{
    Q_OBJECT

private slots:
    void queryFirmware_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("probeLog");
        QTest::addColumn<QList<QString>>("captions");
        QTest::addColumn<qint16>("connectResult");

        const QString knx = QStringLiteral("Ponteva - KNX MODE");
        const QString scs = QStringLiteral("Ponteva - SCS MODE");
        const QString idle = QStringLiteral("Ponteva");
        const QByteArray failed = "K.O. - communication failed...\r\n";
        for (Line channel : {Line::Serial, Line::Udp}) {
            const auto row = [channel](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", channel == Line::Serial ? "serial" : "udp", name) << channel;
            };
            row("KNX gateway") << QStringList{}
                               << QByteArray("response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n")
                               << QList<QString>{knx, idle} << qint16(0);
            row("SCS gateway") << QStringList{"--bus", "scs"}
                               << QByteArray("response: qkSCS 2.1\r\nOK!! - firmware version is SCS 2.1\r\n")
                               << QList<QString>{scs, idle} << qint16(0);
            row("lower-case knx") << QStringList{"--version", "knx 9"}
                                  << QByteArray("response: qkknx 9\r\nOK!! - firmware version is knx 9\r\n")
                                  << QList<QString>{scs, idle} << qint16(0);
            row("qk alone") << QStringList{"--q-reply", "qk"} << QByteArray("response: qk\r\nOK!! \r\n")
                            << QList<QString>{idle} << qint16(0);
            row("k and KNX") << QStringList{"--q-reply", "kKNX"}
                             << QByteArray("response: kKNX\r\nOK!! - firmware version is KNX\r\n")
                             << QList<QString>{knx, idle} << qint16(0);
            row("q alone") << QStringList{"--q-reply", "q"} << "response: q\r\n" + failed
                           << QList<QString>{idle} << qint16(1);
            row("no reply") << QStringList{"--q-reply", ""} << "response: \r\n" + failed
                            << QList<QString>{idle} << qint16(1);
            row("silent gateway") << QStringList{"--silent"} << "response: \r\n" + failed
                                  << QList<QString>{idle} << qint16(1);
            row("reply in two pieces")
                << QStringList{"--split-q-reply", "200"}
                << QByteArray("response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n")
                << QList<QString>{knx, idle} << qint16(0);
        }
    }
    void queryFirmware()
    {
        QFETCH(Line, channel);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, probeLog);
        QFETCH(QList<QString>, captions);
        QFETCH(qint16, connectResult);

        SimProcess sim(options);
        QVERIFY2(sim.start(), qPrintable(sim.errors()));
        Tool tool(channel, sim);
        SessionControl session(tool.state, tool.link.dispatch());

        session.queryClicked();
        QCOMPARE(tool.log.toBytes(), tool.opening() + probeLog + tool.closing());
        // The mode shows from the answer until the close puts "Ponteva" back.
        QCOMPARE(tool.frontend.captions, captions);
        QCOMPARE(tool.frontend.caption, QStringLiteral("Ponteva"));
        QCOMPARE(tool.state.connectResult, connectResult);
        QCOMPARE(tool.state.busMode, BusMode::Unknown);
        QVERIFY2(tool.frontend.messages.isEmpty(), qPrintable(tool.frontend.messages.join(u'\n')));
        QVERIFY(tool.state.SerBuffer.isEmpty());
        QVERIFY2(sim.protocolErrors().isEmpty(), qPrintable(sim.protocolErrors()));
    }

    // The simulator stays usable while the tool closes and reopens its channel: a second query after the
    // first gets the same answer.
    void queryTwice_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::newRow("serial") << Line::Serial;
        QTest::newRow("udp") << Line::Udp;
    }
    void queryTwice()
    {
        QFETCH(Line, channel);
        SimProcess sim({});
        QVERIFY2(sim.start(), qPrintable(sim.errors()));
        Tool tool(channel, sim);
        SessionControl session(tool.state, tool.link.dispatch());
        const QByteArray once =
            tool.opening() + "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n" + tool.closing();
        session.queryClicked();
        session.queryClicked();
        QCOMPARE(tool.log.toBytes(), once + once);
        QCOMPARE(tool.state.connectResult, 0);
        QVERIFY2(sim.protocolErrors().isEmpty(), qPrintable(sim.protocolErrors()));
    }
};

QTEST_GUILESS_MAIN(TestQuerySim)

#include "tst_querysim.moc"
