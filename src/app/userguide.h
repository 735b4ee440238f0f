#pragma once

#include <QString>
#include <QStringList>

// Where the user guide (the README, which Help shows) is looked for: installed beside the program's
// share folder, then in the source tree the program was built from, so that a build not installed finds
// it too. The first that exists is shown.
namespace UserGuide {

QStringList candidates(const QString &programFolder);
// Empty when none exists.
QString find(const QString &programFolder);

} // namespace UserGuide
