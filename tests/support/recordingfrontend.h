#pragma once

#include "frontend.h"

#include <QList>
#include <QString>

// Stands in for the main window: records the caption, every message box and every linkMode shown.
class RecordingFrontend : public Frontend
{
public:
    void setCaption(const QString &caption) override
    {
        this->caption = caption;
        captions.append(caption);
    }
    void showMessage(const QString &text) override { messages.append(text); }
    void showLinkMode(LinkMode linkMode) override { linkModes.append(linkMode); }

    QString caption = QStringLiteral("Ponteva");
    QList<QString> captions;
    QList<QString> messages;
    QList<LinkMode> linkModes;
};
