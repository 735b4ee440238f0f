#pragma once

#include "devicetable.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

class FrameJournal;
class LogText;

// One device's telegrams of the run, live and replayed, newest first (the last that came at the top): when
// each came, the frame in hex, what its decoder read for the device and the status it gave the row. Found
// in one pass over the journal when made, then kept up as frames come, so it is live while it is shown.
class DeviceHistory : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Time, Frame, Command, Status, ColumnCount };

    DeviceHistory(const FrameJournal &journal, const LogText &log, BusKey key, QObject *parent = nullptr);

    BusKey key() const { return m_key; }
    // "time", "frame", "command", "status".
    static QStringList titles();
    // Row r as it is shown, column by column.
    QStringList texts(int row) const;
    // The journal index of the frame in row r.
    qint64 frameAt(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void frameAdded(qint64 index);

    const FrameJournal &m_journal;
    const LogText &m_log;
    BusKey m_key;
    std::vector<quint32> m_frames; // journal indices, ascending: the newest last
};
