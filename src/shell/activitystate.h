#pragma once

#include <QObject>
#include <QString>

// What the tool is doing with the gateway's link, or instead of it.
enum class Activity : quint8 {
    Idle,
    Opening,        // "Open channel" (or a reconnect) connects and sends the opening
    Session,        // a session is open: the receive loop decodes the bus
    Monitor,        // the serial monitor
    Query,          // "query firmware"
    FirmwareUpdate, // from the file's check to the version asked after the end frame
    Replay,         // a bus capture feeds the log and the table; the link stays closed
    Reconnecting,   // a lost session is being looked for; the operator's own start ends it
};

// The one place that says what runs and what may start from it. Every start asks start() first, every
// end goes through end() or become(), and every change is told once by changed(). The rule:
//   - the operator's starts (opening, monitor, query, firmware update, replay) come from Idle or
//     Reconnecting, which they end;
//   - an opening becomes a session, or falls back to what it came from (Idle, or Reconnecting when the
//     link watch made it);
//   - a session ends in Idle, or in Reconnecting when its link was lost;
//   - the configuration link's exchanges (download, upload, the clock) have a socket of their own and
//     run beside anything but a firmware update or a replay, which in turn do not start during one.
// linkMode and fwState stay what they are to the receive loop and the transfer; this is what the window
// and the starts go by.
class ActivityState : public QObject
{
    Q_OBJECT

public:
    Activity current() const { return m_current; }
    bool is(Activity activity) const { return m_current == activity; }

    // Whether `next` may start now.
    bool mayStart(Activity next) const;
    // Starts `next` when the rule allows it: true then, false with nothing changed otherwise.
    bool start(Activity next);
    // A step within what runs: an opening that became a session, a session lost and being looked for.
    void become(Activity next);
    // What runs ends: back to Idle.
    void end() { become(Activity::Idle); }

    bool exchanging() const { return m_exchanging; }
    bool mayExchange() const;
    void setExchanging(bool on);

    // The link is held by something that is not the operator's to interrupt with another start.
    bool linkBusy() const { return m_current != Activity::Idle && m_current != Activity::Reconnecting; }

    // "idle", "session open", "replaying a bus capture" ...: the status bar's words.
    static QString text(Activity activity);

signals:
    void changed(Activity current);
    void exchangingChanged(bool on);

private:
    Activity m_current = Activity::Idle;
    bool m_exchanging = false;
};
