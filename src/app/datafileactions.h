#pragma once

#include "savedtable.h"

#include <QString>

class DeviceTable;
class EventLog;
class Prompts;
class QWidget;
class Settings;

// The File menu's "Save data" and "Load data": a file dialog that opens in the folder of the last data
// file ("DataDir"), then the data file. A cancelled dialog changes nothing; a save or load that fails
// tells the operator why, and a failed load leaves the table as it was. A table with devices not yet kept
// in a file is not replaced or dropped without asking. A save is logged with the file's name.
class DataFileActions
{
public:
    DataFileActions(Settings &settings, Prompts &prompts, DeviceTable &table, EventLog &log);

    // True when the table was saved.
    bool save(QWidget *parent);
    void load(QWidget *parent);

    // The table as it is now is kept (start-up's empty table).
    void markSaved() { m_saved.markSaved(); }
    bool unsaved() const { return m_saved.unsaved(); }
    // Before the table is replaced or dropped (`question` says which): true when nothing would be lost,
    // or the operator saved the table or chose to discard it.
    bool mayDropTable(QWidget *parent, const QString &question);

private:
    enum class Purpose { Save, Load };
    bool run(QWidget *parent, Purpose purpose);
    // The chosen file, its folder remembered; empty when the operator cancels.
    QString chooseFile(QWidget *parent, Purpose purpose);

    Settings &m_settings;
    Prompts &m_prompts;
    DeviceTable &m_table;
    EventLog &m_log;
    SavedTable m_saved{m_table};
};
