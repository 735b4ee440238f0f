#pragma once

#include <QByteArray>

#include <functional>

struct AppState;
class EventLog;
class Frontend;

// Asks the gateway who it is ("@q"), logs the firmware version it reports and takes the bus from it:
// a version beginning "KNX" is a KNX gateway, any other an SCS one. Runs at the end of every connect, on
// the channel being connected; the channel stays open whatever the outcome.
class GatewayProbe
{
public:
    // The operations of the channel being connected.
    struct Link
    {
        // False when the bytes could not be sent at all.
        std::function<bool(const QByteArray &)> write;
        std::function<QByteArray(qint64 length, int timeout)> readWait;
        std::function<void()> flush;
    };

    enum class Result {
        Answered,   // connect result 0
        NoAnswer,   // connect result 1
        WriteFailed // the channel could not send; its connect reports that itself
    };

    static constexpr qint64 ReplyLength = 1024;
    static constexpr int ReplyTimeout = 5;

    GatewayProbe(AppState &state, EventLog &log, Frontend &frontend);

    Result run(const Link &link);

private:
    AppState &m_state;
    EventLog &m_log;
    Frontend &m_frontend;
};
