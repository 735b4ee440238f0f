#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// One command of the gateway's command mode, as cut from the byte stream of one peer.
struct GatewayCommand
{
    enum class Kind {
        Probe,         // "@q"
        OpeningStep,   // one of the six opening commands; `step` says which (0 to 5)
        Monitor,       // "@MA"
        Write,         // "@W", n, n telegram bytes; `telegram` holds them
        BadWrite,      // "@W" with a length above the limit; the length byte is consumed, nothing more
        KeepAlive,     // "@Keep_alive"
        FirmwareStart, // "@" and byte 17
        Other,         // a well-formed command without a meaning here ("@F1", "@Y5"); acknowledged
        Garbage,       // bytes that start no command; skipped
    };
    Kind kind = Kind::Garbage;
    int step = -1;
    QByteArray bytes; // everything this command consumed from the stream
    QByteArray telegram;
};

// Cuts a byte stream into gateway commands. Commands carry no terminator and may arrive in any number of
// pieces (UDP datagram boundaries mean nothing; a serial line splits anywhere), so the parser keeps an
// incomplete command until the rest comes. Bytes that cannot start a command are handed out as Garbage
// at once, so a stray byte never blocks the commands behind it.
//
// The caller takes commands one at a time with next(): after a command that switches the gateway into
// another mode ("@MA", "@" 17) the rest of the stream belongs to that mode and is taken with takePending().
class CommandParser
{
public:
    static constexpr int MaxTelegram = 16;

    void append(QByteArrayView bytes) { m_buffer.append(bytes); }
    std::optional<GatewayCommand> next();
    QByteArray takePending();
    void clear() { m_buffer.clear(); }
    qsizetype pendingSize() const { return m_buffer.size(); }

private:
    GatewayCommand take(GatewayCommand::Kind kind, qsizetype length, int step = -1);

    QByteArray m_buffer;
};
