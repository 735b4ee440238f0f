#include "appicon.h"

#include "deferredicon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon applicationIcon()
{
    // Rendering costs about a megabyte at start (the SVG code, eight pixmaps), and a window offscreen, or on
    // a desktop that takes the icon from the desktop entry, never asks for it.
    return deferredIcon(renderedApplicationIcon);
}

QIcon renderedApplicationIcon()
{
    // Drawn here rather than through Qt's SVG icon plugin, which a desktop may lack: each size is
    // rendered from the drawing itself, so small sizes stay sharp.
    QSvgRenderer renderer(QStringLiteral(":/icons/ponteva.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
