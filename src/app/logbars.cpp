/*
 * Helpers that work only on the widgets handed to them and keep no state between calls; what they
 * create belongs to the parent or bar passed in.
 */
#include "logbars.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor failedBase(255, 204, 204);

} // namespace

void LogBars::setUp(QWidget &bar)
{
    bar.setAutoFillBackground(true);
    bar.setPalette(QApplication::palette(&bar));
}

QToolButton *LogBars::makeButton(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}

void LogBars::markFailed(QLineEdit &text, bool failed)
{
    QPalette palette = text.palette();
    // The normal colour comes from the application's palette, since the box's own may still hold
    // the red of an earlier failure.
    palette.setColor(QPalette::Base,
                     failed ? failedBase : QApplication::palette(&text).color(QPalette::Base));
    text.setPalette(palette);
}

void LogBars::layOut(QWidget &bar, std::initializer_list<QWidget *> top,
                     std::initializer_list<QWidget *> bottom)
{
    // The first and last widgets are looked up only inside the loops, so an empty list is
    // harmless.
    auto *topRow = new QHBoxLayout;
    topRow->setSpacing(2);
    for (QWidget *widget : top)
        topRow->addWidget(widget, widget == *top.begin() ? 1 : 0);
    auto *bottomRow = new QHBoxLayout;
    for (QWidget *widget : bottom)
        bottomRow->addWidget(widget, widget == *(bottom.end() - 1) ? 1 : 0);
    // Constructed on the bar, this becomes its layout, so the bar must not have one already.
    auto *rows = new QVBoxLayout(&bar);
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(2);
    rows->addLayout(topRow);
    rows->addLayout(bottomRow);
}
