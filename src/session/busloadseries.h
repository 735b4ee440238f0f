#pragma once

#include "appstate.h"

#include <QDateTime>
#include <QList>

#include <array>

class LiveClock;
struct HandledFrame;

// The bus load over the last Seconds, one count of telegrams for each second, for the chart of the bus
// load. Live frames count at the time they are handled; replayed ones at the time they were recorded, so a
// replay shows the load of its capture whatever its pace. The series follows one source at a time: a
// frame from the other one starts it afresh, and so does a replay's start (restart). A frame whose time
// lies before the window that ends at the newest (a clock put back) also starts it afresh; one within the
// window counts in its own second.
class BusLoadSeries
{
public:
    static constexpr int Seconds = 600;
    // A peak is the highest second within PeakSpacing seconds on either side, above the mean.
    static constexpr int PeakSpacing = 60;
    static constexpr int MaxPeaks = 3;

    enum class Source : quint8 { Live, Replay };

    explicit BusLoadSeries(const LiveClock &clock);

    // A frame handled: a telegram when anything of it came. A replayed frame carries its recorded time.
    void frame(const HandledFrame &frame);
    // Starts afresh for frames from `source`.
    void restart(Source source);
    Source source() const { return m_source; }

    struct Peak
    {
        QDateTime time; // the start of its second
        int telegrams = 0;

        friend bool operator==(const Peak &, const Peak &) = default;
    };
    struct Snapshot
    {
        // Seconds counts, oldest first, the last the second of `end`. Only the last `counted` were counted;
        // those before lie before the series began.
        QList<int> counts;
        QDateTime end;
        int counted = 0;
        QList<Peak> peaks; // highest first, the earlier first among equals
        int highest = 0;
        // Telegrams a second over the seconds counted.
        double mean = 0;
        BusMode bus = BusMode::Unknown; // of the newest frame
        Source source = Source::Live;
    };
    // The series as it stands: live, up to the clock's second; after replayed frames, up to the newest.
    Snapshot snapshot() const;

private:
    static std::size_t slot(qint64 second);
    // Starts the counts afresh at `second`.
    void begin(qint64 second);

    const LiveClock &m_clock;
    Source m_source = Source::Live;
    std::array<int, Seconds> m_counts{};
    bool m_counting = false; // a telegram has come since the start
    qint64 m_firstSecond = 0;
    qint64 m_lastSecond = 0; // the newest second counted, in seconds since the epoch
    int m_offset = 0;        // the UTC offset of the newest replayed frame
    BusMode m_bus = BusMode::Unknown;
};

// The words beside the chart.
namespace BusLoadText {

// "37/s at 14:03:07", for KNX with the share of the line: "37/s (74 %) at 14:03:07"
QString peak(const BusLoadSeries::Peak &peak, BusMode bus);
// What the chart shows, its mean and its highest peak: "Live bus, the last 10 minutes: 12.4 telegrams/s
// (25 % of 50/s) on average, at most 37/s (74 %) at 14:03:07"
QString summary(const BusLoadSeries::Snapshot &shot);

} // namespace BusLoadText
