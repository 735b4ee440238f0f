/*
 * Copies what is new in the log to the output on each append, choosing stream and form by the kind
 * of the last write.
 */
#include "logstream.h"

#include "clioutput.h"
#include "eventlog.h"

namespace {

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    // The LF goes first, since the CR is last only once it is gone.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

// Starts at the log's present size, so earlier text is not passed on.
LogStream::LogStream(const EventLog &log, CliOutput &output, QObject *parent)
    : QObject(parent), m_log(log), m_output(output), m_taken(log.text().size())
{
    connect(&m_log, &EventLog::appended, this, &LogStream::take);
}

void LogStream::take()
{
    // Each append is told at once, so what came since the last one is that one write.
    const qint64 size = m_log.text().size();
    const QByteArray bytes = m_log.text().mid(m_taken, size - m_taken);
    m_taken = size;
    switch (m_log.lastWrite()) {
    case EventLog::Write::Console:
        m_output.out(bytes);
        return;
    case EventLog::Write::Hex:
        m_output.out(withoutLineEnd(bytes).toByteArray() + '\n');
        return;
    case EventLog::Write::Text:
        break;
    }
    m_open += bytes;
    qsizetype start = 0;
    // One write may end several lines or none; the unfinished rest stays in m_open.
    for (qsizetype end = m_open.indexOf('\n'); end >= 0; end = m_open.indexOf('\n', start)) {
        m_output.logLine(withoutLineEnd(QByteArrayView(m_open).sliced(start, end + 1 - start)));
        start = end + 1;
    }
    m_open.remove(0, start);
}

void LogStream::finish()
{
    if (m_open.isEmpty())
        return;
    m_output.logLine(withoutLineEnd(m_open));
    m_open.clear();
}
