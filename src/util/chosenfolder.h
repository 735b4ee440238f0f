#pragma once

#include <QString>

// The folder a file dialog should open in next time, from the full path of the file the operator chose:
// the file's own folder, without a closing separator except for a root ("/", "C:/").
QString chosenFolder(const QString &filePath);

// The folder a file dialog opens in: the first of `candidates` that is an existing folder (a remembered
// folder may have gone, a fresh account may have no documents folder), else the home folder. A dialog
// given a folder that is not there takes its name for the file's.
QString folderToOffer(const QStringList &candidates);
