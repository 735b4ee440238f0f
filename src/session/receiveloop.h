#pragma once

#include "sessionframe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

struct AppState;
class DeviceTable;
class EventLog;
class FirmwareTransfer;
class GatewayLink;
class TelegramStore;

// The receive loop: the tick of Timer1, a 2 ms precise timer that runs while a session, the serial monitor
// or a firmware transfer is active. Each tick, in this order:
//   1. during a firmware transfer, hands the gateway's next reply frame (or the silence) to the transfer;
//      otherwise counts towards the UDP keep-alive;
//   2. idle: drops up to 16 received bytes (not during a transfer, whose replies they may be); monitor:
//      logs up to 16 as they come; session: reads a frame (a length byte N and N bytes), logs its
//      payload in hex, hands it to the decoder of busMode and tells what it found (frameHandled); then,
//      while whole frames wait and BacklogBudget has not run out, the next ones in the same way.
//
// A backlog (ticks come late on a loaded machine, or the bus is busier than the ticks) is so worked off in
// one tick instead of one frame a tick, and the frames come out exactly as one a tick would have handled
// them. Only the tick's first frame may wait for its missing bytes: a frame that has not all come is left
// for the next tick, which waits for it as always, so that the budget keeps the window painting.
//
// Frames carry no start mark, so a tick must never start in the middle of another reader's bytes: a tick
// does nothing when it would run inside another tick or inside any wait or write of the link (the link's
// waits run a local event loop in which timers fire). A command waiting for its reply so gets its own bytes.
//
// A session or the monitor that has nothing to read lets Timer1 sleep: after a tick that left nothing
// received unread and no firmware to serve, the ticks pause until the channel reports an arrival or a
// failure, or, on the UDP channel, until the tick on which the keep-alive is due. The ticks slept count
// towards the keep-alive on waking, so it goes out when it would have with every tick run. A quiet bus so
// costs nothing between its telegrams, which are read the moment they come rather than at the next tick.
class ReceiveLoop : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds Interval{2};
    // Bytes a tick takes outside a session (dropped when idle, shown by the monitor).
    static constexpr qint64 TextChunk = 16;
    // Wait budget for the rest of a frame whose length byte has come.
    static constexpr int FrameTimeout = 5;
    // How long a session tick goes on taking whole frames that wait, counted from the tick's start.
    static constexpr std::chrono::microseconds BacklogBudget{4000};

    ReceiveLoop(AppState &state, GatewayLink &link, EventLog &log, DeviceTable &table, TelegramStore &rowTlg,
                QObject *parent = nullptr);

    // How long a session tick goes on taking frames that wait; 0 takes one frame a tick.
    void setBacklogBudget(std::chrono::microseconds budget) { m_backlogBudget = budget; }

    // The transfer whose replies the firmware branch serves while it runs; null for none.
    void setFirmwareTransfer(FirmwareTransfer *transfer) { m_transfer = transfer; }

    // Timer1 at its 2 ms interval.
    void start();
    void stop();
    // Timer1 runs: it ticks or sleeps.
    bool isActive() const { return m_timer.isActive() || m_sleeping; }
    bool sleeping() const { return m_sleeping; }

    // One tick of Timer1.
    void tick();

    // Handles, one after the other, the session frames whose bytes had come when the call began, so that
    // what arrives next belongs to whatever is sent now. Nothing outside a session or inside a tick.
    void handleReceived();

    // The last bytes a tick read from the gateway.
    const QByteArray &rxData() const { return m_rxData; }
    // Ticks that ran, and ticks that found the link or another tick running and did nothing.
    quint64 ticks() const { return m_ticks; }
    quint64 deferredTicks() const { return m_deferredTicks; }

signals:
    // A session frame was read and handled: logged and decoded when anything of it came, or cut short
    // before its first byte. A length byte of 0 is no frame.
    void frameHandled(const HandledFrame &frame);

private:
    bool firmwareRunning() const;
    void serveFirmware();
    // Step 2 in a session: the frames that wait, within the backlog budget.
    void readFrames();
    // One frame. Returns the bytes taken from the link, the length byte included.
    qint64 readFrame();
    // Whether the receive buffer holds a whole frame, after polling for as long as polls bring bytes.
    bool wholeFrameWaits();
    // After a tick that ran: whether nothing waits to be read or served.
    bool mayRest() const;
    void sleep();
    // The channel reported something, or the keep-alive is due: the ticks slept are counted and Timer1
    // ticks again, at once.
    void wake();

    AppState &m_state;
    GatewayLink &m_link;
    EventLog &m_log;
    DeviceTable &m_table;
    TelegramStore &m_rowTlg;
    FirmwareTransfer *m_transfer = nullptr;
    std::chrono::microseconds m_backlogBudget = BacklogBudget;

    QTimer m_timer{this};
    // While asleep: wakes the loop at once on an arrival, or when the keep-alive is due; and when the sleep
    // began.
    QTimer m_wakeTimer{this};
    QElapsedTimer m_asleepSince;
    quint64 m_sendsBeforeSleep = 0;
    bool m_sleeping = false;
    QByteArray m_rxData;
    bool m_inTick = false;
    quint64 m_ticks = 0;
    quint64 m_deferredTicks = 0;
};
