// The serial port module against pontebox-sim's pseudo-terminal, whose bytes take their time on the wire
// and whose port, once closed, is back at its settings after boot: what was written just before a close
// must have crossed at the line's settings, not at the restored ones.

#include "modcomm.h"
#include "qtwarnings.h"
#include "simprocess.h"
#include "simtool.h"
#include "simtranscript.h"

#include <QTest>

using namespace std::chrono_literals;

class TestModCommSim : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void closeRightAfterAWriteLosesNothing_data()
    {
        QTest::addColumn<int>("commands");  // "@MX", each answered "k"
        QTest::addColumn<bool>("bytewise"); // a write a byte, as the serial channel writes
        QTest::newRow("one command") << 1 << false;
        QTest::newRow("a firmware block's length, a byte a write") << 34 << true;
        // 52 ms on the wire, far longer than any wait for the port's own queue.
        QTest::newRow("600 bytes in one write") << 200 << false;
    }
    void closeRightAfterAWriteLosesNothing()
    {
        QFETCH(int, commands);
        QFETCH(bool, bytewise);
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY(sim.start());
        ModComm comm;
        comm.setDevicePath(1, sim.ptyPath);
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), LineSettings{.baudRate = 115200}), 0);
        QVERIFY(runUntil(
            [&] { return SimTranscript(sim.transcriptPath()).notes().join('\n').contains("port opened"); },
            5s));

        const QByteArray sent = QByteArray("@MX").repeated(commands);
        if (bytewise) {
            for (char byte : sent)
                QCOMPARE(comm.CommWrite(1, QByteArray(1, byte)), 1);
        } else {
            QCOMPARE(comm.CommWrite(1, sent), sent.size());
        }
        QCOMPARE(comm.CommClose(1), 0);

        QVERIFY(runUntil(
            [&] { return SimTranscript(sim.transcriptPath()).notes().join('\n').contains("port closed"); },
            5s));
        const SimTranscript transcript(sim.transcriptPath());
        QCOMPARE(transcript.received(QStringLiteral("pty")).join(), sent);
        const QString notes = transcript.notes().join('\n');
        // The simulator notes bytes that crossed at other settings than the gateway's, and those still on
        // the wire at the close.
        QVERIFY2(!notes.contains("the gateway reads") && !notes.contains("still on the wire"),
                 qPrintable(notes));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }
};

QTEST_GUILESS_MAIN(TestModCommSim)
#include "tst_modcommsim.moc"
