#pragma once

#include <QByteArray>

#include <array>
#include <vector>

// The bus telegrams learned for each device-table row, which the row's command cells replay. Rows are
// table row numbers, not device keys: the store is never cleared and is not touched when the table is
// reloaded, shrunk or downloaded, so a row keeps what was learned for whatever device held that number.
// It grows with the table, so every row can learn and replay.
class TelegramStore
{
public:
    enum Slot { SwitchOn = 0, SwitchOff = 1, Up = 2, Down = 3, Stop = 4, DimUp = 5, DimDown = 6, Unused = 7 };
    static constexpr int slotCount = 8;

    // Empty when never set, or when the row or slot is outside the store.
    QByteArray slot(int row, int slot) const;
    // Ignored for a negative row or a slot outside 0 to 7.
    void setSlot(int row, int slot, const QByteArray &telegram);
    bool isEmpty(int row, int slot) const { return this->slot(row, slot).isEmpty(); }

    // Rows that have ever been written, from 0; every row below this count has its slots.
    int rowCount() const { return int(m_rows.size()); }

private:
    std::vector<std::array<QByteArray, slotCount>> m_rows;
};
