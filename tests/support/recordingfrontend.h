#pragma once

#include "activitystate.h"
#include "frontend.h"

#include <QList>
#include <QObject>
#include <QString>

// Stands in for the main window: records the caption and every message box.
class RecordingFrontend : public Frontend
{
public:
    void setCaption(const QString &caption) override
    {
        this->caption = caption;
        captions.append(caption);
    }
    void showMessage(const QString &text) override { messages.append(text); }

    QString caption = QStringLiteral("Ponteva");
    QList<QString> captions;
    QList<QString> messages;
};

// Every activity the tool went through, in order, as the window would have shown it.
class ActivityRecorder : public QObject
{
public:
    explicit ActivityRecorder(ActivityState &activity)
    {
        connect(&activity, &ActivityState::changed, this, [this](Activity now) { changes.append(now); });
    }

    QList<Activity> changes;
};
