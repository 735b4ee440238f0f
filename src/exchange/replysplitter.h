#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Cuts what the configuration link receives into the gateway's messages. The gateway sends each record
// and reply in a segment of its own, but TCP may still deliver several in one read, or cut one anywhere.
//
// A record is any text that holds the keys "device", "type", "maxp" and "descr", each with a quoted value;
// braces around it are optional and the keys come in any order. Outside quoted values, a message ends
//   - before a "#" (every reply and every record that starts with a command word starts with one),
//   - before a "{" that follows a closed brace or a record whose keys are all there,
//   - before a key that the message already holds: the next record starts with it.
// What a read leaves at its end is held only while it may still be growing into a record: a quoted text
// is open, or the record's keys are not all there yet. A record whose keys are all there, a brace opened
// and closed again, "#eof" and "#ok" are handed out at once; so are the blanks, commas and closing braces
// that may follow a record handed out before its closing brace came (isRemnant). A read that starts with
// "#" starts a new message, so a record whose end never came cannot swallow the "#eof" after it. No byte
// is ever dropped: the messages handed out, joined, are the bytes taken.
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

    // Only blanks, commas and closing braces: what is left of a record read before its end came.
    static bool isRemnant(QByteArrayView message);

private:
    // The message under way ends before position `end` of m_held; the next one starts there.
    void cut(QList<QByteArray> &messages, qsizetype &start, qsizetype end);
    void closeQuoted(QList<QByteArray> &messages, qsizetype &start, qsizetype end);
    bool keysComplete() const;
    void restart();

    QByteArray m_held;         // the current message, from its start
    qsizetype m_scanned = 0;   // bytes of m_held already looked at
    int m_depth = 0;           // open braces outside quotes
    bool m_closed = false;     // an outermost brace has closed
    bool m_quoted = false;     // inside a quoted text
    qsizetype m_quoteAt = 0;   // where that quoted text opened
    bool m_afterColon = false; // the next quoted text is a value
    int m_lastKey = -1;        // the record key the last key text named, or -1
    quint8 m_keys = 0;         // record keys met, one bit each
    quint8 m_valued = 0;       // record keys whose value has closed
};
