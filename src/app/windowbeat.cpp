/*
 * Finds or makes the one PaintBeat a window owns; only direct children are searched, so a beat
 * deeper down is not taken.
 */
#include "windowbeat.h"

#include "paintbeat.h"

#include <QWidget>

PaintBeat &windowBeat(QWidget &widget)
{
    QWidget *window = widget.window();
    auto *beat = window->findChild<PaintBeat *>(QString(), Qt::FindDirectChildrenOnly);
    return beat ? *beat : *new PaintBeat(window);
}

PaintBeat &windowBeat(QWidget &widget, QPointer<PaintBeat> &cached)
{
    // The QPointer turns null when the beat is deleted with its window, which also forces a new
    // lookup.
    if (!cached || cached->parent() != widget.window())
        cached = &windowBeat(widget);
    return *cached;
}
