#pragma once

#include "devicetable.h"

#include <QWidget>

class DeviceHistory;
class FrameJournal;
class LogText;
class Prompts;
class Settings;
class QLabel;
class QPushButton;
class QTableView;

// One device's history in a window of its own beside the main window: its telegrams of this run and of a
// replay, newest first (time, the frame in hex, the command read, the status it gave), live while open.
// "Copy" puts the selected rows (every row when none is selected) on the clipboard as tab-separated text
// under the column titles, as spreadsheets paste it; "Save as CSV..." writes every row to a file.
class HistoryWindow : public QWidget
{
    Q_OBJECT

public:
    // `name` is the device's name from the table, shown in the title when it has one.
    HistoryWindow(const FrameJournal &journal, const LogText &log, BusKey key, const QString &name,
                  Settings &settings, Prompts &prompts, QWidget *parent = nullptr);

    const DeviceHistory &history() const { return *m_history; }
    void copy() const;
    void saveCsv();
    // "3 telegrams", or where the last save went.
    QString status() const;

private:
    void showCount();

    Settings &m_settings;
    Prompts &m_prompts;
    DeviceHistory *m_history;
    QTableView *m_table;
    QLabel *m_status;
};
