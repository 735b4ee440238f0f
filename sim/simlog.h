#pragma once

#include <QElapsedTimer>
#include <QString>

// The simulator's own log on stderr: one short line per thing it does, with the seconds since start.
// Quiet keeps errors only.
class Transcript;

class SimLog
{
public:
    explicit SimLog(bool quiet) : m_quiet(quiet) { m_clock.start(); }

    void info(const QString &line) const;
    void error(const QString &line) const;
    // A breach of the protocol by a peer: on stderr (also when quiet) as "error: PEER: protocol error: WHAT"
    // and in the transcript.
    void protocolError(Transcript &transcript, const QString &peer, const QString &what) const;

private:
    void write(const QString &line) const;

    bool m_quiet = false;
    QElapsedTimer m_clock;
};
