/*
 * Takes the folder from a file's path, and picks a folder to open by asking the file system about
 * each candidate in turn.
 */
#include "chosenfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString chosenFolder(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}

QString folderToOffer(const QStringList &candidates)
{
    for (const QString &folder : candidates) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}
