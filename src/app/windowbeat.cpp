#include "windowbeat.h"

#include "paintbeat.h"

#include <QWidget>

PaintBeat &windowBeat(QWidget &widget)
{
    QWidget *window = widget.window();
    auto *beat = window->findChild<PaintBeat *>(QString(), Qt::FindDirectChildrenOnly);
    return beat ? *beat : *new PaintBeat(window);
}
