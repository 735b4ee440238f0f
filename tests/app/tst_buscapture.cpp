// File > "Record bus..." and "Replay bus..." in the window: the entries show what runs, the dialogs open in
// the folder of the last capture, a replay fills the table with no gateway while the command cells stay
// inert and nothing else may take the link, and what fails is told to the operator.

#include "captureformat.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "testfiles.h"
#include "windowrig.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The window on screen.
struct Fixture : WindowRig
{
    Fixture() { window->show(); }
};

// A light switched on, and off again ten seconds later.
const QByteArray lightOnThenOff =
    CaptureFormat::header() +
    "2026-12-16T01:47:00.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 81 2B\n"
    "2026-12-16T01:47:10.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 80 2A\n";

} // namespace

class TestBusCapture : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void recordingIsSwitchedOnAndOff()
    {
        Fixture f;
        QAction *record = f.action("RecordBusMenu");
        QVERIFY(record);
        QCOMPARE(record->text(), QStringLiteral("Record &bus..."));
        const QByteArray logBefore = f.window->core().log().toBytes();

        record->trigger(); // the operator cancels the dialog
        QCOMPARE(f.prompts.saveQuestions.size(), 1);
        QCOMPARE(f.prompts.saveQuestions[0].title, QStringLiteral("Record bus"));
        // A name of its own for each recording, in a folder that is there.
        QVERIFY2(QRegularExpression(QStringLiteral("^bus-capture-20\\d{6}-\\d{4}\\.txt$"))
                     .match(f.prompts.saveQuestions[0].fileName)
                     .hasMatch(),
                 qPrintable(f.prompts.saveQuestions[0].fileName));
        QVERIFY(QFileInfo(f.prompts.saveQuestions[0].folder).isDir());
        QVERIFY(!record->isChecked());
        QVERIFY(!f.window->core().recording());
        QCOMPARE(f.window->core().log().toBytes(), logBefore);

        const QString path = f.dir.filePath(QStringLiteral("site.txt"));
        f.prompts.saveAnswer = path;
        record->trigger();
        QVERIFY(record->isChecked());
        QVERIFY(f.window->core().recording());
        QTRY_COMPARE(f.label("StatusRecording"), QStringLiteral("recording the bus"));
        QCOMPARE(f.stored()->folder(Folder::Capture), f.dir.path());
        QVERIFY(f.window->core().log().toBytes().endsWith("START recording the bus to " + path.toLatin1() +
                                                          "\r\n"));

        // Frames the receive loop handles go to the file.
        f.window->core().state().commPort = 1;
        HandledFrame frame;
        frame.payload = QByteArray::fromHex("BC11010B13E100812B");
        frame.busMode = BusMode::Knx;
        frame.announced = frame.payload.size();
        emit f.window->core().receiveLoop().frameHandled(frame);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 4); // header, comment, the frame, and the empty rest
        QVERIFY2(lines[2].endsWith("\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 81 2B"),
                 lines[2].constData());

        record->trigger(); // chosen again: stops
        QVERIFY(!record->isChecked());
        QVERIFY(!f.window->core().recording());
        QTRY_COMPARE(f.label("StatusRecording"), QString());
        QCOMPARE(f.prompts.saveQuestions.size(), 2);
        QVERIFY(f.window->core().log().toBytes().endsWith("END recording the bus: 1 frames\r\n"));
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void aFileThatCannotBeWrittenIsTold()
    {
        Fixture f;
        f.prompts.saveAnswer = f.dir.filePath(QStringLiteral("gone/site.txt"));
        f.action("RecordBusMenu")->trigger();
        QVERIFY(!f.action("RecordBusMenu")->isChecked());
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages[0].startsWith(QStringLiteral("The bus cannot be recorded to ")),
                 qPrintable(f.prompts.messages[0]));
    }

    void replayFillsTheTableWhileCommandCellsStayInert()
    {
        Fixture f;
        QAction *replay = f.action("ReplayBusMenu");
        QVERIFY(replay);
        QCOMPARE(replay->text(), QStringLiteral("Re&play bus..."));
        const QString path = f.writeFile(QStringLiteral("site.txt"), lightOnThenOff);

        f.prompts.openAnswer = path;
        replay->trigger(); // the operator cancels the pace question
        QCOMPARE(f.prompts.openQuestions.size(), 1);
        QCOMPARE(f.prompts.openQuestions[0].title, QStringLiteral("Replay bus"));
        QCOMPARE(f.prompts.paceQuestions, QList<QString>{path});
        QVERIFY(!replay->isChecked());
        QVERIFY(!f.window->core().activity().is(Activity::Replay));

        f.prompts.paceAnswer = ReplayPace::Recorded;
        replay->trigger();
        QVERIFY(replay->isChecked());
        QVERIFY(f.window->core().activity().is(Activity::Replay));
        QCOMPARE(f.stored()->folder(Folder::Capture), f.dir.path());
        for (const char *name : {"Openb", "query", "SerMonitor", "firmware"})
            QVERIFY2(!f.button(name)->isEnabled(), name);
        QTRY_COMPARE(f.label("StatusLinkState"), QStringLiteral("replaying a bus capture"));

        // The first frame comes at once; the second waits ten seconds.
        const DeviceTable &table = f.window->core().table();
        QTRY_COMPARE(table.rows(), 2);
        QCOMPARE(table.text(1, DeviceTable::Status), QStringLiteral("ON  "));
        QCOMPARE(table.text(1, DeviceTable::Cmd2), QStringLiteral("OFF "));
        QVERIFY(f.window->core().log().toBytes().endsWith("BC 11 01 0B 13 E1 00 81 2B \r\n"));

        // A click on the "OFF " cell sends nothing and logs nothing; "Open channel" does nothing either.
        const QByteArray logBefore = f.window->core().log().toBytes();
        auto *grid = f.window->findChild<QTableView *>(QStringLiteral("Griglia1"));
        const QModelIndex cell = grid->model()->index(0, DeviceTable::Cmd2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        QTest::mouseClick(f.button("Openb"), Qt::LeftButton);
        QCOMPARE(f.window->core().log().toBytes(), logBefore);
        QCOMPARE(f.window->core().state().linkMode, LinkMode::Idle);
        QCOMPARE(table.text(1, DeviceTable::Status), QStringLiteral("ON  "));

        replay->trigger(); // chosen again: cancels
        QVERIFY(!replay->isChecked());
        QVERIFY(!f.window->core().activity().is(Activity::Replay));
        QTRY_COMPARE(f.label("StatusLinkState"), QStringLiteral("idle"));
        QVERIFY(f.window->core().log().toBytes().endsWith(
            "END replay (cancelled): 1 frames, 0 malformed lines skipped\r\n"));
        for (const char *name : {"Openb", "query", "SerMonitor", "firmware"})
            QVERIFY2(f.button(name)->isEnabled(), name);

        // At once, the whole file, and the entry clears itself at the end.
        f.prompts.paceAnswer = ReplayPace::AtOnce;
        replay->trigger();
        QTRY_VERIFY(!f.window->core().activity().is(Activity::Replay));
        QVERIFY(!replay->isChecked());
        QCOMPARE(table.text(1, DeviceTable::Status), QStringLiteral("OFF "));
        QVERIFY(
            f.window->core().log().toBytes().endsWith("END replay: 2 frames, 0 malformed lines skipped\r\n"));
        QVERIFY(f.prompts.messages.isEmpty());
        // Every frame replayed lit its row and counted in the health, as a live one does; the health
        // counts from the start of the replay.
        QCOMPARE(f.window->core().rowActivity().count(1), 3);
        QCOMPARE(f.window->core().busHealth().telegrams(), 2);
    }

    // A replay while the bus is recorded: its frames light rows, but the recording keeps only the bus.
    void aReplayIsNotRecorded()
    {
        Fixture f;
        const QString recorded = f.dir.filePath(QStringLiteral("recorded.txt"));
        f.prompts.saveAnswer = recorded;
        f.action("RecordBusMenu")->trigger();
        QVERIFY(f.window->core().recording());

        f.prompts.openAnswer = f.writeFile(QStringLiteral("site.txt"), lightOnThenOff);
        f.prompts.paceAnswer = ReplayPace::AtOnce;
        f.action("ReplayBusMenu")->trigger();
        QTRY_VERIFY(!f.window->core().activity().is(Activity::Replay));
        QCOMPARE(f.window->core().rowActivity().count(1), 2);
        QVERIFY(f.window->core().rowActivity().glow(1) > 0);

        f.action("RecordBusMenu")->trigger();
        QVERIFY(f.window->core().log().toBytes().endsWith("END recording the bus: 0 frames\r\n"));
        QCOMPARE(TestFiles::read(recorded), CaptureFormat::header());
    }

    void replayIsRefusedWhenItCannotRun()
    {
        Fixture f;
        QAction *replay = f.action("ReplayBusMenu");
        f.prompts.paceAnswer = ReplayPace::AtOnce;

        // A session or an update holds the link: the entry cannot be chosen, and the core refuses anyway.
        for (Activity busy : {Activity::Session, Activity::FirmwareUpdate}) {
            f.window->core().activity().become(busy);
            QVERIFY(!replay->isEnabled());
            replay->trigger();
            QCOMPARE(f.window->core().startReplay(f.writeFile(QStringLiteral("site.txt"), lightOnThenOff),
                                                  ReplayPace::AtOnce),
                     QString(Core::ReplayRefused));
            QCOMPARE(f.prompts.openQuestions.size(), 0);
            QCOMPARE(f.window->core().activity().current(), busy);
            f.window->core().activity().end();
        }
        QVERIFY(replay->isEnabled());

        // A file that is no capture.
        f.prompts.openAnswer = f.writeFile(QStringLiteral("data.txt"), "\"Line\",\"Adrs\"\r\n");
        const QByteArray logBefore = f.window->core().log().toBytes();
        replay->trigger();
        QCOMPARE(f.prompts.messages.size(), 1);
        // Said before the pace is asked, which would be a question about nothing.
        QCOMPARE(f.prompts.paceQuestions, QList<QString>{});
        QVERIFY2(
            f.prompts.messages[0].contains(QStringLiteral("cannot be replayed: it is not a bus capture")),
            qPrintable(f.prompts.messages[0]));
        QVERIFY(!replay->isChecked());
        QVERIFY(!f.window->core().activity().is(Activity::Replay));
        QCOMPARE(f.window->core().log().toBytes(), logBefore);
    }
};

QTEST_MAIN(TestBusCapture)
#include "tst_buscapture.moc"
