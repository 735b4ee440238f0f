#pragma once

#include <QObject>

class Core;
class FirmwareProgress;
class Prompts;
class QWidget;
class Settings;

// The "new firmware" button: the open-file dialog in the folder of the last firmware file, then the core's
// update, whose question about a doubtful file is put to the operator here. While the update runs, the
// progress shows with its Cancel button; a failed update is told to the operator.
class FirmwareActions : public QObject
{
    Q_OBJECT

public:
    FirmwareActions(QWidget *window, Settings &settings, Prompts &prompts, Core &core,
                    FirmwareProgress &progress);

    void firmwareClicked();

private:
    QWidget *m_window;
    Settings &m_settings;
    Prompts &m_prompts;
    Core &m_core;
    FirmwareProgress &m_progress;
};
