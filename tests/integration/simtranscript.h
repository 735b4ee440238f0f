#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

// pontebox-sim's transcript read back: every record of bytes that a link received ("in") or sent ("out"),
// in order, with its peer ("pty", "udp HOST:PORT").
struct SimTranscript
{
    struct Record
    {
        QString peer;
        bool out = false;
        QByteArray bytes;
    };

    explicit SimTranscript(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        static const QRegularExpression header(QStringLiteral("^\\S+\\s+\\S+\\s+(.+) (in|out) \\d+$"));
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("    ") && !records.isEmpty()) {
                const qsizetype bar = line.indexOf('|');
                records.last().bytes += QByteArray::fromHex(line.mid(4, bar < 0 ? -1 : bar - 4));
                continue;
            }
            const QRegularExpressionMatch match = header.match(QString::fromLatin1(line));
            if (match.hasMatch())
                records.append({match.captured(1), match.captured(2) == u"out", {}});
        }
    }

    // Everything received from the tool, joined.
    QByteArray received() const
    {
        QByteArray all;
        for (const Record &r : records)
            if (!r.out)
                all += r.bytes;
        return all;
    }

    // What the simulator sent after it had received `command` for the last time (its reply first).
    QByteArray sentAfterLast(const QByteArray &command) const
    {
        QByteArray in;
        QByteArray out;
        for (const Record &r : records) {
            if (r.out) {
                out += r.bytes;
                continue;
            }
            in += r.bytes;
            if (in.endsWith(command))
                out.clear();
        }
        return out;
    }

    // Frames (a length byte and that many bytes) read from the front of `stream`; frames of length 0 are
    // skipped, and an incomplete last frame is left out.
    static QList<QByteArray> frames(const QByteArray &stream)
    {
        QList<QByteArray> found;
        qsizetype at = 0;
        while (at < stream.size()) {
            const qsizetype length = quint8(stream[at]);
            if (at + 1 + length > stream.size())
                break;
            if (length > 0)
                found.append(stream.mid(at + 1, length));
            at += 1 + length;
        }
        return found;
    }

    QList<Record> records;
};
