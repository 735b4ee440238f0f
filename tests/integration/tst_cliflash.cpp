// ponteva flash against pontebox-sim, run as a script runs it, over UDP and the pseudo-terminal: the whole
// update with the version asked again, blocks refused or unanswered, a file that does not look sound,
// Ctrl+C during the transfer, and the progress as a terminal and a log file show it.

#include "cliprogram.h"
#include "hexrecords.h"
#include "pseudoterminal.h"
#include "qtwarnings.h"
#include "simtranscript.h"
#include "testfiles.h"

#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// Three blocks of data: at offsets 0, 64 and 4672.
QByteArray threeBlocks()
{
    using namespace HexRecords;
    return lines({data(0x0000, counting(16)), data(0x0040, counting(16, 50)), data(0x1240, counting(16, 99)),
                  endOfFile});
}

// 512 blocks of data.
QByteArray manyBlocks()
{
    QList<QByteArray> records;
    for (int offset = 0; offset < 0x8000; offset += 32)
        records.append(HexRecords::data(offset, HexRecords::counting(32, offset / 32)));
    records.append(HexRecords::endOfFile);
    return HexRecords::lines(records);
}

const QByteArray endFrame = QByteArray::fromHex("030A0780");

// The simulator on UDP and its pseudo-terminal with `simOptions`, writing the image it receives, and the
// program in a folder of its own with the HEX file new.hex.
struct FlashRig
{
    explicit FlashRig(const QStringList &simOptions)
        : sim(SimProcess::Links::UdpAndPty, QStringList{"--firmware-out", image()} + simOptions)
    {}
    bool start(const QByteArray &hex = threeBlocks())
    {
        return sim.start() && TestFiles::write(ponteva.filePath("new.hex"), hex);
    }
    QString image() const { return m_dir.filePath("received.bin"); }

private:
    QTemporaryDir m_dir;

public:
    SimProcess sim;
    CliProgram ponteva;
};

} // namespace

class TestCliFlash : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void flash_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<QByteArray>("marks");
        for (const char *line : {"udp", "pty"}) {
            QTest::addRow("%s", line) << line << QStringList{} << QByteArray(".k.k.k \nEnd...\n");
            // Refused twice, the block goes again at the very next answer and then gets through.
            QTest::addRow("%s, block 1 refused twice", line)
                << line << QStringList{"--refuse-block", "1:2"} << QByteArray(".k.r.r.k.k \nEnd...\n");
        }
    }
    void flash()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, simOptions);
        QFETCH(QByteArray, marks);
        FlashRig rig(simOptions);
        QVERIFY2(rig.start(), rig.sim.errors().constData());
        const CliResult result = rig.ponteva.run(QStringList{"flash", "new.hex"} + simChannel(line, rig.sim));
        // The gateway asked its version after the update: it answers, and the update is done. On the
        // pseudo-terminal a simulator slow to read may take the end frame and the next "@q" as one chunk
        // from before the port's close, and so drop its answer: that is a gateway that did not answer,
        // which fails the update.
        const QByteArray answered = "firmware after the update: KNX 2.1\n";
        const QByteArray silent = "firmware after the update: the gateway did not answer\n"
                                  "ponteva: the gateway did not answer after the update\n";
        if (line == u"pty" && result.err.endsWith(silent)) {
            QCOMPARE(result.status, 1);
            QCOMPARE(result.out, QByteArray());
        } else {
            QVERIFY2(result.status == 0, result.err.constData());
            QCOMPARE(result.out, QByteArray("firmware: KNX 2.1\n"));
            QVERIFY2(result.err.endsWith(answered), result.err.constData());
        }
        QVERIFY2(result.err.contains("read & convert file...new.hex\n"), result.err.constData());
        QVERIFY2(result.err.contains("send firmware update request\nfirmware image: 3 blocks to send"),
                 result.err.constData());
        QVERIFY2(result.err.contains(marks), result.err.constData());
        // Not a terminal: a plain line for each tenth reached.
        QVERIFY2(result.err.contains("firmware update: 33% (1 of 3 blocks sent)\n"), result.err.constData());
        QVERIFY2(result.err.contains("firmware update: 100% (3 of 3 blocks sent)\n"), result.err.constData());
        // The image the gateway wrote is the one the tool made of the file, in its working folder.
        const QByteArray sent = TestFiles::read(rig.ponteva.filePath("temp.bin"));
        QCOMPARE(sent.size(), 63488);
        QCOMPARE(sent.left(16), HexRecords::counting(16));
        QCOMPARE(TestFiles::read(rig.image()), sent);
        QVERIFY2(rig.sim.protocolErrors() == 0, rig.sim.errors().constData());
    }

    // An update that cannot be finished says so and fails; the gateway has no new image.
    void failed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("simOptions");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("error");
        const QByteArray gaveUp =
            "ponteva: the firmware update failed: the gateway refused or did not answer a "
            "block 20 times in a row\n";
        for (const char *line : {"udp", "pty"}) {
            QTest::addRow("%s, block refused for good", line)
                << line << QStringList{"--refuse-block", "1:40"} << 1 << gaveUp;
            QTest::addRow("%s, block never answered", line)
                << line << QStringList{"--silent-block", "1:40"} << 1 << gaveUp;
            QTest::addRow("%s, silent gateway", line)
                << line << QStringList{"--silent"} << 3
                << QByteArray("ponteva: the gateway could not be reached on ");
        }
    }
    void failed()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, simOptions);
        QFETCH(int, status);
        QFETCH(QByteArray, error);
        FlashRig rig(simOptions);
        QVERIFY2(rig.start(), rig.sim.errors().constData());
        const CliResult result = rig.ponteva.run(QStringList{"flash", "new.hex"} + simChannel(line, rig.sim));
        QCOMPARE(result.status, status);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.contains(error), result.err.constData());
        QVERIFY(!QFile::exists(rig.image()));
    }

    // A file that cannot be read sends nothing, and says why as the window's box does.
    void fileThatCannotBeRead()
    {
        FlashRig rig({});
        QVERIFY2(rig.start(), rig.sim.errors().constData());
        const CliResult result =
            rig.ponteva.run(QStringList{"flash", "missing.hex"} + simChannel("udp", rig.sim));
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.contains("\nponteva: Nothing was sent to the gateway.\n"),
                 result.err.constData());
        QVERIFY(!result.err.contains("UDP port initialize"));
        QVERIFY(SimTranscript(rig.sim.transcriptPath()).received("udp").isEmpty());
    }

    // A file that does not look sound goes only with --yes; without it, not a byte reaches the gateway.
    void doubtfulFile()
    {
        FlashRig rig({});
        using namespace HexRecords;
        QVERIFY2(rig.start(lines({data(0x0000, counting(16)), data(0x0010, counting(16), 1), endOfFile})),
                 rig.sim.errors().constData());
        CliProgram &ponteva = rig.ponteva;
        const QStringList udp = simChannel("udp", rig.sim);

        const CliResult refused = ponteva.run(QStringList{"flash", "new.hex"} + udp);
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("firmware file check: "), refused.err.constData());
        QVERIFY2(refused.err.contains("ponteva: The firmware file new.hex does not look sound:\n"),
                 refused.err.constData());
        QVERIFY2(refused.err.endsWith("firmware update not sent\n"
                                      "ponteva: nothing was sent; --yes sends such a file all the same\n"),
                 refused.err.constData());
        QVERIFY(SimTranscript(rig.sim.transcriptPath()).received("udp").isEmpty());

        // Quiet, the question is still told: it is why nothing was sent.
        const CliResult quiet = ponteva.run(QStringList{"flash", "new.hex", "--quiet"} + udp);
        QCOMPARE(quiet.status, 1);
        QVERIFY(quiet.err.startsWith("ponteva: The firmware file new.hex does not look sound:\n"));
        QVERIFY(!quiet.err.contains("firmware file check: "));

        const CliResult confirmed = ponteva.run(QStringList{"flash", "new.hex", "--yes"} + udp);
        QVERIFY2(confirmed.status == 0, confirmed.err.constData());
        QVERIFY(confirmed.err.contains("firmware file sent as confirmed by the operator\n"));
        QCOMPARE(TestFiles::read(rig.image()), TestFiles::read(ponteva.filePath("temp.bin")));
    }

    // Ctrl+C stops the update at once: the end frame never goes, the gateway writes no image, and stderr
    // says so.
    void interrupted_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("udp") << "udp";
        QTest::newRow("pty") << "pty";
    }
    void interrupted()
    {
        QFETCH(QString, line);
        FlashRig rig({"--flash-time", "10"});
        QVERIFY2(rig.start(manyBlocks()), rig.sim.errors().constData());
        CliProgram &ponteva = rig.ponteva;
        ponteva.start(QStringList{"flash", "new.hex"} + simChannel(line, rig.sim));
        QVERIFY(ponteva.waitForOutput("firmware update: 10% "));
        ::kill(pid_t(ponteva.process().processId()), SIGINT);
        const CliResult result = ponteva.finish();
        QCOMPARE(result.status, 1);
        QCOMPARE(result.out, QByteArray());
        QVERIFY2(result.err.contains(" of 512 blocks sent, no end frame\n"), result.err.constData());
        QVERIFY2(result.err.endsWith("ponteva: the firmware update was stopped before its end frame; run it "
                                     "again before the gateway is used\n"),
                 result.err.constData());
        QVERIFY(!result.err.contains("End..."));
        const SimTranscript transcript(rig.sim.transcriptPath());
        QVERIFY(!transcript.received(line).join().contains(endFrame));
        QVERIFY(!QFile::exists(rig.image()));
    }

    // On a terminal the progress is a bar that each block redraws, and that goes when the update ends.
    void progressBarOnATerminal()
    {
        FlashRig rig({});
        QVERIFY2(rig.start(), rig.sim.errors().constData());
        PseudoTerminal terminal;
        QVERIFY(terminal.isOpen());
        const int stderrFd = terminal.terminal();
        rig.ponteva.process().setChildProcessModifier([stderrFd] { ::dup2(stderrFd, STDERR_FILENO); });
        const CliResult result =
            rig.ponteva.run(QStringList{"flash", "new.hex"} + simChannel("udp", rig.sim));
        const QByteArray shown = terminal.take();

        QVERIFY2(result.status == 0, shown.constData());
        QCOMPARE(result.out, QByteArray("firmware: KNX 2.1\n"));
        QVERIFY2(shown.contains("\r\x1b[K[>                             ]   0%  0 of 3 blocks"),
                 shown.constData());
        QVERIFY2(shown.contains("\r\x1b[K[==============================] 100%  3 of 3 blocks"),
                 shown.constData());
        QVERIFY(!shown.contains("firmware update: "));
        // The log's lines pass the bar, which is gone at the end.
        QVERIFY2(shown.contains("\r\x1b[K.k.k.k \r\n"), shown.constData());
        // The bar goes with the transfer; the version asked again is no part of it.
        const qsizetype asked = shown.indexOf("UDP port initialize", shown.indexOf("End...\r\n"));
        QVERIFY2(asked > 0, shown.constData());
        QVERIFY2(!shown.mid(asked).contains("blocks"), shown.mid(asked).constData());
        QVERIFY(shown.endsWith("\r\nfirmware after the update: KNX 2.1\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliFlash)

#include "tst_cliflash.moc"
