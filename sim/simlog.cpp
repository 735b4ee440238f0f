/*
 * Puts the seconds since construction before each line and writes it to stderr; info() stops at
 * the quiet flag, error() does not.
 */
#include "simlog.h"

#include "transcript.h"

#include <cstdio>

void SimLog::write(const QString &line) const
{
    // The seconds are right-aligned in 8 columns with 3 decimals: 1234 ms gives three spaces and
    // 1.234.
    const QByteArray text = QStringLiteral("pontebox-sim %1 %2\n")
                                .arg(double(m_clock.elapsed()) / 1000.0, 8, 'f', 3)
                                .arg(line)
                                .toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

void SimLog::info(const QString &line) const
{
    if (!m_quiet)
        write(line);
}

void SimLog::error(const QString &line) const
{
    write(QStringLiteral("error: ") + line);
}

void SimLog::protocolError(Transcript &transcript, const QString &peer, const QString &what) const
{
    error(QStringLiteral("%1: protocol error: %2").arg(peer, what));
    transcript.protocolError(peer, what);
}
