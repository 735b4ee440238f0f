#include "savefileprompt.h"

#include "chosenfolder.h"
#include "settings.h"

#include <QStandardPaths>

QString askSaveFile(QWidget *parent, Settings &settings, Prompts &prompts, const QString &folderKey,
                    Prompts::FileQuestion question)
{
    question.folder = settings.value(folderKey);
    if (question.folder.isEmpty())
        question.folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path = prompts.saveFileName(parent, question);
    if (!path.isEmpty())
        settings.setValue(folderKey, chosenFolder(path));
    return path;
}
