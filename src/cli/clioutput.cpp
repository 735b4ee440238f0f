#include "clioutput.h"

#include <QStringList>

#include <cerrno>
#include <unistd.h>

namespace {

// Back to the start of the line, and the line cleared.
constexpr QByteArrayView clearLine{"\r\x1b[K"};

} // namespace

CliOutput::CliOutput(int outFd, int errFd)
    : m_outFd(outFd), m_errFd(errFd), m_errorTerminal(::isatty(errFd) == 1)
{}

void CliOutput::out(QByteArrayView bytes)
{
    writeAll(m_outFd, bytes);
}

void CliOutput::logLine(QByteArrayView line)
{
    if (!m_quiet)
        writeLine(QString::fromLatin1(line).toLocal8Bit());
}

void CliOutput::note(const QString &text)
{
    if (!m_quiet)
        writeLine(text.toLocal8Bit());
}

void CliOutput::error(const QString &text)
{
    // Every line of a message that the window shows in a box, so that each is known for an error.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line.prepend(QStringLiteral("ponteva: "));
    writeLine(lines.join(QLatin1Char('\n')).toLocal8Bit());
}

void CliOutput::setStatus(const QString &text)
{
    if (!m_errorTerminal || m_quiet)
        return;
    const QByteArray status = text.toLocal8Bit();
    if (status == m_status)
        return;
    writeAll(m_errFd, clearLine.toByteArray() + status);
    m_status = status;
}

void CliOutput::writeLine(const QByteArray &line)
{
    if (m_status.isEmpty()) {
        writeAll(m_errFd, line + '\n');
        return;
    }
    // The line takes the status line's place, and the status line comes back below it.
    writeAll(m_errFd, clearLine.toByteArray() + line + '\n' + m_status);
}

void CliOutput::writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // a closed or full output cannot be helped; the command goes on
        data += written;
        left -= written;
    }
}
