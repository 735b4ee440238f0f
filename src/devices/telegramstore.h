#pragma once

#include <QByteArray>
#include <QMetaObject>

#include <array>
#include <vector>

class DeviceTable;

// The bus telegrams learned for each device-table row, which the row's command cells replay. What a row
// learned belongs to the device the row held: once the row holds another device (its Line or Adrs
// changed, it was dropped, or the whole table was replaced by a load), its telegrams are forgotten, so a
// click can never switch the device that held the row before. A row with nothing learned sends nothing.
// It grows with the table, so every row can learn and replay.
class TelegramStore
{
public:
    enum Slot { SwitchOn = 0, SwitchOff = 1, Up = 2, Down = 3, Stop = 4, DimUp = 5, DimDown = 6, Unused = 7 };
    static constexpr int slotCount = 8;

    TelegramStore() = default;
    ~TelegramStore();
    TelegramStore(const TelegramStore &) = delete;
    TelegramStore &operator=(const TelegramStore &) = delete;

    // Empty when never set, or when the row or slot is outside the store.
    QByteArray slot(int row, int slot) const;
    // Ignored for a negative row or a slot outside 0 to 7.
    void setSlot(int row, int slot, const QByteArray &telegram);
    bool isEmpty(int row, int slot) const { return this->slot(row, slot).isEmpty(); }

    // Rows that have ever been written, from 0; every row below this count has its slots.
    int rowCount() const { return int(m_rows.size()); }

    // Forgets every telegram of rows first to last.
    void forgetRows(int first, int last);
    // From now on, forgets a row's telegrams whenever the table's row comes to hold another device.
    void follow(DeviceTable &table);

private:
    std::vector<std::array<QByteArray, slotCount>> m_rows;
    QMetaObject::Connection m_following;
};
