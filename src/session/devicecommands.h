#pragma once

#include "devicecaptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

enum class BusMode : quint8;
struct AppState;
class ChannelDispatch;
class DeviceTable;
class EventLog;
class TelegramStore;

// The command cells of the device table: a click on a cell whose role is on, off, up, down, stop, more or
// less ("ON  ", "OFF ", "UP  ", "DOWN", "STOP", "MORE", "LESS") sends the telegram learned for that row and
// command with the gateway's write command "@W" and logs the gateway's reply. A slot with nothing learned
// sends nothing. In KNX mode the row's status cell shows the commanded state once its telegram has gone out,
// and MORE and LESS send the dimming telegram and then the switch-on one. Clicks act only while a session is
// open.
class DeviceCommands
{
public:
    // The most telegram bytes one write command carries; a longer telegram is cut.
    static constexpr qsizetype MaxTelegram = 16;
    // The reply read after a telegram, and after a KNX dimming telegram.
    static constexpr qint64 ReplyLength = 1;
    static constexpr int ReplyTimeout = 16;
    static constexpr qint64 DimReplyLength = 1024;
    static constexpr int DimReplyTimeout = 9;

    // What a command cell's role asks for.
    struct Command
    {
        int slot;            // the telegram store slot it replays
        bool dims;           // KNX: the dimming telegram first, then the switch-on one
        QColor statusColour; // KNX: the status cell it shows, unless it dims
        QString statusText;
    };
    // Nothing for CommandRole::None.
    static std::optional<Command> commandFor(CommandRole role);

    // "@W", the telegram's length n and its bytes, cut to MaxTelegram.
    static QByteArray writeCommand(QByteArrayView tlg);
    // The echo in the log: "@W", then n and the telegram as hex pairs each followed by a blank.
    static QByteArray writeEcho(QByteArrayView tlg);

    DeviceCommands(const AppState &state, ChannelDispatch &dispatch, EventLog &log, DeviceTable &table,
                   const TelegramStore &rowTlg);

    // Runs before a command goes out: the receive loop handles the frames that have already come, so that
    // the reply read after the command starts with what the gateway sends next. Runs again before the
    // switch-on telegram of MORE and LESS, for the frames that followed the dimming telegram's reply.
    void setBeforeSend(std::function<void()> beforeSend) { m_beforeSend = std::move(beforeSend); }

    // A click on cell (row, col) of the table.
    void cellClicked(int row, int col);
    // Sends the telegram with the write command and echoes it (no line end: the reply completes the line).
    void writeTlg(const QByteArray &tlg);

private:
    void readReply(qint64 length, int timeout);

    const AppState &m_state;
    ChannelDispatch &m_dispatch;
    EventLog &m_log;
    DeviceTable &m_table;
    const TelegramStore &m_rowTlg;
    std::function<void()> m_beforeSend;
    bool m_running = false;
};
