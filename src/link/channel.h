#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QObject>

#include <chrono>
#include <functional>

struct AppState;
class EventLog;
class Frontend;

// What the gateway link keeps for both channels. Only the link writes it.
struct LinkState
{
    // Bytes received and not yet handed out: both channels append at the end and hand out from the front.
    QByteArray SerBuffer;
};

// What the serial and the UDP channel share: the receive buffer SerBuffer, filled at its end and handed
// out from its front; the bounded wait of a read; the flush dump; the state a close leaves behind.
class Channel : public QObject
{
    Q_OBJECT

public:
    // A read's wait budget is this much time for each unit of its `timeout`.
    static constexpr std::chrono::milliseconds WaitUnit{100};

    static constexpr QLatin1String IdleCaption{"Ponteva"};
    static constexpr QLatin1String KnxCaption{"Ponteva - KNX MODE"};
    static constexpr QLatin1String ScsCaption{"Ponteva - SCS MODE"};

signals:
    // Bytes may have arrived: wakes a waiting read.
    void arrived();

protected:
    Channel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend, QObject *parent);

    // The first `length` bytes of SerBuffer (all of it when shorter); the rest stays.
    QByteArray handOut(qint64 length);
    // Polls once, then again until SerBuffer holds `length` bytes or `timeout` units have passed; after a
    // poll that brought nothing it waits for arrived() or the deadline. Then hands out.
    // `poll` moves what has arrived into SerBuffer and tells whether it brought anything.
    QByteArray readWait(qint64 length, int timeout, const std::function<bool()> &poll);
    // Logs the count and the hex of SerBuffer (when not empty) and empties it.
    void dumpSerBuffer();
    // busMode and the caption of a closed channel.
    void showClosed();

    AppState &m_state;
    LinkState &m_link;
    EventLog &m_log;
    Frontend &m_frontend;
};
