#pragma once

#include <QPointer>

class PaintBeat;
class QWidget;

// The paint beat of the window that `widget` is in, made as the window's child at first use: every live
// view in a window paints on the same beat.
PaintBeat &windowBeat(QWidget &widget);
// The same, kept in `cached` for the next call, which looks among the window's children again only when
// `widget` has moved to another window: for what asks at every telegram.
PaintBeat &windowBeat(QWidget &widget, QPointer<PaintBeat> &cached);
