#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

// Reads what pontebox-sim wrote to its --transcript file: each chunk it received or sent, byte for byte,
// on one link ("tcp", "udp", "pty"), and every other line it wrote (its notes, protocol errors included).
class SimTranscript
{
public:
    explicit SimTranscript(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        static const QRegularExpression entry(
            QStringLiteral("^\\S+\\s+\\S+ (\\w+)(?: \\S+)? (in|out) (\\d+)$"));
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromLatin1(lines[i]);
            const QRegularExpressionMatch match = entry.match(line);
            if (!match.hasMatch()) {
                if (!line.startsWith(u'#') && !line.isEmpty())
                    m_notes.append(line);
                continue;
            }
            Chunk chunk{match.captured(1), match.captured(2) == u"in", {}};
            const qsizetype count = match.captured(3).toLongLong();
            // Each following line: four blanks, up to 16 bytes as hex pairs in 48 columns, then the text.
            while (chunk.bytes.size() < count && i + 1 < lines.size() && lines[i + 1].startsWith("    "))
                chunk.bytes += QByteArray::fromHex(lines[++i].mid(4, 48));
            m_chunks.append(chunk);
        }
    }

    // The chunks received on a link, in order.
    QList<QByteArray> received(const QString &link) const { return chunks(link, true); }
    QList<QByteArray> sent(const QString &link) const { return chunks(link, false); }
    // Lines that are no chunk: connections, closes, and whatever the simulator objected to.
    const QList<QString> &notes() const { return m_notes; }

    // What the link sent after it had received `command` for the last time (its reply first).
    QByteArray sentAfterLast(const QString &link, const QByteArray &command) const
    {
        QByteArray in;
        QByteArray out;
        for (const Chunk &c : m_chunks) {
            if (c.link != link)
                continue;
            if (!c.in) {
                out += c.bytes;
                continue;
            }
            in += c.bytes;
            if (in.endsWith(command))
                out.clear();
        }
        return out;
    }

    // Frames (a length byte and that many bytes) read from the front of `stream`; frames of length 0 are
    // skipped, and an incomplete last frame is left out. With `repliesAmong`, one-byte replies are mixed in:
    // a byte of 0x20 or more between frames is one (no frame's length byte is), and is stepped over.
    static QList<QByteArray> frames(const QByteArray &stream, bool repliesAmong = false)
    {
        QList<QByteArray> found;
        qsizetype at = 0;
        while (at < stream.size()) {
            const qsizetype length = quint8(stream[at]);
            if (repliesAmong && length >= 0x20) {
                ++at;
                continue;
            }
            if (at + 1 + length > stream.size())
                break;
            if (length > 0)
                found.append(stream.mid(at + 1, length));
            at += 1 + length;
        }
        return found;
    }

private:
    struct Chunk
    {
        QString link;
        bool in;
        QByteArray bytes;
    };
    QList<QByteArray> chunks(const QString &link, bool in) const
    {
        QList<QByteArray> out;
        for (const Chunk &c : m_chunks) {
            if (c.link == link && c.in == in)
                out.append(c.bytes);
        }
        return out;
    }

    QList<Chunk> m_chunks;
    QList<QString> m_notes;
};
