#pragma once

class PaintBeat;
class QWidget;

// The paint beat of the window that `widget` is in, made as the window's child at first use: every live
// view in a window paints on the same beat.
PaintBeat &windowBeat(QWidget &widget);
