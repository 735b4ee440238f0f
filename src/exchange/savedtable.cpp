#include "savedtable.h"

#include "devicetable.h"

#include <QCryptographicHash>

QByteArray SavedTable::fingerprint() const
{
    // The columns that a data file and the gateway's device list keep for each device.
    constexpr int kept[] = {DeviceTable::Line, DeviceTable::Adrs, DeviceTable::Tipo, DeviceTable::DeviceName,
                            DeviceTable::MaxP};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const int rows = m_table.rows();
    hash.addData(QByteArray::number(rows));
    for (int row = 1; row < rows; ++row) {
        for (const int col : kept) {
            // Each cell led by its length, so that no two tables give the same bytes.
            const QByteArray text = m_table.text(row, col).toUtf8();
            hash.addData(QByteArray::number(text.size()) + ':' + text);
        }
    }
    return hash.result();
}
