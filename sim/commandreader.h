#pragma once

#include "commandparser.h"

#include <QString>
#include <chrono>
#include <deque>
#include <optional>

// What one reading of the command stream gives: a command to carry out, a breach of the protocol, or a
// note on what became of bytes that were not read as commands.
struct ReadEvent
{
    enum class Kind { Command, ProtocolError, Note };
    Kind kind = Kind::Note;
    GatewayCommand command;
    QString text;
};

// The gateway's command reader on one peer's byte stream: the commands cut by CommandParser, judged against
// the protocol.
//
// Strict (the gateway's way): bytes that are no command (stray bytes, line ends, "@F1", "@W" with more than
// 16 bytes, "@Keep_alive" where keep-alives have no place) are a protocol error, and the reader is thrown
// off: it drops what it holds and every byte after it until the stream has been quiet for the resync
// pause; the first byte after such a pause starts afresh. Between the bytes of one command there is no
// time limit: a UART has none, and datagram boundaries mean nothing.
//
// Lenient: the same breaches are reported, but stray bytes are skipped and the odd commands are handed out
// for the caller to forgive.
//
// Time comes in from the caller (milliseconds of any steady clock), so the reader itself is pure.
class CommandReader
{
public:
    struct Policy
    {
        bool strict = true;
        bool keepAliveAllowed = true; // "@Keep_alive" is a command of the UDP link only
        std::chrono::milliseconds resyncPause{200};
    };

    explicit CommandReader(Policy policy) : m_policy(policy) {}

    void append(QByteArrayView bytes, qint64 nowMs);
    std::optional<ReadEvent> next();

    bool hasIncomplete() const { return m_parser.pendingSize() > 0; }
    bool thrownOff() const { return m_thrownOff; }
    // After a command that switches mode: the rest of the stream belongs to that mode.
    QByteArray takePending() { return m_parser.takePending(); }

private:
    void throwOff(const QString &error);
    std::optional<QString> breach(const GatewayCommand &command) const;

    Policy m_policy;
    CommandParser m_parser;
    std::deque<ReadEvent> m_events;
    bool m_thrownOff = false;
    std::optional<qint64> m_lastByteAt;
};
