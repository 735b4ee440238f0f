#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <vector>

class LiveClock;

// What the bus did to each device row in this run of the tool: how many telegrams updated it, when the
// last came, and how brightly the row still glows from it. A row lights up fully when a telegram updates
// it and fades back over FadeTime. Kept beside the table, by grid row, and never saved: a table loaded or
// downloaded anew starts dark (clear()).
class RowActivity
{
public:
    static constexpr std::chrono::milliseconds FadeTime{3000};

    explicit RowActivity(const LiveClock &clock) : m_clock(clock) {}

    // A telegram updated grid row `row` (from 1), as its decoder found.
    void telegram(int row);

    qint64 count(int row) const;
    // Invalid when no telegram has updated the row.
    QDateTime lastTelegram(int row) const;
    // 1 when a telegram has just updated the row, falling evenly to 0 at FadeTime after it.
    qreal glow(int row) const;
    // Rows that still glow; forgets those that have faded.
    QList<int> glowingRows();
    // "12 telegrams, the last at 14:03:07.412"; empty for a row no telegram has updated.
    QString toolTip(int row) const;

    void clear();
    // Grid rows from `first` on were removed: their activity goes with them.
    void removeFrom(int first);

private:
    struct Row
    {
        qint64 count = 0;
        qint64 litAt = 0; // steady ms of the last telegram; its wall time is found only when asked for
    };
    const Row *find(int row) const;

    const LiveClock &m_clock;
    std::vector<Row> m_rows; // by grid row
    QList<int> m_lit;        // rows lit within FadeTime, each once
};
