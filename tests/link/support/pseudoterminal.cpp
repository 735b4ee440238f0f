#include "pseudoterminal.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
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
    cfmakeraw(&raw);
    tcsetattr(m_slave, TCSANOW, &raw);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PseudoTerminal::readMaster);
}

PseudoTerminal::~PseudoTerminal()
{
    delete m_notifier;
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

int PseudoTerminal::queuedAtSlave() const
{
    int queued = 0;
    return ::ioctl(m_slave, FIONREAD, &queued) == 0 ? queued : -1;
}

void PseudoTerminal::setReading(bool reading)
{
    if (m_notifier)
        m_notifier->setEnabled(reading);
}

void PseudoTerminal::write(const QByteArray &bytes)
{
    const int before = queuedAtSlave();
    qsizetype done = 0;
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
    while (queuedAtSlave() < before + bytes.size() && !deadline.hasExpired())
        QThread::usleep(200);
}

void PseudoTerminal::readMaster()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        emit received(QByteArray(buffer, static_cast<qsizetype>(n)));
    }
}
