#pragma once

#include "devicecolumns.h"
#include "devicetable.h"
#include "eventlog.h"
#include "framejournal.h"
#include "sessionframe.h"
#include "telegramstore.h"

#include <QDateTime>
#include <QTimeZone>

// A time in the test's day, an hour east of UTC.
inline QDateTime journalTime(qint64 msAfter = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(1, 47), QTimeZone(3600)).addMSecs(msAfter);
}

// A log, a table laid out as at start-up and a journal, fed as the live feed feeds it: each frame logged
// and decoded, then journalled with its time and link.
struct JournalRig
{
    JournalRig() { DeviceColumns::setUp(table); }

    // The frame, as hex, on `bus`; the index it took in the journal (-1 for none).
    qint64 feed(const char *hex, BusMode bus = BusMode::Knx, const QDateTime &time = journalTime(),
                const QString &link = QStringLiteral("UDP 192.168.1.50:52056"))
    {
        const QByteArray payload = QByteArray::fromHex(hex);
        const qint64 before = journal.size();
        journal.add(handleSessionFrame(payload, payload.size(), bus, log, table, rowTlg), time, link);
        return journal.size() > before ? journal.size() - 1 : -1;
    }

    static QDateTime someTime(qint64 msAfter = 0) { return journalTime(msAfter); }

    EventLog log;
    DeviceTable table;
    TelegramStore rowTlg;
    FrameJournal journal;
};

// Frames the tests feed, as the gateway forwards them.
namespace Frames {
inline constexpr char kitchenOn[] = "BC11010B13E100812B";  // 0B/13, its first object: 1
inline constexpr char kitchenOff[] = "BC11010B13E100802A"; // 0B/13: 0
inline constexpr char hallOn[] = "BC11020B15E100812E";     // 0B/15: 1
inline constexpr char shutterUp[] = "BC11060B32E100800C";  // 0B/31, its second object: 0, up
inline constexpr char garageOn[] = "BC11080C01E1008137";   // 0C/01: 1
inline constexpr char acknowledge[] = "CC";                // no device
inline constexpr char scsOn[] = "A83100120023A3";          // command: 12/31 on
inline constexpr char scsLevel[] = "A8B831125DC6A3";       // status: 12/31 a dimmer on at level 5
inline constexpr char scsBoth[] = "A8B8001201ABA3";        // command 12/B8 off and status 12/00 off
} // namespace Frames
