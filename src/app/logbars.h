#pragma once

#include <QString>

#include <initializer_list>

class QLineEdit;
class QToolButton;
class QWidget;

// What the bars below the log (find, filter) share: their buttons, and the text box that turns red when
// what is typed finds nothing or cannot be taken.
namespace LogBars {

// The window's client area is black; a bar has the usual colours of a control.
void setUp(QWidget &bar);
QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &tip);
void markFailed(QLineEdit &text, bool failed);
// The bar's two rows: the first control of the top row and the last of the bottom row take the room left.
void layOut(QWidget &bar, std::initializer_list<QWidget *> top, std::initializer_list<QWidget *> bottom);

} // namespace LogBars
