#include "nameimportactions.h"

#include "core.h"
#include "csvtext.h"
#include "nameimport.h"
#include "prompts.h"
#include "savefileprompt.h"

#include <QDir>
#include <QFile>

NameImportActions::NameImportActions(Settings &settings, Prompts &prompts, Core &core)
    : m_settings(settings), m_prompts(prompts), m_core(core)
{}

void NameImportActions::importClicked(QWidget *parent)
{
    const QString path = askOpenFile(parent, m_settings, m_prompts, Folder::Names,
                                     {QStringLiteral("Import names"),
                                      {},
                                      QStringLiteral("csv"),
                                      QStringLiteral("Lists of names (*.csv *.txt *.tsv);;All files (*)"),
                                      {}});
    if (path.isEmpty())
        return;
    const QString file = QDir::toNativeSeparators(path);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        m_prompts.message(
            parent, QStringLiteral("The names cannot be read from %1: %2").arg(file, source.errorString()));
        return;
    }
    if (source.size() > maxFileSize) {
        m_prompts.message(parent, QStringLiteral("%1 is no list of names: it is larger than %2 MiB.")
                                      .arg(file)
                                      .arg(maxFileSize / (1024 * 1024)));
        return;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        m_prompts.message(
            parent, QStringLiteral("The names cannot be read from %1: %2").arg(file, source.errorString()));
        return;
    }

    const QString text = CsvText::decode(bytes);
    const ProjectNames::Format format = ProjectNames::formatFor(m_core.lastBus(), text);
    const ProjectNames::List list = ProjectNames::read(text, format);
    if (!list.error.isEmpty()) {
        m_prompts.message(parent, QStringLiteral("%1 is no list of names: %2.").arg(file, list.error));
        return;
    }
    if (!list.malformed.isEmpty())
        m_prompts.message(parent, NameImport::malformedText(file, list.malformed));

    const NameImport::Plan plan = NameImport::plan(m_core.table(), list, format);
    if (plan.changesNothing()) {
        m_prompts.message(parent, NameImport::nothingText(file, plan));
        return;
    }
    const bool replaceNames = !plan.overNamed.isEmpty() &&
                              m_prompts.confirm(parent, NameImport::replaceQuestion(plan, m_core.table()));
    if (!m_prompts.confirm(parent, NameImport::summary(file, plan, replaceNames)))
        return;

    const int written = NameImport::apply(m_core.table(), plan, replaceNames);
    if (format == ProjectNames::Format::KnxGroupAddresses)
        m_core.groupValues().setTypes(plan.types);
    m_core.log().LogPrint(QStringLiteral("imported from %1: %2 device names, %3 data point types")
                              .arg(file)
                              .arg(written)
                              .arg(plan.types.size()));
}
