#pragma once

#include <QList>
#include <QObject>

class FirmwareProgress;
class FirmwareUpdate;
class Prompts;
class QAction;
class QWidget;
class Settings;

// The "new firmware" button: the open-file dialog in the folder of the last firmware file ("FirmDir"),
// then the update, whose question about a doubtful file is put to the operator here. While the update
// runs, the progress shows with its Cancel button, and the controls that would use the gateway's link
// (or change it) are disabled; they come back as they were when it ends.
class FirmwareActions : public QObject
{
    Q_OBJECT

public:
    FirmwareActions(QWidget *window, Settings &settings, Prompts &prompts, FirmwareUpdate &update,
                    FirmwareProgress &progress);

    void firmwareClicked();
    // Controls that are disabled while an update runs.
    void lockWhileRunning(const QList<QWidget *> &widgets, const QList<QAction *> &actions);

private:
    void setRunning(bool running);

    QWidget *m_window;
    Settings &m_settings;
    Prompts &m_prompts;
    FirmwareUpdate &m_update;
    FirmwareProgress &m_progress;
    QList<QWidget *> m_lockedWidgets;
    QList<QAction *> m_lockedActions;
    bool m_running = false;
};
