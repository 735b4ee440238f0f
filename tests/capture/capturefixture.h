#pragma once

#include "captureformat.h"
#include "devicetable.h"
#include "eventlog.h"
#include "replaytimer.h"
#include "tablefixture.h"
#include "telegramstore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A replay clock that stands still until the test moves it (or moves `step` on each reading): fire() moves
// it to the wake-up asked for and wakes the replay.
class ManualReplayTimer : public ReplayTimer
{
public:
    qint64 elapsed() const override { return now += step; }
    void wakeAfter(qint64 delayMs) override { requested = delayMs; }
    void cancel() override { requested.reset(); }

    bool fire()
    {
        if (!requested)
            return false;
        now += *requested;
        requested.reset();
        wake();
        return true;
    }

    mutable qint64 now = 1000;
    qint64 step = 0;
    std::optional<qint64> requested;
};

// What a session leaves behind in the table and the store: every row's texts, colours, bold flags and
// learned telegrams, one line a row.
inline QStringList tableSnapshot(const DeviceTable &table, const TelegramStore &rowTlg)
{
    QStringList rows;
    for (int r = 0; r < table.rows(); ++r) {
        QStringList looks;
        for (int c = 0; c < table.cols(); ++c)
            looks.append(colourName(table.background(r, c)) +
                         (table.bold(r, c) ? QStringLiteral("*") : QString()));
        rows.append(rowText(table, r) + QStringLiteral(" # ") + looks.join(u',') + QStringLiteral(" # ") +
                    slotText(rowTlg, r));
    }
    return rows;
}

// The lines of the log (without CR LF) from the first that starts with `from` to the one before the next
// that starts with `to`, leaving out those that start with one of `without`.
inline QList<QByteArray> logLinesBetween(const EventLog &log, const QByteArray &from, const QByteArray &to,
                                         const QList<QByteArray> &without = {})
{
    QList<QByteArray> lines;
    bool inside = false;
    for (const QByteArray &line : log.toBytes().split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (!inside) {
            inside = text.startsWith(from);
            continue;
        }
        if (text.startsWith(to))
            break;
        if (std::none_of(without.begin(), without.end(),
                         [&](const QByteArray &w) { return text.startsWith(w); }))
            lines.append(text);
    }
    return lines;
}

inline CaptureFrame frameAt(const QString &isoTime, const QString &link, BusMode bus, const char *hexPayload)
{
    return {QDateTime::fromString(isoTime, Qt::ISODateWithMs), link, bus, QByteArray::fromHex(hexPayload)};
}
