#pragma once

#include "appstate.h"

#include <QString>

// What the logic below the window needs from it: the caption, a message the operator must see at once,
// and the buttons that follow linkMode. The main window implements it; tests use a recorder.
class Frontend
{
public:
    virtual ~Frontend() = default;

    virtual void setCaption(const QString &caption) = 0;
    // A box with the text and a single OK button; returns when the operator has closed it.
    virtual void showMessage(const QString &text) = 0;
    // Shows the buttons of the idle window, the session or the serial monitor.
    virtual void showLinkMode(LinkMode linkMode) = 0;
};
