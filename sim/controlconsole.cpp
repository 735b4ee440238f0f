/*
 * Turns raw bytes from stdin into trimmed, non-empty lines and hands each out as a signal, while a
 * separate free function turns such a line into a checked command. The reading side never parses:
 * whoever receives the signal calls the parser and sends the result back through the answer
 * method. Unfinished input stays in the buffer between reads.
 */
#include "controlconsole.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int StdIn = 0;
constexpr qsizetype MaxLine = 1024;
constexpr double MaxRate = 100000;
constexpr int MaxSeconds = 86400;

ControlCommand invalid(const QString &why)
{
    ControlCommand c;
    c.error = why;
    return c;
}

// The range test also rejects the text "nan", which converts successfully but fails both
// comparisons, and "inf", which exceeds the maximum.
std::optional<double> rateOf(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && v >= 0 && v <= MaxRate ? std::optional<double>(v) : std::nullopt;
}

// The empty optional keeps a misspelt word apart from a valid "off".
std::optional<bool> switchOf(const QString &text, const QString &on, const QString &off)
{
    if (text == on)
        return true;
    if (text == off)
        return false;
    return std::nullopt;
}
} // namespace

ControlCommand parseControl(const QString &line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return invalid(QStringLiteral("empty line"));
    const QString &verb = words[0];
    ControlCommand c;
    if (verb == QLatin1String("rate") && words.size() == 2) {
        const auto rate = rateOf(words[1]);
        if (!rate)
            return invalid(QStringLiteral("rate wants a number from 0 to 100000"));
        c.kind = ControlCommand::Kind::Rate;
        c.rate = *rate;
        return c;
    }
    // Unlike the plain rate command, a flood rate of 0 is refused. A wrong number of words skips
    // this branch and ends in the unknown-command answer.
    if (verb == QLatin1String("flood") && words.size() == 3) {
        const auto rate = rateOf(words[1]);
        bool ok = false;
        const int seconds = words[2].toInt(&ok);
        if (!rate || *rate <= 0 || !ok || seconds < 1 || seconds > MaxSeconds)
            return invalid(QStringLiteral("flood wants a rate above 0 and whole seconds from 1 to 86400"));
        c.kind = ControlCommand::Kind::Flood;
        c.rate = *rate;
        c.seconds = seconds;
        return c;
    }
    // Here a missing or surplus word gets the same usage answer as a wrong one, because the word
    // count is tested together with the value.
    const auto onOff = [&](ControlCommand::Kind kind, const char *on, const char *off) {
        const auto value =
            words.size() == 2 ? switchOf(words[1], QLatin1String(on), QLatin1String(off)) : std::nullopt;
        if (!value)
            return invalid(
                QStringLiteral("%1 wants %2 or %3").arg(verb, QLatin1String(on), QLatin1String(off)));
        c.kind = kind;
        c.on = *value;
        return c;
    };
    if (verb == QLatin1String("silent"))
        return onOff(ControlCommand::Kind::Silent, "on", "off");
    if (verb == QLatin1String("udp"))
        return onOff(ControlCommand::Kind::Udp, "on", "off");
    if (verb == QLatin1String("pty"))
        return onOff(ControlCommand::Kind::Pty, "return", "vanish");
    return invalid(
        QStringLiteral("unknown command \"%1\" (rate, flood, silent, udp, pty)").arg(line.simplified()));
}

ControlConsole::ControlConsole(QObject *parent) : QObject(parent) {}

ControlConsole::~ControlConsole() = default;

void ControlConsole::start()
{
    m_notifier = std::make_unique<QSocketNotifier>(StdIn, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ControlConsole::readInput);
}

void ControlConsole::answer(const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Without the flush an answer could sit in the stdio buffer when stdout is a pipe.
    std::fflush(stdout);
}

void ControlConsole::readInput()
{
    char chunk[512];
    // One read per activation is enough: the notifier fires again while input remains.
    const ssize_t n = ::read(StdIn, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        m_notifier.reset(); // end of input: nobody will give commands any more
        return;
    }
    m_buffer.append(chunk, n);
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        // Decoding waits for the whole line, so a multibyte character split between two reads
        // stays intact.
        const QString line = QString::fromLocal8Bit(m_buffer.left(end)).trimmed();
        m_buffer.remove(0, end + 1);
        if (!line.isEmpty())
            emit commandReceived(line);
    }
    // Complete lines are already gone, so only an unfinished remainder counts towards the limit.
    if (m_buffer.size() > MaxLine) {
        answer(QStringLiteral("error: line too long"));
        m_buffer.clear();
    }
}
