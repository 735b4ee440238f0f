/*
 * Writes journalled frames as CSV, one row for each device a frame spoke to. write() hands CsvFile
 * a function that yields the next row on request, so only the rows of a single frame are held at a
 * time. Each row is built by records(), which joins the journal's entry with the payload read back
 * from the log.
 */
#include "telegramexport.h"

#include "bushealth.h"
#include "csvfile.h"
#include "framejournal.h"
#include "journaltexts.h"

// The order and number of columns must match the rows that records() builds.
QStringList TelegramExport::header()
{
    return {QStringLiteral("time"),    QStringLiteral("link"),    QStringLiteral("bus"),
            QStringLiteral("line"),    QStringLiteral("address"), QStringLiteral("sub-address"),
            QStringLiteral("command"), QStringLiteral("value"),   QStringLiteral("raw")};
}

QList<QStringList> TelegramExport::records(const FrameJournal &journal, const LogText &log, qint64 index,
                                           const GroupValues *groups)
{
    const JournalFrame frame = journal.at(index);
    const QByteArray payload = journal.payload(index, log);
    const QString time = JournalTexts::time(frame);
    const QString bus = BusStatusText::busMode(frame.busMode);
    const QString raw = JournalTexts::hexPairs(payload);
    // A frame without a device still gets a row: the five device columns stay empty and the raw
    // bytes are kept.
    if (frame.deviceCount == 0)
        return {{time, frame.link, bus, {}, {}, {}, {}, {}, raw}};
    QList<QStringList> records;
    for (int i = 0; i < frame.deviceCount; ++i) {
        const JournalDevice &device = frame.devices[std::size_t(i)];
        // The sub-address is a KNX device's: its first or second group address.
        const QString sub = frame.busMode == BusMode::Knx ? JournalTexts::byte(device.sub) : QString();
        records.append({time, frame.link, bus, JournalTexts::byte(device.key.line),
                        JournalTexts::byte(device.key.adrs), sub,
                        JournalTexts::reading(device.reading, device.level),
                        JournalTexts::value(frame, device, payload, groups), raw});
    }
    return records;
}

std::optional<QString> TelegramExport::write(const QString &path, const FrameJournal &journal,
                                             const LogText &log, const std::vector<quint32> *frames,
                                             const GroupValues *groups, const Progress &progress)
{
    // The frames are read by index each time: the journal and the filter's list may grow meanwhile.
    const qint64 count = frames ? qint64(frames->size()) : journal.size();
    qint64 next = 0;
    QList<QStringList> pending;
    // Without a progress function the export runs to its end; otherwise its result decides whether
    // to go on.
    const auto goOn = [&] { return !progress || progress(next, count); };
    return CsvFile::write(
        path, header(),
        [&]() -> std::optional<QStringList> {
            // Refills only when the last frame's rows are used up. A frame with two devices yields
            // two rows, so the second call takes the waiting one and `next` stays put; `next`
            // counts frames, not rows.
            while (pending.isEmpty()) {
                if (next == count)
                    return std::nullopt;
                const qint64 index = frames ? qint64((*frames)[std::size_t(next)]) : next;
                ++next;
                pending = records(journal, log, index, groups);
            }
            return pending.takeFirst();
        },
        goOn);
}
