#pragma once

#include <QByteArray>
#include <QObject>

class CliOutput;
class EventLog;

// Follows the log as it grows and passes it on as the window shows it: each line of the tool's own text
// to stderr once it is complete (its CR LF as a plain line end), each frame's hex line to stdout, and what
// the gateway's console writes to stdout as it comes, byte for byte.
class LogStream : public QObject
{
    Q_OBJECT

public:
    LogStream(const EventLog &log, CliOutput &output, QObject *parent = nullptr);

    // Passes on the line still open at the end, if any.
    void finish();

private:
    void take();

    const EventLog &m_log;
    CliOutput &m_output;
    qint64 m_taken = 0; // log bytes passed on
    QByteArray m_open;  // the start of a text line whose end has not come yet
};
