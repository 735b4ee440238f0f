#pragma once

#include <QByteArray>

class DeviceTable;

// Whether the table holds work that no data file keeps: its devices (rows, Line, Adrs, Tipo, name, maxP)
// compared with what they were when last saved or loaded. The other columns follow the bus and are not
// the operator's work, so a session alone leaves nothing unsaved unless it found new devices.
class SavedTable
{
public:
    explicit SavedTable(const DeviceTable &table) : m_table(table) {}

    // The table as it is now is kept (just saved, just loaded, or as start-up laid it out).
    void markSaved() { m_saved = fingerprint(); }
    bool unsaved() const { return fingerprint() != m_saved; }

private:
    QByteArray fingerprint() const;

    const DeviceTable &m_table;
    QByteArray m_saved;
};
