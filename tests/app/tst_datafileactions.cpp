/*
 * Drives the save and load of the device table against real files in a temporary folder, with a
 * recorder answering in place of the dialogs. A test builds its own Fixture, sets the answers,
 * calls save or load, then checks the questions asked, the bytes on disk, the remembered folder,
 * the table and the log. Answers must be set before the call, because the question is asked and
 * answered inside it; one left unset acts as a cancelled dialog. The later tests follow the
 * unsaved state: which edits raise it, and how a save or a load clears it.
 */
#include "datafile.h"
#include "datafileactions.h"
#include "devicetable.h"
#include "eventlog.h"
#include "qtwarnings.h"
#include "recordingprompts.h"
#include "settings.h"
#include "tablefixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The menu entries' logic on a settings file of its own, a recorder for the dialogs and a laid-out table
// with one device.
struct Fixture
{
    // Leaves a table of two rows, the header and one device in row 1, which counts as saved. The
    // tests rely on these numbers when they check that a cancelled or failed load changed nothing.
    Fixture()
    {
        layOut(table);
        // Called for its side effect: a device not yet in the table gets a row of its own, here
        // row 1, which the next line names.
        table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
        table.setText(1, DeviceTable::DeviceName, QStringLiteral("kitchen"));
        // Opening a file for writing does not create its folder, so this one has to exist before a
        // test saves or writes into it.
        QDir(dir.path()).mkpath(QStringLiteral("tables"));
        // As if just loaded from a file.
        actions.markSaved();
    }

    QString tables() const { return dir.filePath(QStringLiteral("tables")); }
    // The file the operator picks in whichever dialog comes next.
    void answer(const QString &path)
    {
        // Both dialogs get the same path, so a save followed by a load goes to one file. A test
        // that needs them to differ sets the two fields itself.
        prompts.openAnswer = path;
        prompts.saveAnswer = path;
    }
    QString file(const QString &name) const { return tables() + u'/' + name; }

    // The order of the members matters: the settings file lies in the folder, and the actions are
    // built from the four members before them. Destruction runs the other way, so the folder is
    // removed last, after the settings have been closed.
    QTemporaryDir dir;
    RecordingPrompts prompts;
    std::unique_ptr<Settings> settings =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
    DeviceTable table;
    EventLog log;
    DataFileActions actions{*settings, prompts, table, log};
};

// A file that cannot be opened gives a marker text, not an empty array, so a missing file cannot
// pass for an empty one in a comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// True only if the file opened and took every byte. It is opened without text mode, so the CR LF
// pairs in the tests arrive as written, and it is closed on return, before a load reads it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDataFileActions : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    // Each entry asks its own dialog, in the remembered folder, for a text file; saving asks before it
    // replaces a file.
    void entriesAskTheirQuestion_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("title");
        QTest::newRow("Save data") << true << QStringLiteral("Save  DATA file");
        QTest::newRow("Load data") << false << QStringLiteral("Load  DATA file");
    }
    void entriesAskTheirQuestion()
    {
        QFETCH(bool, saving);
        QFETCH(QString, title);
        Fixture f;
        // The folder is set by hand here, so the question must take it from the settings and not
        // from an earlier dialog. No answer is set, so the entry ends at its dialog.
        f.settings->setFolder(Folder::Data, f.tables());
        if (saving)
            f.actions.save(nullptr);
        else
            f.actions.load(nullptr);

        // A failed comparison leaves the test at once, so the counts also guard the constFirst()
        // calls below, which need a list that is not empty.
        QCOMPARE(f.prompts.saveQuestions.size(), saving ? 1 : 0);
        QCOMPARE(f.prompts.openQuestions.size(), saving ? 0 : 1);
        const Prompts::FileQuestion &q =
            saving ? f.prompts.saveQuestions.constFirst() : f.prompts.openQuestions.constFirst();
        QCOMPARE(q.title, title);
        QCOMPARE(q.folder, f.tables());
        QCOMPARE(q.defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(q.filter, QStringLiteral("*.txt"));
        QCOMPARE(q.confirmOverwrite, saving);
    }

    void saveWritesTheTable()
    {
        Fixture f;
        f.answer(f.file(QStringLiteral("house.txt")));
        f.actions.save(nullptr);
        QCOMPARE(readFile(f.file(QStringLiteral("house.txt"))), DataFile::format(f.table));
        // What is remembered is the folder of the chosen file, not its path; nothing was set
        // before the save.
        QCOMPARE(f.settings->folder(Folder::Data), f.tables());
        QVERIFY(f.prompts.messages.isEmpty());
        // The whole log is compared, so a save must write this one line and nothing else.
        QCOMPARE(f.log.toBytes(),
                 "data saved to " + QDir::toNativeSeparators(f.file("house.txt")).toLocal8Bit() + "\r\n");
    }

    void loadReplacesTheTable()
    {
        Fixture f;
        // The first line gives the highest row and column index, not the counts: "1,1" announces
        // two rows of two cells, here the captions "L" and "A" and one device, "0C" and "01".
        QVERIFY(writeFile(f.file(QStringLiteral("other.txt")), "1,1\r\n\"L\",\"A\",\r\n\"0C\",\"01\",\r\n"));
        f.answer(f.file(QStringLiteral("other.txt")));
        f.actions.load(nullptr);
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.cols(), 2);
        QCOMPARE(f.table.text(1, 0), QStringLiteral("0C"));
        QCOMPARE(f.settings->folder(Folder::Data), f.tables());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The folder of the file chosen in either dialog is where the next one opens.
    void nextDialogOpensInTheFolderUsed()
    {
        Fixture f;
        f.answer(f.file(QStringLiteral("house.txt")));
        f.actions.save(nullptr);
        f.actions.load(nullptr);
        QCOMPARE(f.prompts.openQuestions.constFirst().folder, f.tables());
        // No file of this name was written in the upper folder, so the load has nothing to read.
        // The save dialog must open there all the same: the folder is kept from the choice,
        // whether or not the load succeeds.
        f.answer(f.dir.filePath(QStringLiteral("house.txt")));
        f.actions.load(nullptr);
        f.actions.save(nullptr);
        QCOMPARE(f.prompts.saveQuestions.last().folder, f.dir.path());
    }

    void cancelChangesNothing()
    {
        Fixture f;
        f.actions.save(nullptr);
        f.actions.load(nullptr);
        QCOMPARE(f.prompts.saveQuestions.size(), 1);
        QCOMPARE(f.prompts.openQuestions.size(), 1);
        QCOMPARE(f.settings->folder(Folder::Data), QString());
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.text(1, DeviceTable::DeviceName), QStringLiteral("kitchen"));
        // The folder was made empty by the fixture, so any file in it would have come from the
        // cancelled save.
        QCOMPARE(QDir(f.tables()).entryList(QDir::Files), QStringList());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void failedSaveTellsTheOperator()
    {
        Fixture f;
        // The folder "gone" is never made, so the file cannot be created and the save has to fail.
        const QString path = f.dir.filePath(QStringLiteral("gone/house.txt"));
        f.answer(path);
        f.actions.save(nullptr);
        QCOMPARE(f.prompts.messages.size(), 1);
        // Only the part up to the colon is compared, because the reason after it depends on the
        // system.
        QVERIFY2(f.prompts.messages.constFirst().startsWith(QStringLiteral("Could not save the data file ") +
                                                            QDir::toNativeSeparators(path) + u':'),
                 qPrintable(f.prompts.messages.constFirst()));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.log.toBytes(), QByteArray());
    }

    void failedLoadTellsTheOperatorAndKeepsTheTable()
    {
        Fixture f;
        const QString path = f.file(QStringLiteral("short.txt"));
        // "5,11" announces columns 0 to 11, that is 12 cells a line, but the second line holds
        // one. The load must stop there.
        QVERIFY(writeFile(path, "5,11\r\n\"Line\",\r\n"));
        f.answer(path);
        f.actions.load(nullptr);
        QCOMPARE(
            f.prompts.messages,
            QList<QString>{QStringLiteral("Could not load the data file %1: line 2 holds 1 cells; line 1 "
                                          "announces 12. The table is unchanged.")
                               .arg(QDir::toNativeSeparators(path))});
        // Still the fixture's size and not the announced six rows, so the file is checked before
        // the table is touched.
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.cols(), int(DeviceTable::ColumnCount));
        QCOMPARE(f.table.text(1, DeviceTable::DeviceName), QStringLiteral("kitchen"));
    }

    // Devices typed or found since the last save are not dropped by a load without the operator's word.
    void loadAsksBeforeDroppingUnsavedDevices_data()
    {
        QTest::addColumn<Prompts::Unsaved>("answer");
        QTest::addColumn<bool>("saveChosen"); // a file is named in the save dialog
        QTest::addColumn<bool>("loaded");
        QTest::newRow("save") << Prompts::Unsaved::Save << true << true;
        // Choosing to save and then naming no file must count as a cancel: nothing was written, so
        // the old devices may not be dropped.
        QTest::newRow("save, dialog cancelled") << Prompts::Unsaved::Save << false << false;
        QTest::newRow("discard") << Prompts::Unsaved::Discard << false << true;
        QTest::newRow("cancel") << Prompts::Unsaved::Cancel << false << false;
    }
    void loadAsksBeforeDroppingUnsavedDevices()
    {
        QFETCH(Prompts::Unsaved, answer);
        QFETCH(bool, saveChosen);
        QFETCH(bool, loaded);
        Fixture f;
        QVERIFY(writeFile(f.file(QStringLiteral("other.txt")), "1,1\r\n\"L\",\"A\",\r\n\"0C\",\"01\",\r\n"));
        f.prompts.openAnswer = f.file(QStringLiteral("other.txt"));
        if (saveChosen)
            f.prompts.saveAnswer = f.file(QStringLiteral("kept.txt"));
        // An edit after markSaved() is what makes the load ask; without it the table would be
        // replaced with no question.
        f.table.setText(1, DeviceTable::DeviceName, QStringLiteral("kitchen light"));
        f.prompts.unsavedAnswer = answer;
        // Taken before the load, because a load that goes through replaces the table, while
        // kept.txt must hold the devices as they were.
        const QByteArray before = DataFile::format(f.table);

        f.actions.load(nullptr);
        QCOMPARE(f.prompts.unsavedQuestions.size(), 1);
        QVERIFY(f.prompts.unsavedQuestions[0].contains(QStringLiteral("not saved")));
        QCOMPARE(f.prompts.saveQuestions.size(), answer == Prompts::Unsaved::Save ? 1 : 0);
        if (saveChosen)
            QCOMPARE(readFile(f.file(QStringLiteral("kept.txt"))), before);
        // The open dialog comes after the question about unsaved devices is settled, so a refused
        // load never asks for a file.
        QCOMPARE(f.prompts.openQuestions.size(), loaded ? 1 : 0);
        QCOMPARE(f.table.text(1, 0), loaded ? QStringLiteral("0C") : QStringLiteral("0B"));
        // What was loaded is what a file keeps.
        QCOMPARE(f.actions.unsaved(), !loaded);
    }

    // Only the columns a data file and the gateway keep for a device are work to lose; the bus writes
    // the others all the time.
    void whatCountsAsUnsaved_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("Line") << int(DeviceTable::Line) << true;
        QTest::newRow("Adrs") << int(DeviceTable::Adrs) << true;
        QTest::newRow("Tipo") << int(DeviceTable::Tipo) << true;
        QTest::newRow("Device name") << int(DeviceTable::DeviceName) << true;
        QTest::newRow("maxP") << int(DeviceTable::MaxP) << true;
        QTest::newRow("last cmd") << int(DeviceTable::LastCmd) << false;
        QTest::newRow("Status") << int(DeviceTable::Status) << false;
    }
    // Each row starts from a table just marked as saved, writes one cell of the device and looks
    // at the unsaved state.
    void whatCountsAsUnsaved()
    {
        QFETCH(int, col);
        QFETCH(bool, unsaved);
        Fixture f;
        QVERIFY(!f.actions.unsaved());
        f.table.setText(1, col, QStringLiteral("x"));
        QCOMPARE(f.actions.unsaved(), unsaved);
        // Writing back the text already there must leave the state as it is, whether the column
        // counts or not.
        f.table.setText(1, col, f.table.text(1, col)); // the same text again
        QCOMPARE(f.actions.unsaved(), unsaved);
    }

    void newDeviceAndSaveAndLoad()
    {
        Fixture f;
        // An address the table does not hold adds a row, and that alone counts as unsaved, before
        // a name is typed.
        f.table.findGridRow(QStringLiteral("0B"), QStringLiteral("14"));
        QVERIFY(f.actions.unsaved());
        // With no answer set for this question the table may not be dropped.
        QVERIFY(!f.actions.mayDropTable(nullptr, QStringLiteral("q")));
        f.answer(f.file(QStringLiteral("house.txt")));
        QVERIFY(f.actions.save(nullptr));
        QVERIFY(!f.actions.unsaved());
        QVERIFY(f.actions.mayDropTable(nullptr, QStringLiteral("q")));
        // Still the one question from before the save: with nothing unsaved, mayDropTable() agrees
        // without asking.
        QCOMPARE(f.prompts.unsavedQuestions, QList<QString>{"q"});
        // Reads back the file just saved, since answer() set both dialogs to it, and again no
        // question is added.
        f.actions.load(nullptr);
        QCOMPARE(f.prompts.unsavedQuestions.size(), 1);
        QVERIFY(!f.actions.unsaved());
    }
};

QTEST_MAIN(TestDataFileActions)
#include "tst_datafileactions.moc"
