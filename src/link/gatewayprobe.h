#pragma once

#include <QByteArray>
#include <QtGlobal>

struct AppState;
class Channel;
class EventLog;
class Frontend;

// Asks the gateway who it is ("@q"), logs the firmware version it reports and takes the bus from it:
// a version beginning "KNX" is a KNX gateway, any other an SCS one. Runs at the end of every connect, on
// the channel being connected; the channel stays open whatever the outcome.
class GatewayProbe
{
public:
    enum class Result {
        Answered,   // connect result 0
        NoAnswer,   // connect result 1
        WriteFailed // the channel could not send; its connect reports that itself
    };

    // Whether a "@q" the channel could not send ends the probe (UDP) or the probe reads on regardless,
    // as the serial channel reports no write failure.
    enum class OnWriteFailure { ReadOn, Stop };

    static constexpr qint64 ReplyLength = 1024;
    static constexpr int ReplyTimeout = 5;

    GatewayProbe(AppState &state, EventLog &log, Frontend &frontend);

    Result run(Channel &channel, OnWriteFailure onWriteFailure);
    // The firmware version the gateway reported; empty when it reported none.
    const QByteArray &version() const { return m_version; }

private:
    AppState &m_state;
    EventLog &m_log;
    Frontend &m_frontend;
    QByteArray m_version;
};
