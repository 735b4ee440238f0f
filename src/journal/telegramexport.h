#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class FrameJournal;
class GroupValues;
class LogText;

// The run's frames as a CSV file for analysis (CsvFile): one record a telegram with the local time to the
// millisecond, the link, the bus, the device's line, address and sub-address, what its decoder read (the
// command), the value it carried and the frame's raw bytes in hex. A frame that speaks to two devices (an
// SCS command and status at once) gives a record for each; one in which no decoder found a device gives
// one with the device's columns empty.
namespace TelegramExport {

// "time", "link", "bus", "line", "address", "sub-address", "command", "value", "raw".
QStringList header();
// The records of the journal's frame `index`; a value whose data point type `groups` knows reads as that
// type.
QList<QStringList> records(const FrameJournal &journal, const LogText &log, qint64 index,
                           const GroupValues *groups = nullptr);

// How far a write has come, asked every few hundred frames: false stops it, and the file is not replaced.
using Progress = std::function<bool(qint64 done, qint64 count)>;

// Writes the frames with these journal indices (ascending), or every frame of the journal when there are
// none given, as far as the journal reached when the call began. Nothing when it was written, else why not
// (CsvFile::cancelled when `progress` stopped it).
std::optional<QString> write(const QString &path, const FrameJournal &journal, const LogText &log,
                             const std::vector<quint32> *frames = nullptr,
                             const GroupValues *groups = nullptr, const Progress &progress = {});

} // namespace TelegramExport
