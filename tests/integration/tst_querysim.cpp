/*
 * Runs the firmware query over both kinds of line and compares the complete log, the sequence of
 * captions and the returned result with what the data row expects. Each row starts a simulator and
 * builds a Tool of its own, so neither object carries state to the next row. Rows come from a
 * shared list of probe replies, turned into simulator options by simBytes, and from the answers
 * the simulator gives by itself. A second test queries twice on one Tool, where state could carry
 * over.
 */
#include "probereplies.h"
#include "qtwarnings.h"
#include "simtool.h"

#include <QTest>

namespace {

// The simulator's notation for exact bytes: printable ASCII as it is, everything else as \xHH.
QString simBytes(const QByteArray &bytes)
{
    QString text;
    for (char c : bytes) {
        // char may be signed, so without the cast a byte such as 0xFF would be negative. A
        // backslash is escaped although printable, or it would read as the start of an escape: q,
        // CR, backslash become q\x0d\x5c.
        const auto byte = quint8(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return text;
}

} // namespace

// "query firmware" end to end against pontebox-sim, over UDP and over its pseudo-terminal.
class TestQuerySim : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void queryFirmware_data()
    {
        // The rows must stream their values in this order and with exactly these types, hence the
        // qint16 casts further down.
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("probeLog");
        QTest::addColumn<QList<QString>>("captions");
        QTest::addColumn<qint16>("connectResult");

        const QString idle = QStringLiteral("Ponteva");
        for (Line channel : {Line::Serial, Line::Udp}) {
            const char *line = channel == Line::Serial ? "serial" : "udp";
            for (const ProbeReply &reply : probeReplies()) {
                QStringList options{"--q-reply", simBytes(reply.reply)};
                if (reply.inTwoPieces)
                    options << "--split-q-reply" << QString::number(ProbeReply::PieceGap.count());
                QTest::addRow("%s, %s", line, reply.name)
                    << channel << options << reply.log << (reply.captions() << idle) << reply.result;
            }
            // The simulator's own answers: its version for each bus, and silence.
            QTest::addRow("%s, its KNX version", line)
                << channel << QStringList{}
                << QByteArray("response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n")
                << QList<QString>{QStringLiteral("Ponteva - KNX MODE"), idle} << qint16(0);
            QTest::addRow("%s, its SCS version", line)
                << channel << QStringList{"--bus", "scs"}
                << QByteArray("response: qkSCS 2.1\r\nOK!! - firmware version is SCS 2.1\r\n")
                << QList<QString>{QStringLiteral("Ponteva - SCS MODE"), idle} << qint16(0);
            // Silence leaves nothing after "response: ", no mode caption before the idle one, and
            // a result of 1 instead of 0.
            QTest::addRow("%s, silent gateway", line)
                << channel << QStringList{"--silent"}
                << QByteArray("response: \r\nK.O. - communication failed...\r\n") << QList<QString>{idle}
                << qint16(1);
        }
    }
    void queryFirmware()
    {
        QFETCH(Line, channel);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, probeLog);
        QFETCH(QList<QString>, captions);
        QFETCH(qint16, connectResult);

        SimProcess sim(SimProcess::Links::UdpAndPty, options);
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);

        // The channel is closed again by the time this returns, so the checks below need no
        // waiting.
        QCOMPARE(tool.session.queryClicked(), connectResult);
        // Silence is recognised from the expected log, so a shared row with an empty reply gets
        // the extra line too; a refused reply with text, such as "response: x", does not match.
        const bool silent = probeLog.endsWith("response: \r\nK.O. - communication failed...\r\n");
        QCOMPARE(tool.log.toBytes(),
                 tool.opening() + probeLog + (silent ? tool.silenceLine() : "") + tool.closing());
        // The mode shows from the answer until the close puts "Ponteva" back.
        QCOMPARE(tool.frontend.captions, captions);
        QCOMPARE(tool.frontend.caption, QStringLiteral("Ponteva"));
        QCOMPARE(tool.state.busMode, BusMode::Unknown);
        QVERIFY2(tool.frontend.messages.isEmpty(), qPrintable(tool.frontend.messages.join(u'\n')));
        QVERIFY(tool.link.SerBuffer().isEmpty());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // The simulator stays usable while the tool closes and reopens its channel: a second query after the
    // first gets the same answer.
    void queryTwice_data() { addLineRows(); }
    void queryTwice()
    {
        QFETCH(Line, channel);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        Tool tool(channel, sim);
        // The log is not cleared between the queries, so a byte left over from the first would
        // show up in the second half of the comparison.
        const QByteArray once =
            tool.opening() + "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n" + tool.closing();
        QCOMPARE(tool.session.queryClicked(), 0);
        QCOMPARE(tool.session.queryClicked(), 0);
        QCOMPARE(tool.log.toBytes(), once + once);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }
};

QTEST_GUILESS_MAIN(TestQuerySim)

#include "tst_querysim.moc"
