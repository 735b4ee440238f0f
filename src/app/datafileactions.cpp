/*
 * Saves and loads the device table through a file dialog and keeps unsaved changes from being
 * dropped unasked. save() and load() both end in run(), which gets a path, moves the data and
 * reports the outcome. load() goes through mayDropTable() first, and the answer Save there calls
 * save(), so one load can show a save dialog and then an open dialog.
 */
#include "datafileactions.h"

#include "datafile.h"
#include "eventlog.h"
#include "prompts.h"
#include "savefileprompt.h"

#include <QDir>

DataFileActions::DataFileActions(Settings &settings, Prompts &prompts, DeviceTable &table, EventLog &log)
    : m_settings(settings), m_prompts(prompts), m_table(table), m_log(log)
{}

QString DataFileActions::chooseFile(QWidget *parent, Purpose purpose)
{
    Prompts::FileQuestion question;
    // Two blanks after the first word, as the operator has always seen them.
    question.title =
        purpose == Purpose::Save ? QStringLiteral("Save  DATA file") : QStringLiteral("Load  DATA file");
    question.defaultSuffix = QStringLiteral("txt");
    question.filter = QStringLiteral("*.txt");
    // Another file is not replaced without the usual question.
    question.confirmOverwrite = purpose == Purpose::Save;
    return purpose == Purpose::Save ? askSaveFile(parent, m_settings, m_prompts, Folder::Data, question)
                                    : askOpenFile(parent, m_settings, m_prompts, Folder::Data, question);
}

bool DataFileActions::save(QWidget *parent)
{
    return run(parent, Purpose::Save);
}

void DataFileActions::load(QWidget *parent)
{
    if (mayDropTable(parent, QStringLiteral("The device table has changes that are not saved. Save them "
                                            "before another table is loaded?")))
        run(parent, Purpose::Load);
}

// The answer Save allows the drop only if the file was really written: when the save dialog is
// cancelled or the write fails, save() gives false and the table stays.
bool DataFileActions::mayDropTable(QWidget *parent, const QString &question)
{
    if (!m_saved.unsaved())
        return true;
    switch (m_prompts.unsavedChanges(parent, question)) {
    case Prompts::Unsaved::Save:
        return save(parent);
    case Prompts::Unsaved::Discard:
        return true;
    case Prompts::Unsaved::Cancel:
        break;
    }
    return false;
}

bool DataFileActions::run(QWidget *parent, Purpose purpose)
{
    const QString path = chooseFile(parent, purpose);
    if (path.isEmpty())
        return false;
    const bool saving = purpose == Purpose::Save;
    const DataFileStatus status = saving ? DataFileWrite(m_table, path) : DataFileRead(m_table, path);
    if (status.ok) {
        // After a load, too, the table equals a file. On failure this is skipped, so changes that
        // were unsaved still count as unsaved.
        m_saved.markSaved();
        if (saving)
            m_log.LogPrint(QStringLiteral("data saved to ") + QDir::toNativeSeparators(path));
        return true;
    }
    const QString text = saving
                             ? QStringLiteral("Could not save the data file %1: %2")
                             : QStringLiteral("Could not load the data file %1: %2. The table is unchanged.");
    // Both values go in with one arg() call, so a "%2" within the path is not taken for the place
    // of the reason.
    m_prompts.message(parent, text.arg(QDir::toNativeSeparators(path), status.reason));
    return false;
}
