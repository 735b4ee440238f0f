/*
 * Opens a pseudo-terminal pair and moves bytes across it without a real serial port. write()
 * pushes bytes into the master and waits until the slave's queue holds them, while a notifier on
 * the master runs readMaster(), which emits what the tool wrote. The slave descriptor kept here
 * also serves to count queued bytes and to read or change the line settings. Incoming bytes need a
 * running event loop, but write() does not.
 */
#include "pseudoterminal.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    // Non-blocking, so that readMaster() can read until nothing is left without hanging. O_NOCTTY
    // keeps the terminal from becoming the controlling terminal of the test process.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    const char *name = ptsname(m_master);
    if (!name)
        return;
    m_slavePath = QString::fromLocal8Bit(name);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    if (m_slave < 0 || tcgetattr(m_slave, &raw) != 0)
        return;
    // Without raw mode the line discipline would echo, buffer by lines and translate bytes such as
    // carriage returns, so binary data would not pass unchanged.
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readMaster);
}

PseudoTerminal::~PseudoTerminal()
{
    // The notifier goes first, so that it never watches a descriptor that is already closed.
    delete m_notifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

int PseudoTerminal::queuedAtSlave() const
{
    // Returns -1 when the count cannot be read, which differs from an empty queue (0).
    int queued = 0;
    return ::ioctl(m_slave, FIONREAD, &queued) == 0 ? queued : -1;
}

void PseudoTerminal::setReading(bool reading)
{
    if (m_notifier)
        m_notifier->setEnabled(reading);
}

namespace {

constexpr std::pair<speed_t, qint32> Rates[] = {{B1200, 1200},   {B2400, 2400},    {B4800, 4800},
                                                {B9600, 9600},   {B19200, 19200},  {B38400, 38400},
                                                {B57600, 57600}, {B115200, 115200}};

} // namespace

LineSettings PseudoTerminal::line() const
{
    termios t{};
    if (tcgetattr(m_slave, &t) != 0)
        return {};
    LineSettings line;
    // Stays -1 when the terminal's speed is not in the table.
    line.baudRate = -1;
    for (const auto &[speed, rate] : Rates) {
        if (cfgetospeed(&t) == speed)
            line.baudRate = rate;
    }
    switch (t.c_cflag & CSIZE) {
    case CS5:
        line.dataBits = QSerialPort::Data5;
        break;
    case CS6:
        line.dataBits = QSerialPort::Data6;
        break;
    case CS7:
        line.dataBits = QSerialPort::Data7;
        break;
    default:
        line.dataBits = QSerialPort::Data8;
        break;
    }
    // PARENB decides whether there is parity at all. With CMSPAR, PARODD then selects mark over
    // space; without it, odd over even.
    if (!(t.c_cflag & PARENB))
        line.parity = QSerialPort::NoParity;
    else if (t.c_cflag & CMSPAR)
        line.parity = (t.c_cflag & PARODD) ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
    else
        line.parity = (t.c_cflag & PARODD) ? QSerialPort::OddParity : QSerialPort::EvenParity;
    line.stopBits = (t.c_cflag & CSTOPB) ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (t.c_cflag & CRTSCTS)
        line.flowControl = QSerialPort::HardwareControl;
    else if (t.c_iflag & (IXON | IXOFF))
        line.flowControl = QSerialPort::SoftwareControl;
    else
        line.flowControl = QSerialPort::NoFlowControl;
    return line;
}

bool PseudoTerminal::setLine(const LineSettings &settings)
{
    termios t{};
    if (tcgetattr(m_slave, &t) != 0)
        return false;
    // A rate that is not in the table matches nothing and leaves the present speed in place.
    for (const auto &[speed, rate] : Rates) {
        if (rate == settings.baudRate) {
            cfsetispeed(&t, speed);
            cfsetospeed(&t, speed);
        }
    }
    // The bits are cleared first because the steps below only add bits, and an old setting would
    // otherwise mix with the new one.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF);
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // The data bits index the table after the clamp: 7 gives index 2, CS7, and a value outside 5
    // to 8 takes the nearest end.
    t.c_cflag |= sizes[std::clamp(int(settings.dataBits), 5, 8) - 5];
    if (settings.parity != QSerialPort::NoParity)
        t.c_cflag |= PARENB;
    if (settings.parity == QSerialPort::OddParity || settings.parity == QSerialPort::MarkParity)
        t.c_cflag |= PARODD;
    if (settings.parity == QSerialPort::MarkParity || settings.parity == QSerialPort::SpaceParity)
        t.c_cflag |= CMSPAR;
    if (settings.stopBits == QSerialPort::TwoStop)
        t.c_cflag |= CSTOPB;
    if (settings.flowControl == QSerialPort::HardwareControl)
        t.c_cflag |= CRTSCTS;
    if (settings.flowControl == QSerialPort::SoftwareControl)
        t.c_iflag |= IXON | IXOFF;
    return tcsetattr(m_slave, TCSANOW, &t) == 0;
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    // Bytes already waiting are counted in: with 3 queued and 4 written, the wait below ends at 7.
    const int before = queuedAtSlave();
    qsizetype done = 0;
    // One call may take only part of the bytes, so the loop goes on from done. EINTR and EAGAIN
    // are retried; another error gives up the rest.
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        if (n > 0)
            done += n;
    }
    // The line discipline takes the bytes over asynchronously.
    QDeadlineTimer deadline(std::chrono::seconds(2));
    // The deadline ends the wait if the count is never reached, for instance because a reader
    // empties the queue meanwhile.
    while (queuedAtSlave() < before + bytes.size() && !deadline.hasExpired())
        QThread::usleep(200);
}

void PseudoTerminal::readMaster()
{
    char buffer[4096];
    // Reads until the descriptor has nothing more, so more than 4096 waiting bytes come out as
    // several signals.
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        emit received(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
}
