// Reads the rates as numbers (TCGETS2), so that a rate outside the usual table shows as itself. This file
// takes the kernel's own terminal structures and so includes no <termios.h>.
#include "ptytermios.h"

#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

QStringList ToolLine::breaches() const
{
    QStringList out = sending.breaches();
    for (const QString &b : receiving.breaches())
        if (!out.contains(b))
            out << b;
    return out + processing;
}

QString ToolLine::text() const
{
    QString t = sending.text();
    if (receiving.baud != sending.baud)
        t += QStringLiteral(" (reading at %1 baud)").arg(receiving.baud);
    if (!processing.isEmpty())
        t += QStringLiteral(", ") + processing.join(QStringLiteral(", "));
    return t;
}

std::optional<ToolLine> readToolLine(int terminalFd, QString *error)
{
    termios2 t{};
    if (::ioctl(terminalFd, TCGETS2, &t) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    LineSettings s;
    s.baud = int(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
    case CS5:
        s.dataBits = 5;
        break;
    case CS6:
        s.dataBits = 6;
        break;
    case CS7:
        s.dataBits = 7;
        break;
    default:
        s.dataBits = 8;
        break;
    }
    if (t.c_cflag & PARENB) {
        const bool odd = t.c_cflag & PARODD;
        if (t.c_cflag & CMSPAR)
            s.parity = odd ? LineSettings::Parity::Mark : LineSettings::Parity::Space;
        else
            s.parity = odd ? LineSettings::Parity::Odd : LineSettings::Parity::Even;
    }
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    s.rtsCts = t.c_cflag & CRTSCTS;
    s.xonXoff = t.c_iflag & (IXON | IXOFF);
    ToolLine line{s, s, {}};
    // XON/XOFF is counted above as flow control.
    const struct
    {
        bool set;
        const char *name;
    } processing[] = {
        {bool(t.c_lflag & ICANON), "canonical input"},
        {bool(t.c_lflag & ECHO), "echo"},
        {bool(t.c_lflag & ISIG), "signal characters"},
        {bool(t.c_lflag & IEXTEN), "extended input processing"},
        {bool(t.c_iflag & (ICRNL | INLCR | IGNCR)), "CR/NL translation on input"},
        {bool(t.c_iflag & ISTRIP), "8th bit stripped"},
        {bool(t.c_oflag & OPOST), "output processing"},
    };
    for (const auto &p : processing)
        if (p.set)
            line.processing << QLatin1String(p.name);
    // An input rate of 0 means "the same as the output rate".
    if (t.c_ispeed != 0)
        line.receiving.baud = int(t.c_ispeed);
    return line;
}
