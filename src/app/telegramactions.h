#pragma once

#include "devicetable.h"

#include <QHash>
#include <QPointer>
#include <QString>

class Core;
class HistoryWindow;
class LogFilter;
class Prompts;
class Settings;
class QWidget;

// File > "Export telegrams..." and a device's history: the dialogs and windows around the core's journal
// of the run's frames. The export writes every frame of the run, or only those the log's filter shows while
// one is set, to a CSV file the operator names (in the folder of the last log saved); a failure tells why.
// A device's history opens in a window of its own, one a device: asked again, it comes to the front.
class TelegramActions
{
public:
    TelegramActions(Settings &settings, Prompts &prompts, const Core &core, const LogFilter &filter);

    // What to tell the operator once the file is written ("340 frames exported to FILE"); empty when
    // nothing was (cancelled, or failed and said why).
    QString exportClicked(QWidget *parent);
    HistoryWindow *openHistory(QWidget *parent, BusKey key);

private:
    Settings &m_settings;
    Prompts &m_prompts;
    const Core &m_core;
    const LogFilter &m_filter;
    QHash<quint16, QPointer<HistoryWindow>> m_histories;
    bool m_exporting = false;
};
