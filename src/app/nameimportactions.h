#pragma once

#include <QString>

class Core;
class Prompts;
class QWidget;
class Settings;

// File > "Import names...": a project's list of names into the device table's "Device name" cells. The
// dialog opens in the folder of the last list (`NamesDir`); the list is read as the bus calls for (a KNX
// project's group addresses, or an SCS list of addresses and names). Lines that cannot be read are listed
// in one message; names for rows that have another one are only written when the operator says so; and
// nothing changes before the operator has confirmed a summary of what will.
class NameImportActions
{
public:
    // Larger files are no list of names.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    NameImportActions(Settings &settings, Prompts &prompts, Core &core);

    void importClicked(QWidget *parent);

private:
    Settings &m_settings;
    Prompts &m_prompts;
    Core &m_core;
};
