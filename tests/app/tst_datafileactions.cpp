#include "datafile.h"
#include "datafileactions.h"
#include "devicetable.h"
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
    Fixture()
    {
        layOut(table);
        table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
        table.setText(1, DeviceTable::DeviceName, QStringLiteral("kitchen"));
        QDir(dir.path()).mkpath(QStringLiteral("tables"));
    }

    QString stored(const QString &key) const
    {
        QSettings raw(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return raw.value(QStringLiteral("InitValues/") + key, QStringLiteral("<missing>")).toString();
    }
    QString tables() const { return dir.filePath(QStringLiteral("tables")); }
    // The file the operator picks in whichever dialog comes next.
    void answer(const QString &path)
    {
        prompts.openAnswer = path;
        prompts.saveAnswer = path;
    }
    QString file(const QString &name) const { return tables() + u'/' + name; }

    QTemporaryDir dir;
    RecordingPrompts prompts;
    std::unique_ptr<Settings> settings =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
    DeviceTable table;
    DataFileActions actions{*settings, prompts, table};
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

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
    // Each entry asks its own dialog, in the remembered folder, for a text file; saving replaces a file
    // without asking.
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
        f.settings->setValue(QStringLiteral("DataDir"), QStringLiteral("/somewhere/else"));
        if (saving)
            f.actions.save(nullptr);
        else
            f.actions.load(nullptr);

        QCOMPARE(f.prompts.saveQuestions.size(), saving ? 1 : 0);
        QCOMPARE(f.prompts.openQuestions.size(), saving ? 0 : 1);
        const Prompts::FileQuestion &q =
            saving ? f.prompts.saveQuestions.constFirst() : f.prompts.openQuestions.constFirst();
        QCOMPARE(q.title, title);
        QCOMPARE(q.folder, QStringLiteral("/somewhere/else"));
        QCOMPARE(q.defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(q.filter, QStringLiteral("*.txt"));
        if (saving)
            QVERIFY(!q.confirmOverwrite);
    }

    void saveWritesTheTable()
    {
        Fixture f;
        f.answer(f.file(QStringLiteral("house.txt")));
        f.actions.save(nullptr);
        QCOMPARE(readFile(f.file(QStringLiteral("house.txt"))), DataFile::format(f.table));
        QCOMPARE(f.stored(QStringLiteral("DataDir")), f.tables());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void loadReplacesTheTable()
    {
        Fixture f;
        QVERIFY(writeFile(f.file(QStringLiteral("other.txt")), "1,1\r\n\"L\",\"A\",\r\n\"0C\",\"01\",\r\n"));
        f.answer(f.file(QStringLiteral("other.txt")));
        f.actions.load(nullptr);
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.cols(), 2);
        QCOMPARE(f.table.text(1, 0), QStringLiteral("0C"));
        QCOMPARE(f.stored(QStringLiteral("DataDir")), f.tables());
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
        QCOMPARE(f.stored(QStringLiteral("DataDir")), QStringLiteral("<missing>"));
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.text(1, DeviceTable::DeviceName), QStringLiteral("kitchen"));
        QCOMPARE(QDir(f.tables()).entryList(QDir::Files), QStringList());
        QVERIFY(f.prompts.messages.isEmpty());
    }

    void failedSaveTellsTheOperator()
    {
        Fixture f;
        const QString path = f.dir.filePath(QStringLiteral("gone/house.txt"));
        f.answer(path);
        f.actions.save(nullptr);
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages.constFirst().startsWith(QStringLiteral("Could not save the data file ") +
                                                            QDir::toNativeSeparators(path) + u':'),
                 qPrintable(f.prompts.messages.constFirst()));
        QVERIFY(!QFile::exists(path));
    }

    void failedLoadTellsTheOperatorAndKeepsTheTable()
    {
        Fixture f;
        const QString path = f.file(QStringLiteral("short.txt"));
        QVERIFY(writeFile(path, "5,11\r\n\"Line\",\r\n"));
        f.answer(path);
        f.actions.load(nullptr);
        QCOMPARE(
            f.prompts.messages,
            QList<QString>{QStringLiteral("Could not load the data file %1: line 2 holds 1 cells; line 1 "
                                          "announces 12. The table is unchanged.")
                               .arg(QDir::toNativeSeparators(path))});
        QCOMPARE(f.table.rows(), 2);
        QCOMPARE(f.table.cols(), int(DeviceTable::ColumnCount));
        QCOMPARE(f.table.text(1, DeviceTable::DeviceName), QStringLiteral("kitchen"));
    }
};

QTEST_MAIN(TestDataFileActions)
#include "tst_datafileactions.moc"
