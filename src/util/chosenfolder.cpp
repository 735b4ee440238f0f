#include "chosenfolder.h"

#include <QFileInfo>

QString chosenFolder(const QString &filePath)
{
    return QFileInfo(filePath).absolutePath();
}
