#pragma once

#include <QIcon>

// The tool's icon (the same drawing that the desktop entry names), rendered from its SVG at the sizes that
// window managers and task bars ask for. Needs a QGuiApplication.
QIcon applicationIcon();
