#include "datafileactions.h"

#include "chosenfolder.h"
#include "datafile.h"
#include "prompts.h"
#include "settings.h"

#include <QDir>

namespace {
const QString dataDirKey = QStringLiteral("DataDir");
}

DataFileActions::DataFileActions(Settings &settings, Prompts &prompts, DeviceTable &table)
    : m_settings(settings), m_prompts(prompts), m_table(table)
{}

QString DataFileActions::chooseFile(QWidget *parent, Purpose purpose)
{
    Prompts::FileQuestion question;
    // Two blanks after the first word, as the operator has always seen them.
    question.title =
        purpose == Purpose::Save ? QStringLiteral("Save  DATA file") : QStringLiteral("Load  DATA file");
    question.folder = m_settings.value(dataDirKey);
    question.defaultSuffix = QStringLiteral("txt");
    question.filter = QStringLiteral("*.txt");
    // A data file is simply replaced, as the operator has always known it.
    question.confirmOverwrite = false;
    const QString path = purpose == Purpose::Save ? m_prompts.saveFileName(parent, question)
                                                  : m_prompts.openFileName(parent, question);
    if (!path.isEmpty())
        m_settings.setValue(dataDirKey, chosenFolder(path));
    return path;
}

void DataFileActions::save(QWidget *parent)
{
    run(parent, Purpose::Save);
}

void DataFileActions::load(QWidget *parent)
{
    run(parent, Purpose::Load);
}

void DataFileActions::run(QWidget *parent, Purpose purpose)
{
    const QString path = chooseFile(parent, purpose);
    if (path.isEmpty())
        return;
    const bool saving = purpose == Purpose::Save;
    const DataFileStatus status = saving ? DataFileWrite(m_table, path) : DataFileRead(m_table, path);
    if (status.ok)
        return;
    const QString text = saving
                             ? QStringLiteral("Could not save the data file %1: %2")
                             : QStringLiteral("Could not load the data file %1: %2. The table is unchanged.");
    m_prompts.message(parent, text.arg(QDir::toNativeSeparators(path), status.reason));
}
