#pragma once

#include <QString>

// The folder a file dialog should open in next time, from the full path of the file the operator chose:
// the file's own folder, without a closing separator except for a root ("/", "C:/").
QString chosenFolder(const QString &filePath);
