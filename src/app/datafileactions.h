#pragma once

#include <QString>

class DeviceTable;
class Prompts;
class QWidget;
class Settings;

// The File menu's "Save data" and "Load data": a file dialog that opens in the folder of the last data
// file ("DataDir"), then the data file. A cancelled dialog changes nothing; a save or load that fails
// tells the operator why, and a failed load leaves the table as it was.
class DataFileActions
{
public:
    DataFileActions(Settings &settings, Prompts &prompts, DeviceTable &table);

    void save(QWidget *parent);
    void load(QWidget *parent);

private:
    enum class Purpose { Save, Load };
    void run(QWidget *parent, Purpose purpose);
    // The chosen file, its folder remembered; empty when the operator cancels.
    QString chooseFile(QWidget *parent, Purpose purpose);

    Settings &m_settings;
    Prompts &m_prompts;
    DeviceTable &m_table;
};
