#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts what the configuration link receives into the gateway's messages. The gateway sends each record
// and reply in a segment of its own, but TCP may still deliver two of them in one read, or a record and
// "#eof", or cut a message anywhere.
//
// A record's braces tell where it ends: a closing brace that closes the outermost one, followed by nothing
// but blanks and line ends before a "#", ends a message there. Braces and "#" inside a quoted value do not
// count. What a read leaves at its end is handed out when it is whole: its braces opened and closed again,
// or a reply that needs none ("#eof", "#ok"). Anything else may be the front of a message cut by the
// network, so it is held until more bytes come (or the owner flushes it after a quiet moment). So a
// message that arrives alone comes out exactly as it arrived, and no byte is ever dropped: the messages
// handed out, joined, are the bytes taken.
class ReplySplitter
{
public:
    // A message left open for longer is taken as it is.
    static constexpr qsizetype maxHeld = 64 * 1024;

    // Takes received bytes; returns every message now complete, in order.
    QList<QByteArray> take(QByteArrayView received);
    // Bytes of a message that may not be whole yet.
    bool isHolding() const { return !m_held.isEmpty(); }
    // Hands the held bytes out as one message (empty when none are held).
    QByteArray flush();
    // Forgets everything, for a new connection.
    void clear();

private:
    void restart();

    QByteArray m_held;       // the current message, from its start
    qsizetype m_scanned = 0; // bytes of m_held already looked at
    int m_depth = 0;         // open braces outside quotes
    bool m_braced = false;   // the current message has opened a brace
    bool m_quoted = false;   // inside a quoted value (only counted inside braces)
    bool m_closed = false;   // the outermost brace closed, and only blanks followed so far
};
