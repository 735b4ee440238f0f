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
    return out;
}

QString ToolLine::text() const
{
    if (receiving.baud == sending.baud)
        return sending.text();
    return QStringLiteral("%1 (reading at %2 baud)").arg(sending.text()).arg(receiving.baud);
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
    ToolLine line{s, s};
    // An input rate of 0 means "the same as the output rate".
    if (t.c_ispeed != 0)
        line.receiving.baud = int(t.c_ispeed);
    return line;
}
