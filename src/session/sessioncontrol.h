#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <array>

class ActivityState;
struct AppState;
class ChannelDispatch;
class EventLog;
class ReceiveLoop;

// The operator's session: "Open channel" connects, identifies the gateway and sends the six opening
// commands, each of which the gateway must acknowledge with a reply beginning "k"; then the receive loop
// takes over. "Close channel" ends it. "query firmware" only connects, identifies and closes again.
//
// A refused step 1 still lets step 2 go out; any other refusal skips the steps after it. The opening waits
// for each reply, and the link's waits hold user input back, so no second sequence can start inside the
// first; a handler entered anyway (from a nested event loop) does nothing.
class SessionControl
{
public:
    struct OpeningStep
    {
        // Written one after the other (step 1 is "@" and byte 22 as two writes).
        std::array<QByteArrayView, 2> writes;
        QByteArrayView echo;
        // Sent even after a refusal of the step before.
        bool always;
        // The gateway forwards bus frames from its acknowledgement on: they may follow it in the same wait.
        bool framesFollow;
    };
    static constexpr std::array<OpeningStep, 6> OpeningSteps{{
        {{"@", "\x16"}, "@0x16", true, false},
        {{"@MX", {}}, "@MX", true, false},
        {{"@F0", {}}, "@F0", false, false},
        {{"@b", {}}, "@b", false, false},
        {{"@Y0", {}}, "@Y0", false, false},
        {{"@l", {}}, "@l", false, true},
    }};
    static constexpr qint64 ReplyLength = 1024;
    static constexpr int ReplyTimeout = 5;

    SessionControl(AppState &state, ActivityState &activity, ChannelDispatch &dispatch, EventLog &log,
                   ReceiveLoop &loop);

    // What came of "Open channel".
    enum class Opening {
        Opened,     // the session runs
        NotReached, // the channel did not open, or the gateway did not answer the probe
        Refused,    // the gateway answered, but did not acknowledge the opening
        NotStarted, // something else runs, or an opening already does
    };

    // A reply that acknowledges a command: it begins with a lower-case "k".
    static bool isAcknowledgement(QByteArrayView reply) { return reply.startsWith('k'); }

    // Open channel, when the activity lets an opening start. A failed opening goes back to the activity it
    // started from (idle, or reconnecting).
    Opening openClicked();
    // Close channel. Only while a session is open.
    void closeClicked();
    // The connect's result: 0 when the gateway answered.
    qint16 queryClicked();

    // The opening or the query is under way.
    bool running() const { return m_running; }

private:
    AppState &m_state;
    ActivityState &m_activity;
    ChannelDispatch &m_dispatch;
    EventLog &m_log;
    ReceiveLoop &m_loop;
    bool m_running = false;
};
