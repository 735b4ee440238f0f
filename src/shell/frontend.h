#pragma once

#include <QString>

// What the logic below the window needs from it: the caption and a message the operator must see at once.
// The main window implements it, the command line too; tests use a recorder. What runs (and so which
// buttons show) the window takes from the activity.
class Frontend
{
public:
    virtual ~Frontend() = default;

    virtual void setCaption(const QString &caption) = 0;
    // A box with the text and a single OK button; returns when the operator has closed it.
    virtual void showMessage(const QString &text) = 0;
};
