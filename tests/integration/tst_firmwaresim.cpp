// Firmware updates end to end against pontebox-sim, over UDP and over its pseudo-terminal: the HEX file
// converted to the image file, the question about a doubtful file, the connect, the transfer driven by the
// receive loop's tick, and the image the simulator writes at the end frame, which must equal the image
// file byte for byte. With refusals, silences, a blank image, a slow flash, a cancel and the retry limit.

#include "firmwareupdate.h"
#include "hexrecords.h"
#include "qtwarnings.h"
#include "simtool.h"
#include "simtranscript.h"
#include "testfiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using Outcome = FirmwareTransfer::Outcome;
using Result = FirmwareUpdate::Result;

Q_DECLARE_METATYPE(Outcome)

namespace {

constexpr int ImageSize = 0xF800;

// An erased image with data in the given blocks, none of its bytes 0xFF.
QByteArray imageWith(const QList<int> &blocks)
{
    QByteArray image(ImageSize, char(0xFF));
    for (int n : blocks) {
        for (int i = 0; i < 64; ++i)
            image[n * 64 + i] = char((n * 3 + i) % 251);
    }
    return image;
}

const QList<int> someBlocks{0, 1, 2, 3, 5, 500, 991};

// The tool's side, the update on the image file in `dir`.
struct FlashTool : Tool
{
    FlashTool(Line channel, const SimProcess &sim, const QTemporaryDir &dir)
        : Tool(channel, sim, 0, dir.filePath("temp.bin"))
    {}
};

} // namespace

class TestFirmwareSim : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString imageOut() const { return m_dir.filePath("image-out.bin"); }
    QString hexFile() const { return m_dir.filePath("firmware.hex"); }

    // The simulator, writing what it receives to imageOut().
    SimProcess *startSim(QStringList options)
    {
        QFile::remove(imageOut());
        QFile::remove(m_dir.filePath("temp.bin"));
        m_sim = std::make_unique<SimProcess>(SimProcess::Links::UdpAndPty,
                                             options << "--firmware-out" << imageOut());
        return m_sim->start() ? m_sim.get() : nullptr;
    }
    std::unique_ptr<SimProcess> m_sim;

    // Waits for the update to end; its outcome, or nothing when it did not end in time.
    static std::optional<Outcome> waitForEnd(QSignalSpy &finished, std::chrono::milliseconds timeout = 60s)
    {
        if (!runUntil([&] { return !finished.isEmpty(); }, timeout))
            return std::nullopt;
        return finished.constFirst().at(0).value<Outcome>();
    }

private slots:
    void init() { failOnQtWarnings(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Updates that end with the end frame: the simulator's image equals the image file.
    void completes_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("blocks");
        // 1: some "r" marks, 0: none, -1: either (time-outs depend on how fast the ticks come).
        QTest::addColumn<int>("refusalMarks");
        for (Line channel : {Line::Serial, Line::Udp}) {
            const auto row = [channel](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", channel == Line::Serial ? "serial" : "udp", name) << channel;
            };
            row("plain") << QStringList{} << someBlocks << 0;
            row("refusals") << QStringList{"--refuse-block", "0:1", "--refuse-block", "3:3"} << someBlocks
                            << 1;
            row("silent blocks") << QStringList{"--silent-block", "1:2", "--silent-block", "991:1"}
                                 << someBlocks << 1;
            row("silent start") << QStringList{"--silent-update-start"} << someBlocks << 0;
            // Slower than the 21 silent ticks: time-outs, then the late answers.
            row("flash time 60 ms") << QStringList{"--flash-time", "60"} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7}
                                    << -1;
        }
    }
    void completes()
    {
        QFETCH(Line, channel);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, blocks);
        QFETCH(int, refusalMarks);
        SimProcess *sim = startSim(options);
        QVERIFY(sim);
        FlashTool tool(channel, *sim, m_dir);
        const QByteArray image = imageWith(blocks);
        QVERIFY(TestFiles::write(hexFile(), HexRecords::fromImage(image)));
        QSignalSpy finished(&tool.update, &FirmwareUpdate::finished);
        QSignalSpy progress(&tool.update, &FirmwareUpdate::progress);

        bool asked = false;
        QCOMPARE(tool.update.run(hexFile(), [&](const QString &) { return asked = true; }), Result::Started);
        QVERIFY2(!asked, "a sound file goes straight on");
        QVERIFY(tool.update.busy());
        QCOMPARE(tool.state.fwState, 20);
        QCOMPARE(tool.update.transfer().blocksToSend(), blocks.size());

        QCOMPARE(waitForEnd(finished), Outcome::Completed);
        QCOMPARE(TestFiles::read(tool.update.imageFile()), image);
        // The simulator objects to what it cannot take as the end of an update.
        QVERIFY2(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s),
                 sim->errors().constData());
        QCOMPARE(TestFiles::read(imageOut()), TestFiles::read(tool.update.imageFile()));

        const QByteArray log = tool.log.toBytes();
        QVERIFY2(log.contains("send firmware update request\r\nfirmware image: " +
                              QByteArray::number(blocks.size()) + " blocks to send, expected time "),
                 log.constData());
        QVERIFY(log.contains(
            "Open socket...\r\nWait for ack...\r\nAck received...\r\nread & send bin file...\r\n \r\n"));
        // The end frame, then the gateway asked again who it is: the update's proof. (Whether the
        // simulator is back in time to answer is its own matter; the answer's wording is tested beside the
        // update's own test.)
        const qsizetype endAt = log.lastIndexOf(" \r\nEnd...\r\n" + tool.closing() + tool.opening());
        QVERIFY2(endAt > 0, log.right(400).constData());
        QVERIFY2(
            log.endsWith(tool.closing() + "firmware after the update: KNX 2.1\r\n") ||
                log.endsWith(tool.closing() + "firmware after the update: the gateway did not answer\r\n"),
            log.right(400).constData());
        // One line of marks: a dot for every block sent, "r" for a refusal or a time-out, "k" for every
        // block accepted but the image's last.
        const qsizetype marksAt = log.indexOf("read & send bin file...\r\n \r\n") + 28;
        const QByteArray marks = log.mid(marksAt, log.indexOf("\r\n", marksAt) - marksAt);
        QVERIFY2(QByteArray(marks).replace('.', "").replace('k', "").replace('r', "").trimmed().isEmpty(),
                 marks.constData());
        QCOMPARE(marks.count('k'), blocks.size() - (blocks.contains(991) ? 1 : 0));
        QVERIFY(marks.count('.') >= blocks.size());
        if (refusalMarks >= 0)
            QCOMPARE(marks.contains('r'), refusalMarks == 1);
        QCOMPARE(progress.constLast().at(0).toInt(), blocks.size());
        QCOMPARE(tool.state.fwState, 0);
        QVERIFY(!tool.loop.isActive());
        QVERIFY(!tool.update.busy());
        QVERIFY(tool.frontend.messages.isEmpty());
        QVERIFY2(sim->protocolErrors() == 0, sim->errors().constData());
    }

    // A file that is not Intel HEX gives a blank image: sent only on confirmation, and then only the end
    // frame goes out, so the simulator writes an erased image.
    void blankImage_data()
    {
        QTest::addColumn<Line>("channel");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("serial, confirmed") << Line::Serial << true;
        QTest::newRow("udp, confirmed") << Line::Udp << true;
        QTest::newRow("serial, not confirmed") << Line::Serial << false;
        QTest::newRow("udp, not confirmed") << Line::Udp << false;
    }
    void blankImage()
    {
        QFETCH(Line, channel);
        QFETCH(bool, confirmed);
        SimProcess *sim = startSim({});
        QVERIFY(sim);
        FlashTool tool(channel, *sim, m_dir);
        QVERIFY(TestFiles::write(hexFile(), "This is a text file,\r\nnot a firmware.\r\n"));
        QSignalSpy finished(&tool.update, &FirmwareUpdate::finished);

        QStringList questions;
        const Result result = tool.update.run(hexFile(), [&](const QString &question) {
            questions.append(question);
            return confirmed;
        });
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].contains("no data for the gateway's memory"), qPrintable(questions[0]));
        QCOMPARE(TestFiles::read(tool.update.imageFile()), QByteArray(ImageSize, char(0xFF)));
        const QByteArray log = tool.log.toBytes();
        QVERIFY(
            log.contains("firmware file check: no data for the gateway's memory: the image is blank\r\n"));

        if (!confirmed) {
            QCOMPARE(result, Result::NotConfirmed);
            QVERIFY(log.endsWith("firmware update not sent\r\n"));
            QVERIFY(!log.contains("initialize"));
            QVERIFY(finished.isEmpty());
            QVERIFY(!tool.update.busy());
            runFor(200ms);
            QVERIFY(tool.receivedBySim(*sim).isEmpty());
            return;
        }
        QCOMPARE(result, Result::Started);
        QCOMPARE(tool.update.transfer().blocksToSend(), 0);
        QCOMPARE(waitForEnd(finished), Outcome::Completed);
        QVERIFY(tool.log.toBytes().contains(
            "Ack received...\r\nread & send bin file...\r\n \r\n \r\nEnd...\r\n" + tool.closing()));
        QVERIFY(tool.log.toBytes().contains("\r\nfirmware after the update: "));
        QVERIFY(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s));
        QCOMPARE(TestFiles::read(imageOut()), TestFiles::read(tool.update.imageFile()));
        QVERIFY(tool.receivedBySim(*sim).endsWith(QByteArray::fromHex("030A0780") + "@q"));
        QVERIFY2(sim->protocolErrors() == 0, sim->errors().constData());
    }

    // Nothing reaches the gateway from a file that cannot be read or an image that cannot be written, and
    // the operator is told.
    void fileFailures_data()
    {
        QTest::addColumn<bool>("missingHex");
        QTest::newRow("HEX file missing") << true;
        QTest::newRow("image file not writable") << false;
    }
    void fileFailures()
    {
        QFETCH(bool, missingHex);
        SimProcess *sim = startSim({});
        QVERIFY(sim);
        QTemporaryDir dir;
        // An image file in a folder that does not exist cannot be written.
        const QString imageFile = missingHex ? dir.filePath("temp.bin") : dir.filePath("gone/temp.bin");
        Tool tool(Line::Udp, *sim, 0, imageFile);
        FirmwareUpdate &update = tool.update;
        const QString hex = missingHex ? dir.filePath("missing.hex") : dir.filePath("firmware.hex");
        if (!missingHex)
            QVERIFY(TestFiles::write(hex, HexRecords::fromImage(imageWith({0}))));

        QCOMPARE(update.run(hex, [](const QString &) { return true; }), Result::FileFailed);
        QCOMPARE(tool.frontend.messages.size(), 1);
        QVERIFY2(tool.frontend.messages[0].contains(missingHex ? "Cannot open the firmware file"
                                                               : "Cannot write the firmware image"),
                 qPrintable(tool.frontend.messages[0]));
        QVERIFY(tool.frontend.messages[0].contains("Nothing was sent to the gateway."));
        QVERIFY(!tool.log.toBytes().contains("initialize"));
        QVERIFY(!QFile::exists(imageFile));
        QVERIFY(!update.busy());
        runFor(200ms);
        QVERIFY(tool.receivedBySim(*sim).isEmpty());
    }

    // A gateway that does not answer the probe: nothing is sent after it, and the channel is closed.
    void connectFails()
    {
        SimProcess *sim = startSim({"--silent"});
        QVERIFY(sim);
        FlashTool tool(Line::Udp, *sim, m_dir);
        QVERIFY(TestFiles::write(hexFile(), HexRecords::fromImage(imageWith({0}))));
        QCOMPARE(tool.update.run(hexFile(), {}), Result::ConnectFailed);
        QVERIFY(tool.log.toBytes().endsWith(tool.closing()));
        QVERIFY(!tool.log.toBytes().contains("send firmware update request"));
        QCOMPARE(tool.state.fwState, 0);
        QVERIFY(!tool.loop.isActive());
        QCOMPARE(tool.receivedBySim(*sim), QByteArray("@q"));
    }

    // Cancelled in the middle: no end frame (so no image written by the gateway), the log says so, the
    // channel is closed, and a new update can start.
    void cancel_data() { addLineRows(); }
    void cancel()
    {
        QFETCH(Line, channel);
        SimProcess *sim = startSim({"--flash-time", "20"});
        QVERIFY(sim);
        FlashTool tool(channel, *sim, m_dir);
        QList<int> blocks;
        for (int n = 0; n < 100; ++n)
            blocks.append(n);
        QVERIFY(TestFiles::write(hexFile(), HexRecords::fromImage(imageWith(blocks))));
        QSignalSpy finished(&tool.update, &FirmwareUpdate::finished);
        QCOMPARE(tool.update.run(hexFile(), {}), Result::Started);
        QVERIFY(runUntil([&] { return tool.update.transfer().blocksSent() >= 3; }, 20s));

        tool.update.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Cancelled);
        const QByteArray log = tool.log.toBytes();
        QVERIFY2(log.contains(" \r\nfirmware update cancelled: "), log.right(300).constData());
        QVERIFY(log.endsWith("blocks sent, no end frame\r\n" + tool.closing()));
        QCOMPARE(tool.state.fwState, 0);
        QVERIFY(!tool.loop.isActive());
        QVERIFY(!tool.update.busy());
        runFor(300ms);
        QVERIFY(!QFile::exists(imageOut()));
        QVERIFY(!tool.receivedBySim(*sim).endsWith(QByteArray::fromHex("030A0780")));

        // The next update starts afresh and completes.
        QFile::remove(m_dir.filePath("temp.bin"));
        QVERIFY(TestFiles::write(hexFile(), HexRecords::fromImage(imageWith({7}))));
        QCOMPARE(tool.update.run(hexFile(), {}), Result::Started);
        QVERIFY(runUntil([&] { return finished.size() == 2; }, 30s));
        QCOMPARE(finished[1].at(0).value<Outcome>(), Outcome::Completed);
        QVERIFY(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s));
        QCOMPARE(TestFiles::read(imageOut()), imageWith({7}));
    }

    // A block refused every time: the update gives up after 20 refusals in a row, without the end frame.
    void retryLimit_data() { addLineRows(); }
    void retryLimit()
    {
        QFETCH(Line, channel);
        SimProcess *sim = startSim({"--refuse-block", "2:1000"});
        QVERIFY(sim);
        FlashTool tool(channel, *sim, m_dir);
        QVERIFY(TestFiles::write(hexFile(), HexRecords::fromImage(imageWith({0, 1, 2, 3}))));
        QSignalSpy finished(&tool.update, &FirmwareUpdate::finished);
        QCOMPARE(tool.update.run(hexFile(), {}), Result::Started);
        QCOMPARE(waitForEnd(finished), Outcome::GaveUp);

        const QByteArray log = tool.log.toBytes();
        QVERIFY2(
            log.contains(".k.k" + QByteArray(".r").repeated(20) +
                         " \r\nfirmware update failed: the block at offset 128 was refused or unanswered "
                         "20 times in a row; 2 of 4 blocks sent, no end frame\r\n" +
                         tool.closing()),
            log.right(400).constData());
        QCOMPARE(tool.state.fwState, 0);
        QVERIFY(!tool.loop.isActive());
        runFor(300ms);
        QVERIFY(!QFile::exists(imageOut()));
        // The block went 20 times, the blocks after it never.
        const QByteArray received = tool.receivedBySim(*sim);
        QCOMPARE(received.count(QByteArray::fromHex("060A070180") + '\0' + '@'), 20);
        QVERIFY(!received.contains(QByteArray::fromHex("060A0701C0") + '\0' + '@'));
    }

    // A second update while one runs is refused, and so are the session, the query and the monitor.
    void onlyOneThingAtATime()
    {
        SimProcess *sim = startSim({"--flash-time", "20"});
        QVERIFY(sim);
        FlashTool tool(Line::Udp, *sim, m_dir);
        QVERIFY(
            TestFiles::write(hexFile(), HexRecords::fromImage(imageWith({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}))));
        QSignalSpy finished(&tool.update, &FirmwareUpdate::finished);
        QCOMPARE(tool.update.run(hexFile(), {}), Result::Started);
        QVERIFY(runUntil([&] { return tool.update.transfer().blocksSent() >= 1; }, 10s));

        tool.newLog();
        QCOMPARE(tool.update.run(hexFile(), {}), Result::Refused);
        tool.session.openClicked();
        QCOMPARE(tool.session.queryClicked(), qint16(1));
        tool.monitor.serMonitorClicked();
        QCOMPARE(tool.state.linkMode, LinkMode::Idle);
        QCOMPARE(tool.newLog(), QByteArray("firmware update refused: an update is already running\r\n"));

        QCOMPARE(waitForEnd(finished), Outcome::Completed);
        QVERIFY(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s));
        QCOMPARE(TestFiles::read(imageOut()), TestFiles::read(tool.update.imageFile()));
        QVERIFY2(sim->protocolErrors() == 0, sim->errors().constData());
    }
};

QTEST_GUILESS_MAIN(TestFirmwareSim)
#include "tst_firmwaresim.moc"
