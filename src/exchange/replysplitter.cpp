/*
 * Gathers received bytes in m_held and scans them character by character, cutting off a message
 * wherever a new one is seen to begin. The scan state (open quote, brace depth, keys and values
 * met) lives in members, so it carries over from one read to the next. take() drives the scan,
 * closeQuoted() decides whether a quoted text is a key or a value, and cut() hands out a message
 * and resets the state through restart().
 */
#include "replysplitter.h"

#include "configmessages.h"

#include <array>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The four keys of a device record, each with its quotes; -1 for any other text.
int recordKey(QByteArrayView quoted)
{
    using namespace ConfigMessages;
    const std::array<QByteArrayView, 4> keys{deviceKey, typeKey, maxpKey, descrKey};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (quoted == keys[k])
            return int(k);
    }
    return -1;
}

// One bit for each entry of recordKey()'s list: device 1, type 2, maxp 4, descr 8.
constexpr quint8 allKeys = 0x0F;

} // namespace

QList<QByteArray> ReplySplitter::take(QByteArrayView received)
{
    QList<QByteArray> messages;
    qsizetype start = 0;
    // Also the index where the new bytes begin, since m_scanned equals the held length between
    // calls. A local copy, because cut() zeroes the member.
    const qsizetype from = m_scanned;
    m_held.append(received);
    // The gateway starts every reply in a segment of its own: a read that starts with "#" starts a new
    // message, whatever the one held was waiting for.
    if (from > 0 && received.startsWith('#'))
        cut(messages, start, from);
    for (qsizetype i = from; i < m_held.size(); ++i) {
        const char c = m_held.at(i);
        if (m_quoted) {
            if (c == '"')
                closeQuoted(messages, start, i);
            continue;
        }
        if (isSpace(c))
            continue;
        if (c == '#' && i > start) {
            cut(messages, start, i);
        } else if (c == '{' && m_depth == 0 && (m_closed || keysComplete())) {
            cut(messages, start, i);
        }
        switch (c) {
        case '"':
            m_quoted = true;
            m_quoteAt = i;
            continue; // a value may follow the colon
        case ':':
            m_afterColon = true;
            continue;
        case '{':
            ++m_depth;
            break;
        case '}':
            if (m_depth > 0 && --m_depth == 0)
                m_closed = true;
            break;
        default:
            break;
        }
        // Any other character ends the wait for a quoted value: in "maxp":5 the 5 does, so the
        // next quoted text is taken as a key.
        m_afterColon = false;
    }
    const QByteArrayView rest = QByteArrayView(m_held).sliced(start);
    const bool whole = !m_quoted && ((m_closed && m_depth == 0) || keysComplete() || isRemnant(rest) ||
                                     rest.startsWith(ConfigMessages::endOfDevices) ||
                                     rest.startsWith(ConfigMessages::acknowledged));
    if (whole || rest.size() > maxHeld) {
        if (!rest.isEmpty())
            messages.append(rest.toByteArray());
        m_held.clear();
        restart();
    } else {
        m_held.remove(0, start);
        // Positions count from the start of m_held, so they shift with the removed bytes: a quote
        // opened at 120 is at 20 once 100 bytes are gone.
        m_quoteAt -= start;
        m_scanned = m_held.size();
    }
    return messages;
}

void ReplySplitter::closeQuoted(QList<QByteArray> &messages, qsizetype &start, qsizetype end)
{
    m_quoted = false;
    if (m_afterColon) {
        m_afterColon = false;
        if (m_lastKey >= 0)
            m_valued |= quint8(1 << m_lastKey);
        m_lastKey = -1;
        return;
    }
    const int key = recordKey(QByteArrayView(m_held).sliced(m_quoteAt, end + 1 - m_quoteAt));
    // A repeated key outside braces belongs to the next record, so the cut falls before its
    // opening quote. Its bit is set only after the cut, because restart() clears m_keys.
    if (key >= 0 && (m_keys & (1 << key)) && m_depth == 0) {
        const qsizetype keyAt = m_quoteAt;
        cut(messages, start, keyAt);
    }
    if (key >= 0)
        m_keys |= quint8(1 << key);
    m_lastKey = key;
}

void ReplySplitter::cut(QList<QByteArray> &messages, qsizetype &start, qsizetype end)
{
    if (end > start)
        messages.append(m_held.mid(start, end - start));
    start = end;
    restart();
}

bool ReplySplitter::keysComplete() const
{
    return m_valued == allKeys;
}

bool ReplySplitter::isRemnant(QByteArrayView message)
{
    if (message.isEmpty())
        return false;
    for (char c : message) {
        if (!isSpace(c) && c != ',' && c != '}')
            return false;
    }
    return true;
}

QByteArray ReplySplitter::flush()
{
    const QByteArray held = m_held;
    m_held.clear();
    restart();
    return held;
}

void ReplySplitter::clear()
{
    m_held.clear();
    restart();
}

// Leaves m_held alone: the callers clear it or move their start position themselves.
void ReplySplitter::restart()
{
    m_scanned = 0;
    m_depth = 0;
    m_closed = false;
    m_quoted = false;
    m_quoteAt = 0;
    m_afterColon = false;
    m_lastKey = -1;
    m_keys = 0;
    m_valued = 0;
}
