#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

// A record of every byte received and sent, for people to read: one entry per chunk with the wall-clock
// time, the seconds since start, the link and peer, the direction and the bytes in hex beside their text
// (bytes outside printable ASCII shown as "."), 16 bytes to a line. Written through at once, so that the
// file is complete at any moment. A transcript that was not asked for records nothing.
//
// A breach of the protocol by the peer is one line "<time> <seconds> <peer> !! protocol error: <what>",
// so that a search for "protocol error" finds every one.
class Transcript
{
public:
    enum class Direction { Received, Sent };

    bool open(const QString &fileName, QString *error);
    bool isOpen() const { return m_file.isOpen(); }

    void record(const QString &peer, Direction direction, const QByteArray &bytes);
    void note(const QString &peer, const QString &text);
    void protocolError(const QString &peer, const QString &text);

    // The lines of one entry, without the time stamp (public for tests of the layout).
    static QByteArray formatBytes(const QByteArray &bytes);

private:
    QByteArray stamp() const;

    QFile m_file;
    QElapsedTimer m_clock;
};
