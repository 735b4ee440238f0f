#include "devicehistory.h"

#include "framejournal.h"
#include "journaltexts.h"

DeviceHistory::DeviceHistory(const FrameJournal &journal, const LogText &log, BusKey key, QObject *parent)
    : QAbstractTableModel(parent), m_journal(journal), m_log(log), m_key(key)
{
    const qint64 size = journal.size();
    for (qint64 i = 0; i < size; ++i) {
        if (journal.speaksTo(i, key))
            m_frames.push_back(quint32(i));
    }
    connect(&journal, &FrameJournal::added, this, &DeviceHistory::frameAdded);
}

QStringList DeviceHistory::titles()
{
    return {QStringLiteral("time"), QStringLiteral("frame"), QStringLiteral("command"),
            QStringLiteral("status")};
}

void DeviceHistory::frameAdded(qint64 index)
{
    if (!m_journal.speaksTo(index, m_key))
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    m_frames.push_back(quint32(index));
    endInsertRows();
}

qint64 DeviceHistory::frameAt(int row) const
{
    return m_frames[m_frames.size() - 1 - std::size_t(row)];
}

QStringList DeviceHistory::texts(int row) const
{
    const qint64 index = frameAt(row);
    const JournalFrame frame = m_journal.at(index);
    // The frame's device with this key: the first, or an SCS status frame's second.
    const JournalDevice &device = frame.deviceCount > 1 && frame.devices[0].key.code() != m_key.code()
                                      ? frame.devices[1]
                                      : frame.devices[0];
    return {JournalTexts::time(frame), JournalTexts::hexPairs(m_journal.payload(index, m_log)),
            JournalTexts::reading(device.reading, device.level), device.status.trimmed()};
}

int DeviceHistory::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_frames.size());
}

int DeviceHistory::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceHistory::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return texts(index.row()).value(index.column());
}

QVariant DeviceHistory::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return titles().value(section);
}
