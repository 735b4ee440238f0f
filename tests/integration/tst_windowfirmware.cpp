// The window's "new firmware" button against pontebox-sim on its pseudo-terminal, chosen as COM1, with
// the operator's answers scripted: the file chosen in the dialog, the question about a damaged file
// answered yes or no, and the Cancel button of the progress shown while the update runs.

#include "firmwareprogress.h"
#include "hexrecords.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "simprocess.h"
#include "simtool.h"
#include "testfiles.h"
#include "windowrig.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Outcome = FirmwareTransfer::Outcome;

namespace {

// 0xF800 is 63488 bytes, or 992 blocks of 64. The tests wait for the simulator's output file to
// reach exactly this size, so a different value here would let those waits run out.
constexpr int ImageSize = 0xF800;

// The first `blocks` blocks hold a pattern and the rest stays 0xFF, like erased flash. `blocks`
// must not exceed 992, or the loop would write past the end of the array.
QByteArray imageOf(int blocks)
{
    QByteArray image(ImageSize, char(0xFF));
    // 199 shares no factor with 64, so neighbouring blocks differ: block 0 starts with 0, block 1
    // with 64, block 4 with 256 % 199 = 57. A swapped or repeated block therefore shows in a
    // comparison. The highest value is 198, so no patterned byte can pass for a blank 0xFF.
    for (int i = 0; i < blocks * 64; ++i)
        image[i] = char(i % 199);
    return image;
}

} // namespace

// Most tests take the same path: start a simulator, open a window on its pseudo-terminal, write a
// hex file, set the scripted answers in `rig->prompts`, click "firmware". The answers must be in
// place before the click, because the dialogs are asked and answered inside it. After that,
// `runUntil` keeps events flowing while the update proceeds, and the tests read the result from
// the window, the log and the files left on disk.
class TestWindowFirmware : public QObject
{
    Q_OBJECT

private:
    // The window on COM1 as `device`, its firmware files looked for in the test's folder.
    std::unique_ptr<WindowRig> windowOn(const QString &device)
    {
        auto rig = std::make_unique<WindowRig>([&](Settings &settings) {
            settings.setChannel(1);
            settings.setSerialDevice(1, device);
            settings.setFolder(Folder::Firmware, m_dir.path());
        });
        // A child widget reports `isVisible()` only when its window is shown, so the visibility
        // checks on the progress and the buttons depend on this call.
        rig->window->show();
        return rig;
    }
    // `findChild` gives null for an unknown object name and the callers use the result unchecked,
    // so the names passed here must match those in the window exactly.
    static QPushButton *button(MainWindow &window, const char *name)
    {
        return window.findChild<QPushButton *>(QLatin1String(name));
    }
    static QAction *action(MainWindow &window, const char *name)
    {
        return window.findChild<QAction *>(QLatin1String(name));
    }
    // The controls that an update disables, all enabled or all disabled.
    static bool locked(MainWindow &window, bool disabled)
    {
        // The first control in the wrong state ends the check. A mixed state gives false for both
        // values of `disabled`, so `!locked(w, true)` does not mean that everything is enabled;
        // ask `locked(w, false)` for that.
        for (const char *name : {"Openb", "firmware", "query", "SerMonitor"}) {
            if (button(window, name)->isEnabled() == disabled)
                return false;
        }
        for (const char *name : {"DownloadMenu", "UploadMenu", "Speed80Menu", "Comm_1", "Udp_connection"}) {
            if (action(window, name)->isEnabled() == disabled)
                return false;
        }
        return true;
    }
    // The returned pointer is not the caller's to delete: `m_sim` owns the process, and the next
    // call replaces it. Null means that the simulator did not start.
    SimProcess *startSim(QStringList options)
    {
        // Both files outlive a test, since the folder is shared by the whole class. Left in place,
        // an earlier image would satisfy the size waits at once and break the check that a
        // cancelled update writes none.
        QFile::remove(imageOut());
        QFile::remove(QDir::current().filePath("temp.bin"));
        m_sim = std::make_unique<SimProcess>(SimProcess::Links::UdpAndPty,
                                             options << "--firmware-out" << imageOut());
        return m_sim->start() ? m_sim.get() : nullptr;
    }
    QString imageOut() const { return m_dir.filePath("image-out.bin"); }
    // A window in an update of 300 blocks on a slow flash, a few blocks under way; null when it did not get
    // that far.
    std::unique_ptr<WindowRig> windowInALongUpdate()
    {
        // QVERIFY returns without a value, so it can't be used in a function that returns a
        // pointer. Each failed step gives null instead, and the caller verifies the result.
        SimProcess *sim = startSim({"--flash-time", "20"});
        if (!sim)
            return nullptr;
        auto rig = windowOn(sim->ptyPath);
        const QString hex = m_hexDir.filePath("long.hex");
        if (!TestFiles::write(hex, HexRecords::fromImage(imageOf(300))))
            return nullptr;
        rig->prompts.openAnswer = hex;
        QTest::mouseClick(button(*rig->window, "firmware"), Qt::LeftButton);
        // Two blocks sent out of 300 proves that the transfer is under way and leaves the caller
        // plenty of time to act before it could end.
        if (!runUntil([&] { return rig->core().firmwareUpdate().transfer().blocksSent() >= 2; }, 20s))
            return nullptr;
        return rig;
    }

    // This is the working folder, the firmware folder first set in the window, and the place of
    // the simulator's image.
    QTemporaryDir m_dir;
    // The hex files lie apart from `m_dir`, so a test can tell whether choosing a file moved the
    // remembered firmware folder.
    QTemporaryDir m_hexDir;
    // Declared last, so it is destroyed first: the simulator goes before the folder it writes into
    // is removed.
    std::unique_ptr<SimProcess> m_sim;

private slots:
    // "temp.bin" lies in the working folder.
    void initTestCase() { QVERIFY(QDir::setCurrent(m_dir.path())); }
    void init() { failOnQtWarnings(); }

    void soundFileGoesStraightOn()
    {
        SimProcess *sim = startSim({"--flash-time", "10"});
        QVERIFY(sim);
        const auto rig = windowOn(sim->ptyPath);
        auto &window = rig->window;
        const QString hex = m_hexDir.filePath("gateway.hex");
        const QByteArray image = imageOf(40);
        QVERIFY(TestFiles::write(hex, HexRecords::fromImage(image)));
        rig->prompts.openAnswer = hex;
        auto *progress = window->findChild<FirmwareProgress *>(QStringLiteral("FirmwareProgress"));
        auto *bar = window->findChild<QProgressBar *>(QStringLiteral("FirmwareProgressBar"));
        QVERIFY(progress && bar);
        QVERIFY(!progress->isVisible());
        // The spy is attached before the click so that no `finished` signal can be missed, however
        // early it comes.
        QSignalSpy finished(&window->core().firmwareUpdate(), &FirmwareUpdate::finished);

        QTest::mouseClick(button(*window, "firmware"), Qt::LeftButton);
        QCOMPARE(rig->prompts.openQuestions.size(), 1);
        const Prompts::FileQuestion &question = rig->prompts.openQuestions[0];
        QCOMPARE(question.title, QStringLiteral("Open  FLASH   bin file"));
        QCOMPARE(question.folder, m_dir.path());
        QCOMPARE(question.defaultSuffix, QStringLiteral("hex"));
        QCOMPARE(question.filter, QStringLiteral("*.hex"));
        // The dialog opened in `m_dir`, and the setting now names the folder of the chosen file.
        QCOMPARE(rig->settings->folder(Folder::Firmware), m_hexDir.path());
        QVERIFY(rig->prompts.confirmQuestions.isEmpty());

        // While it runs: the progress with its Cancel, and the link's controls disabled.
        QVERIFY(window->core().firmwareUpdate().busy());
        QVERIFY(progress->isVisible());
        // Only the 40 patterned blocks count as work, not the 992 of the full image, so the blank
        // tail is left out of the progress.
        QCOMPARE(bar->maximum(), 40);
        QVERIFY(locked(*window, true));
        QVERIFY(runUntil([&] { return bar->value() >= 5; }, 20s));
        QVERIFY2(bar->text().endsWith(" of 40 blocks"), qPrintable(bar->text()));

        QVERIFY(runUntil([&] { return !finished.isEmpty(); }, 60s));
        QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Completed);
        QVERIFY(!progress->isVisible());
        QVERIFY(locked(*window, false));
        for (const char *name : {"Openb", "firmware", "query", "SerMonitor"})
            QVERIFY2(button(*window, name)->isVisible(), name);
        QVERIFY(!button(*window, "Closeb")->isVisible());
        QCOMPARE(window->core().state().fwState, 0);
        // `image` has the full 63488 bytes, so this also checks that "temp.bin" is filled up with
        // 0xFF behind the 40 blocks.
        QCOMPARE(TestFiles::read(QDir::current().filePath("temp.bin")), image);
        // The simulator is a separate process and writes its file in its own time, so `finished`
        // in the window does not mean that the file is complete. Comparing before it has its full
        // size could read half an image.
        QVERIFY(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s));
        QCOMPARE(TestFiles::read(imageOut()), image);
        // `contains` rather than `endsWith`, because the line about the firmware after the update
        // follows the closing of the channel.
        QVERIFY(window->core().log().toBytes().contains("End...\r\nSERIAL CHANNEL CLOSED\r\n"));
        QVERIFY(
            window->core().log().toBytes().contains("SERIAL CHANNEL CLOSED\r\nfirmware after the update: "));
        QVERIFY(rig->prompts.messages.isEmpty());
        QVERIFY2(sim->protocolErrors() == 0, sim->errors().constData());
    }

    // A record with a wrong checksum: the operator is asked; No sends nothing, Yes sends the image.
    void damagedFileIsPutToTheOperator_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void damagedFileIsPutToTheOperator()
    {
        QFETCH(bool, answer);
        SimProcess *sim = startSim({});
        QVERIFY(sim);
        const auto rig = windowOn(sim->ptyPath);
        auto &window = rig->window;
        const QString hex = m_hexDir.filePath("damaged.hex");
        const QByteArray block(64, '\x11');
        QVERIFY(TestFiles::write(
            hex, HexRecords::lines({HexRecords::data(0, block.left(32)),
                                    HexRecords::data(32, block.mid(32), 1), HexRecords::endOfFile})));
        rig->prompts.openAnswer = hex;
        rig->prompts.confirmAnswer = answer;
        QSignalSpy finished(&window->core().firmwareUpdate(), &FirmwareUpdate::finished);

        QTest::mouseClick(button(*window, "firmware"), Qt::LeftButton);
        QCOMPARE(rig->prompts.confirmQuestions.size(), 1);
        const QString &asked = rig->prompts.confirmQuestions[0];
        QVERIFY2(asked.contains("1 record with a wrong checksum, on line 2"), qPrintable(asked));
        QVERIFY(asked.contains(QDir::toNativeSeparators(hex)));
        // A copy taken right after the click; the checks on it below don't see what is logged
        // later.
        const QByteArray log = window->core().log().toBytes();
        QVERIFY(log.contains("firmware file check: 1 record with a wrong checksum, on line 2\r\n"));

        if (!answer) {
            QVERIFY(log.endsWith("firmware update not sent\r\n"));
            QVERIFY(!log.contains("COM port initialize"));
            QVERIFY(!window->core().firmwareUpdate().busy());
            QVERIFY(locked(*window, false));
            // Absence can only be checked after a wait: a byte sent by mistake needs time to reach
            // the simulator and its transcript.
            runFor(200ms);
            QVERIFY(SimTranscript(sim->transcriptPath()).received(QStringLiteral("pty")).isEmpty());
            return;
        }
        QVERIFY(runUntil([&] { return !finished.isEmpty(); }, 30s));
        QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Completed);
        QVERIFY(runUntil([&] { return QFile(imageOut()).size() == ImageSize; }, 10s));
        // This test builds no full image of its own, so the simulator's result is held against
        // "temp.bin". The next check ties both to the file, with the bytes of the damaged record
        // taken as they stand.
        QCOMPARE(TestFiles::read(imageOut()), TestFiles::read(QDir::current().filePath("temp.bin")));
        QCOMPARE(TestFiles::read(imageOut()).left(64), block);
        QVERIFY(locked(*window, false));
    }

    // The Cancel button stops the update: no end frame, the channel closed, the window idle again.
    void cancelButton()
    {
        const auto rig = windowInALongUpdate();
        QVERIFY(rig);
        auto &window = rig->window;
        QSignalSpy finished(&window->core().firmwareUpdate(), &FirmwareUpdate::finished);

        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("FirmwareCancel")), Qt::LeftButton);
        // There is no wait between the click and this check, so cancelling must finish the update
        // within the click itself.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Cancelled);
        QVERIFY(!window->findChild<FirmwareProgress *>(QStringLiteral("FirmwareProgress"))->isVisible());
        QVERIFY(locked(*window, false));
        QVERIFY(!window->core().receiveLoop().isActive());
        const QByteArray log = window->core().log().toBytes();
        QVERIFY2(log.contains("firmware update cancelled: "), log.right(300).constData());
        QVERIFY(log.endsWith("of 300 blocks sent, no end frame\r\nSERIAL CHANNEL CLOSED\r\n"));
        // Time for a late image to appear. `startSim` removed any older one, so a file found here
        // could only come from this run.
        runFor(300ms);
        QVERIFY(!QFile::exists(imageOut()));
        QVERIFY(rig->prompts.messages.isEmpty());
    }

    // Exit during an update asks first; stopping it is what Cancel does, and only then does the window
    // close.
    void exitDuringAnUpdateAsks_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("go on") << false;
        QTest::newRow("stop") << true;
    }
    void exitDuringAnUpdateAsks()
    {
        QFETCH(bool, stop);
        const auto rig = windowInALongUpdate();
        QVERIFY(rig);
        auto &window = rig->window;
        rig->prompts.confirmAnswer = stop;
        QSignalSpy finished(&window->core().firmwareUpdate(), &FirmwareUpdate::finished);
        // The label may trail the start of the update, so its text is waited for rather than read
        // once.
        QVERIFY(runUntil(
            [&] {
                return window->findChild<QLabel *>(QStringLiteral("StatusLinkState"))->text() ==
                       QStringLiteral("firmware update");
            },
            2s));

        // `close()` returns true only if the window accepted the close event, so its result must
        // equal the operator's answer: true for "stop", false for "go on".
        QCOMPARE(window->close(), stop);
        QCOMPARE(rig->prompts.confirmQuestions.size(), 1);
        QVERIFY2(rig->prompts.confirmQuestions[0].startsWith(QStringLiteral("A firmware update is running")),
                 qPrintable(rig->prompts.confirmQuestions[0]));
        QCOMPARE(window->isVisible(), !stop);
        QCOMPARE(finished.size(), stop ? 1 : 0);
        if (stop) {
            QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Cancelled);
            QVERIFY(window->core().log().toBytes().endsWith("no end frame\r\nSERIAL CHANNEL CLOSED\r\n"));
        } else {
            QVERIFY(window->core().firmwareUpdate().busy());
            // In the "go on" row the update is still running, so it is ended here before the
            // window is destroyed.
            window->core().firmwareUpdate().cancel();
        }
    }

    // A cancelled dialog: nothing happens, "FirmDir" keeps its value.
    void dialogCancelled()
    {
        // `openAnswer` is left unset, which the rig treats as a cancelled dialog. No simulator is
        // needed, as the port is never to be opened; the unchanged log size below confirms that
        // nothing was logged.
        const auto rig = windowOn(QStringLiteral("/dev/null-no-such-port"));
        auto &window = rig->window;
        const qsizetype logSize = window->core().log().toBytes().size();
        QTest::mouseClick(button(*window, "firmware"), Qt::LeftButton);
        QCOMPARE(rig->prompts.openQuestions.size(), 1);
        QCOMPARE(rig->settings->folder(Folder::Firmware), m_dir.path());
        QCOMPARE(window->core().log().toBytes().size(), logSize);
        QVERIFY(locked(*window, false));
    }

    // The retry limit ends the update with a message to the operator, once the tick is over.
    void retryLimitIsShown()
    {
        // The simulator refuses the block at offset 0 often enough for the update to run out of
        // retries.
        SimProcess *sim = startSim({"--refuse-block", "0:100"});
        QVERIFY(sim);
        const auto rig = windowOn(sim->ptyPath);
        auto &window = rig->window;
        const QString hex = m_hexDir.filePath("refused.hex");
        QVERIFY(TestFiles::write(hex, HexRecords::fromImage(imageOf(2))));
        rig->prompts.openAnswer = hex;
        QTest::mouseClick(button(*window, "firmware"), Qt::LeftButton);
        // The wait is on the message and not on `finished`, because the message comes only after
        // the tick that ended the update.
        QVERIFY(runUntil([&] { return !rig->prompts.messages.isEmpty(); }, 30s));
        QVERIFY2(rig->prompts.messages[0].startsWith("The firmware update failed"),
                 qPrintable(rig->prompts.messages[0]));
        QVERIFY(window->core().log().toBytes().contains(
            "firmware update failed: the block at offset 0 was refused"));
        QVERIFY(locked(*window, false));
        QVERIFY(!window->core().firmwareUpdate().busy());
    }
};

// QTEST_MAIN provides an application object fit for widgets, which this test needs for its real
// window.
QTEST_MAIN(TestWindowFirmware)
#include "tst_windowfirmware.moc"
