/*
 * Writes the transcript as text, one write per entry. open() must succeed before anything is
 * recorded: it creates the file and starts the clock that stamp() reads, and until then the
 * recording methods return at once.
 */
#include "transcript.h"

#include <QDateTime>

namespace {
constexpr int BytesPerLine = 16;
}

bool Transcript::open(const QString &fileName, QString *error)
{
    m_file.setFileName(fileName);
    // Truncate discards an earlier transcript of the same name; Unbuffered hands each entry to the
    // system at once.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = m_file.errorString();
        return false;
    }
    m_clock.start();
    m_file.write("# pontebox-sim transcript, started " +
                 QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1() +
                 "\n# time          seconds  peer  in/out  count  hex  |text|\n");
    return true;
}

QByteArray Transcript::stamp() const
{
    // The clock time can jump when the system time is set; the elapsed seconds keep counting
    // evenly.
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' ' +
           QByteArray::number(double(m_clock.elapsed()) / 1000.0, 'f', 3).rightJustified(9, ' ');
}

QByteArray Transcript::formatBytes(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype at = 0; at < bytes.size(); at += BytesPerLine) {
        const QByteArray piece = bytes.mid(at, BytesPerLine);
        QByteArray text;
        // Bytes from 0x80 fail this test whether char is signed or not.
        for (char c : piece)
            text.append(c >= 0x20 && c < 0x7F ? c : '.');
        // Sixteen bytes take 47 characters of hex; padding to 48 keeps the text column aligned on
        // a short last line.
        out += "    " + piece.toHex(' ').toUpper().leftJustified(BytesPerLine * 3, ' ') + " |" + text + "|\n";
    }
    return out;
}

void Transcript::record(const QString &peer, Direction direction, const QByteArray &bytes)
{
    if (!m_file.isOpen())
        return;
    m_file.write(stamp() + ' ' + peer.toLatin1() + (direction == Direction::Received ? " in " : " out ") +
                 QByteArray::number(bytes.size()) + '\n' + formatBytes(bytes));
}

void Transcript::note(const QString &peer, const QString &text)
{
    if (!m_file.isOpen())
        return;
    m_file.write(stamp() + ' ' + peer.toLatin1() + " -- " + text.toLatin1() + '\n');
}

void Transcript::protocolError(const QString &peer, const QString &text)
{
    if (!m_file.isOpen())
        return;
    m_file.write(stamp() + ' ' + peer.toLatin1() + " !! protocol error: " + text.toLatin1() + '\n');
}
