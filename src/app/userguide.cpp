/*
 * Builds the possible paths of the guide in order of preference and returns the first that is a
 * file.
 */
#include "userguide.h"

#include <QDir>
#include <QFileInfo>

namespace UserGuide {

QStringList candidates(const QString &programFolder)
{
    return {QDir::cleanPath(programFolder + QStringLiteral("/../share/doc/ponteva/README.md")),
            QStringLiteral(PONTEVA_SOURCE_DIR "/README.md")};
}

QString find(const QString &programFolder)
{
    for (const QString &path : candidates(programFolder)) {
        // isFile also turns down a folder of that name.
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

} // namespace UserGuide
