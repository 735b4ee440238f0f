#pragma once

#include <QtGlobal>

class ActivityState;
struct AppState;
class ChannelDispatch;
class EventLog;
class ReceiveLoop;

// The serial monitor turns the log pane into a terminal on the gateway: "@MA" switches the gateway to its
// text console, the receive loop shows what it sends as it comes, and every key typed in the log pane goes
// to it as one byte. Works on the chosen channel, serial or UDP. Nothing is sent to leave the console:
// switching the monitor off closes the channel.
class SerialMonitor
{
public:
    static constexpr qint64 ReplyLength = 1024;
    static constexpr int ReplyTimeout = 5;

    SerialMonitor(AppState &state, ActivityState &activity, ChannelDispatch &dispatch, EventLog &log,
                  ReceiveLoop &loop);

    // The "serial monitor" button: on from the idle window, off while the monitor runs.
    void serMonitorClicked();
    // A key typed in the log pane, as its one-byte code (Enter 13, Backspace 8): sent while the monitor runs.
    void keyTyped(char code);

    bool running() const { return m_running; }

private:
    void monitorOn();
    void monitorOff();

    AppState &m_state;
    ActivityState &m_activity;
    ChannelDispatch &m_dispatch;
    EventLog &m_log;
    ReceiveLoop &m_loop;
    bool m_running = false;
};
