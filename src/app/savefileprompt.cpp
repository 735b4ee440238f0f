/*
 * Both file dialogs share one path through askFile(), which differs only in the prompt it calls.
 * It fills in the starting folder, asks, and remembers the folder of the answer under the same
 * `folder` key.
 */
#include "savefileprompt.h"

#include "chosenfolder.h"
#include "settings.h"

#include <QStandardPaths>

namespace {

QString askFile(QWidget *parent, Settings &settings, Prompts &prompts, Folder folder,
                Prompts::FileQuestion question, bool saving)
{
    question.folder = folderToOffer(
        {settings.folder(folder), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)});
    const QString path =
        saving ? prompts.saveFileName(parent, question) : prompts.openFileName(parent, question);
    // A cancelled dialog leaves the remembered folder as it was.
    if (!path.isEmpty())
        settings.setFolder(folder, chosenFolder(path));
    return path;
}

} // namespace

QString askSaveFile(QWidget *parent, Settings &settings, Prompts &prompts, Folder folder,
                    Prompts::FileQuestion question)
{
    return askFile(parent, settings, prompts, folder, std::move(question), true);
}

QString askOpenFile(QWidget *parent, Settings &settings, Prompts &prompts, Folder folder,
                    Prompts::FileQuestion question)
{
    return askFile(parent, settings, prompts, folder, std::move(question), false);
}
