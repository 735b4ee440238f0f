#pragma once

#include <QIcon>

// The tool's icon (the same drawing that the desktop entry names), rendered from its SVG at the sizes that
// window managers and task bars ask for, when one first asks. Needs a QGuiApplication.
QIcon applicationIcon();
// The same icon rendered at once, at each of those sizes.
QIcon renderedApplicationIcon();
