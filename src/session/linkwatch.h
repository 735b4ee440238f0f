#pragma once

#include "gatewayping.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class ActivityState;
struct AppState;
class EventLog;
class GatewayLink;
class LiveClock;
class SerialMonitor;
class SessionControl;

// Watches an open session's link, and brings it back. When the serial device disappears (the port reports
// a resource error) or the network says that the UDP gateway cannot be reached (its port closed, its host
// unreachable), it logs one line and closes the session as "Close channel" does. Silence is never a loss:
// a gateway owes no answer to a keep-alive, and a quiet bus sends nothing. With reconnecting on, it then
// asks the gateway every RetryInterval whether it is back (a ping that never holds the window) and, once it
// answers, opens the session again. A gateway that answers the ping but refuses the opening is asked again
// after twice the time each time, up to MaxRetryInterval, rather than sent the opening every
// RetryInterval for ever. Attempts are logged at most once per AttemptLogInterval. The table and the log
// stay as they are throughout.
//
// The loss is noticed inside the link's reads; the session is closed only once the link is free again.
// While it retries the activity is Reconnecting; anything else that starts meanwhile ends the retrying, and
// before the operator opens the channel, the monitor, a query, an update or a replay, stopRetrying() must
// run, so that no ping holds the port they open.
class LinkWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RetryInterval{2000};
    static constexpr std::chrono::milliseconds MaxRetryInterval{60000};
    static constexpr std::chrono::milliseconds AttemptLogInterval{60000};
    // How soon a loss noticed inside a channel operation is looked at again.
    static constexpr std::chrono::milliseconds BusyRecheck{10};

    LinkWatch(AppState &state, ActivityState &activity, GatewayLink &link, SessionControl &session,
              EventLog &log, const LiveClock &clock, QObject *parent = nullptr);

    // The serial monitor, ended when its serial device disappears (it is not reopened).
    void watchMonitor(SerialMonitor &monitor) { m_monitor = &monitor; }

    // Reconnect automatically; turning it off also ends retrying.
    void setReconnect(bool on);
    bool reconnect() const { return m_reconnect; }

    bool retrying() const { return m_retry.isActive(); }
    int attempts() const { return m_attempts; }
    // The time from one attempt to the next now.
    std::chrono::milliseconds retryInterval() const { return m_retry.intervalAsDuration(); }
    // The time to the next attempt after an opening was refused once more.
    static std::chrono::milliseconds backedOff(std::chrono::milliseconds interval);
    // Ends retrying, cancelling a ping under way: the operator takes the link.
    void stopRetrying();

    // The channel chosen now, as the log names it: "COM1 (/dev/ttyS0)", "UDP gateway 192.168.1.20".
    QString channelName() const;

signals:
    void retryingChanged(bool retrying);

private:
    void lost(const QString &why);
    void closeLostSession();
    void endLostMonitor();
    void attempt();
    void pinged(bool answered);

    AppState &m_state;
    ActivityState &m_activity;
    GatewayLink &m_link;
    SessionControl &m_session;
    EventLog &m_log;
    const LiveClock &m_clock;
    SerialMonitor *m_monitor = nullptr;
    bool m_monitorLossPending = false;
    GatewayPing m_ping;
    QTimer m_retry;
    bool m_reconnect = true;
    QString m_lossPending;
    bool m_reopening = false;
    int m_attempts = 0;
    qint64 m_lastAttemptLog = 0;
    bool m_attemptLogged = false;
};
