/*
 * Keeps eight telegram slots per table row in a vector that grows when a slot is written. Reads
 * outside it give an empty array, so callers need not check the size. Once follow() is called, the
 * table's devicesReplaced signal drives forgetRows().
 */
#include "telegramstore.h"

#include "devicetable.h"

#include <algorithm>

TelegramStore::~TelegramStore()
{
    // The connected lambda holds this store's address and has no context object, so Qt would not
    // drop the connection by itself.
    QObject::disconnect(m_following);
}

QByteArray TelegramStore::slot(int row, int slot) const
{
    if (row < 0 || row >= rowCount() || slot < 0 || slot >= slotCount)
        return QByteArray();
    return m_rows[std::size_t(row)][std::size_t(slot)];
}

void TelegramStore::setSlot(int row, int slot, const QByteArray &telegram)
{
    if (row < 0 || slot < 0 || slot >= slotCount)
        return;
    if (row >= rowCount())
        m_rows.resize(std::size_t(row) + 1);
    m_rows[std::size_t(row)][std::size_t(slot)] = telegram;
}

void TelegramStore::forgetRows(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first > last)
        return;
    // A range reaching the last row shrinks the store; one in the middle is only blanked, so later
    // rows keep their index.
    if (last == rowCount() - 1) {
        m_rows.resize(std::size_t(first));
        return;
    }
    for (int r = first; r <= last; ++r)
        m_rows[std::size_t(r)] = {};
}

void TelegramStore::follow(DeviceTable &table)
{
    QObject::disconnect(m_following);
    m_following = QObject::connect(&table, &DeviceTable::devicesReplaced,
                                   [this](int first, int last) { forgetRows(first, last); });
}
