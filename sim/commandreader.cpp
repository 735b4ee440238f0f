/*
 * Judges each command the parser cuts and turns the outcome into events. append() feeds the parser
 * or, while the reader is thrown off, drops the bytes and queues a note. next() empties that queue
 * before it cuts another command, so reports are handed out in the order they were queued.
 */
#include "commandreader.h"

namespace {
constexpr int ShownBytes = 16;

QString hex(QByteArrayView bytes)
{
    QString text = QString::fromLatin1(
        bytes.first(std::min<qsizetype>(bytes.size(), ShownBytes)).toByteArray().toHex(' ').toUpper());
    if (bytes.size() > ShownBytes)
        text += QStringLiteral(" ...");
    return text;
}

ReadEvent note(const QString &text)
{
    return {ReadEvent::Kind::Note, {}, text};
}
} // namespace

void CommandReader::append(QByteArrayView bytes, qint64 nowMs)
{
    // Dropped bytes move m_lastByteAt too, so the quiet time counts from the last byte received.
    // With a pause of 200 ms and an error at 0, bytes at 150 and 300 are both dropped, and a byte
    // at 500 is read again.
    const bool afterPause = m_lastByteAt && nowMs - *m_lastByteAt >= m_policy.resyncPause.count();
    if (m_thrownOff) {
        if (!afterPause) {
            m_lastByteAt = nowMs;
            m_events.push_back(note(QStringLiteral("%1 byte(s) dropped, still thrown off: %2")
                                        .arg(bytes.size())
                                        .arg(hex(bytes))));
            return;
        }
        m_thrownOff = false;
        m_events.push_back(note(QStringLiteral("back in step after a pause")));
    }
    m_lastByteAt = nowMs;
    m_parser.append(bytes);
}

std::optional<QString> CommandReader::breach(const GatewayCommand &command) const
{
    using Kind = GatewayCommand::Kind;
    switch (command.kind) {
    case Kind::Garbage:
        return QStringLiteral("bytes that start no command: %1").arg(hex(command.bytes));
    case Kind::Other:
        return QStringLiteral("unknown command %1 (%2)")
            .arg(QString::fromLatin1(command.bytes), hex(command.bytes));
    case Kind::BadWrite:
        return QStringLiteral("@W with %1 telegram bytes (at most %2)")
            .arg(quint8(command.bytes.back()))
            .arg(CommandParser::MaxTelegram);
    case Kind::KeepAlive:
        if (!m_policy.keepAliveAllowed)
            return QStringLiteral("@Keep_alive, which has no place on this link");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

void CommandReader::throwOff(const QString &error)
{
    // Emptying the parser keeps the tail of the broken data from being joined to the first bytes
    // read after the pause.
    const QByteArray rest = m_parser.takePending();
    QString text = error;
    if (!rest.isEmpty())
        text += QStringLiteral("; %1 byte(s) after it dropped: %2").arg(rest.size()).arg(hex(rest));
    m_events.push_back({ReadEvent::Kind::ProtocolError, {}, text});
    m_thrownOff = true;
}

std::optional<ReadEvent> CommandReader::next()
{
    if (m_events.empty() && !m_thrownOff) {
        // Only one command is cut per call, so after one that switches mode the bytes behind it
        // are still there for takePending().
        if (auto command = m_parser.next()) {
            const auto error = breach(*command);
            if (!error)
                return ReadEvent{ReadEvent::Kind::Command, *command, {}};
            if (m_policy.strict) {
                throwOff(*error);
            } else {
                // The breach is queued ahead of its command, so the caller hears of it before
                // acting on the command.
                m_events.push_back({ReadEvent::Kind::ProtocolError, {}, *error});
                m_events.push_back({ReadEvent::Kind::Command, *command, {}});
            }
        }
    }
    if (m_events.empty())
        return std::nullopt;
    ReadEvent e = std::move(m_events.front());
    m_events.pop_front();
    return e;
}
