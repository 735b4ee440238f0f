#include "telegramstore.h"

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
