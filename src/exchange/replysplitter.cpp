#include "replysplitter.h"

#include "configmessages.h"

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

QList<QByteArray> ReplySplitter::take(QByteArrayView received)
{
    QList<QByteArray> messages;
    m_held.append(received);
    qsizetype start = 0;
    for (qsizetype i = m_scanned; i < m_held.size(); ++i) {
        const char c = m_held.at(i);
        if (m_closed) {
            if (isSpace(c))
                continue;
            m_closed = false;
            if (c == '#') {
                messages.append(m_held.mid(start, i - start));
                start = i;
                m_depth = 0;
                m_braced = false;
                continue;
            }
        }
        if (m_quoted) {
            m_quoted = c != '"';
        } else if (c == '{') {
            ++m_depth;
            m_braced = true;
        } else if (c == '"' && m_depth > 0) {
            m_quoted = true;
        } else if (c == '}' && m_depth > 0) {
            m_closed = --m_depth == 0;
        }
    }
    const QByteArrayView rest = QByteArrayView(m_held).sliced(start);
    const bool whole = m_depth == 0 && (m_braced || rest.startsWith(ConfigMessages::endOfDevices) ||
                                        rest.startsWith(ConfigMessages::acknowledged));
    if (whole || rest.size() > maxHeld) {
        if (!rest.isEmpty())
            messages.append(rest.toByteArray());
        restart();
    } else {
        m_held.remove(0, start);
        m_scanned = m_held.size();
    }
    return messages;
}

QByteArray ReplySplitter::flush()
{
    const QByteArray held = m_held;
    restart();
    return held;
}

void ReplySplitter::clear()
{
    restart();
}

void ReplySplitter::restart()
{
    m_held.clear();
    m_scanned = 0;
    m_depth = 0;
    m_braced = false;
    m_quoted = false;
    m_closed = false;
}
