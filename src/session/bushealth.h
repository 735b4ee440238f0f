#pragma once

#include "appstate.h"

#include <QString>

#include <array>
#include <chrono>

class LiveClock;
struct HandledFrame;

// How the bus is doing, counted from the frames handled (read in a session, or replayed): telegrams a
// second over the last Window, the frames that came cut short, and the frames whose check byte is wrong
// (counted only; what the decoders do with them does not change). Rates are kept in Slots of equal length,
// so a telegram costs an increment whatever the rate.
class BusHealth
{
public:
    static constexpr std::chrono::milliseconds Window{10000};
    static constexpr int Slots = 100;
    // What a KNX twisted-pair line carries at most, in telegrams a second.
    static constexpr double KnxLineCapacity = 50;
    // A bus quiet for this long is shown as such: the rate over the window reads 0 by then.
    static constexpr std::chrono::milliseconds QuietShown = Window;

    explicit BusHealth(const LiveClock &clock);

    // A frame handled: a telegram when anything of it came, a cut frame when less came than announced.
    void frame(const HandledFrame &frame);
    // Starts counting afresh: the operator opened a session.
    void reset();

    // Telegrams a second over the last Window, or over the time since counting began when that is shorter.
    double telegramsPerSecond() const;
    qint64 telegrams() const { return m_telegrams; }
    qint64 cutFrames() const { return m_cutFrames; }
    qint64 wrongCheckBytes() const { return m_wrongCheckBytes; }
    // Milliseconds since the last telegram, or since counting began when none has come.
    qint64 quietMs() const;

private:
    qint64 slotOf(qint64 ms) const { return ms / SlotMs; }
    // Empties the slots that the time since the last update has passed by.
    void advance(qint64 slot);

    static constexpr qint64 SlotMs = Window.count() / Slots;

    const LiveClock &m_clock;
    std::array<qint64, Slots> m_slots{};
    qint64 m_lastSlot = 0; // the slot the newest telegram went into
    qint64 m_startMs = 0;  // when counting began
    qint64 m_lastFrameMs = 0;
    qint64 m_telegrams = 0;
    qint64 m_cutFrames = 0;
    qint64 m_wrongCheckBytes = 0;
};

// The status bar's words, made from the link and the counts.
namespace BusStatusText {

// "COM2 /dev/ttyUSB0", "UDP 192.168.1.20"
QString channel(qint16 commPort, const QString &serialDevice, const QString &udpAddress);
// "KNX", "SCS", "bus not known"
QString busMode(BusMode busMode);
// "12.4 telegrams/s", for KNX with the share of the line: "12.4 telegrams/s (25 % of 50/s)"
QString rate(double perSecond, BusMode busMode);
// "cut frames 0, check byte wrong 3"
QString faults(qint64 cutFrames, qint64 wrongCheckBytes);
// "no telegram for 45 s", "no telegram for 1 min 20 s", "no telegram for 2 h 5 min"
QString quiet(qint64 ms);
// In a session: the rate, or once the bus has been quiet for BusHealth::QuietShown, how long it has been.
QString traffic(const BusHealth &health, LinkMode linkMode, BusMode busMode);

} // namespace BusStatusText
