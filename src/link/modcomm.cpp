#include "modcomm.h"

#include "linkwait.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

// The port steps and the sources they are recorded under, done with QSerialPort:
//   open the device exclusively       open(ReadWrite), which locks it     "CommOpen (CreateFile)"
//   input and output queues           setReadBufferSize(0): unbounded     (cannot fail)
//   abort and empty both directions   clear(AllDirections)                "CommOpen/CommFlush (PurgeComm)"
//   time-outs                         none on the port; CommWrite bounds its wait by WriteTimeout
//   read the line settings            baudRate(), parity(), ...           (cannot fail)
//   write the line settings           setBaudRate(), setParity(), ...     "CommOpen (SetCommState)"
//   take the pending error, count     error()/clearError(), bytesAvailable()  "CommRead (ClearCommError)"
//   read                              read()                              "CommRead (ReadFile)"
//   write                             write()                             "CommWrite (WriteFile)"
//   wait for a write to go out        bytesWritten or WriteTimeout        "CommWrite (GetOverlappedResult)"
//   close                             close()                             "CommClose (CloseHandle)"
//   last error and its text           error(), errorString()
namespace {

const QString NotOpenText = QStringLiteral("The port is not open.");

// A pseudo-terminal refuses the modem-line and some line-setting calls with ENOTTY; the line works all
// the same, so such a refusal does not fail an open. The port's text comes from the same function, in
// whatever language the system speaks.
bool refusedAsNoTty(const QSerialPort &handle)
{
#ifdef Q_OS_UNIX
    return handle.errorString() == qt_error_string(ENOTTY);
#else
    Q_UNUSED(handle);
    return false;
#endif
}

} // namespace

ModComm::ModComm(QObject *parent) : QObject(parent)
{
    for (qint16 port = FirstPort; port <= LastPort; ++port) {
        m_devicePaths[port - 1] = defaultDevicePath(port);
        CommPortEntry &e = commPorts[port - 1];
        connect(&e.handle, &QSerialPort::readyRead, this, [this, port] { emit dataArrived(port); });
        // A failing port wakes its readers too: their next read reports the failure.
        connect(&e.handle, &QSerialPort::errorOccurred, this,
                [this, port](QSerialPort::SerialPortError error) {
                    if (error != QSerialPort::NoError)
                        emit dataArrived(port);
                });
        // Every hand-over to the driver, from a write's own wait or any later turn of the event loop.
        connect(&e.handle, &QSerialPort::bytesWritten, this,
                [&e](qint64 count) { e.lineTime.wrote(count, e.lineSettings, LineTime::Clock::now()); });
    }
}

ModComm::~ModComm()
{
    // The ports close with their objects; nothing must be signalled from a half-destroyed module.
    for (CommPortEntry &e : commPorts)
        e.handle.disconnect(this);
}

CommPortEntry *ModComm::entry(qint16 port)
{
    return port >= FirstPort && port <= LastPort ? &commPorts[port - 1] : nullptr;
}

const CommPortEntry *ModComm::entry(qint16 port) const
{
    return port >= FirstPort && port <= LastPort ? &commPorts[port - 1] : nullptr;
}

bool ModComm::isOpen(qint16 port) const
{
    const CommPortEntry *e = entry(port);
    return e && e->isOpen;
}

qint64 ModComm::bytesQueued(qint16 port) const
{
    const CommPortEntry *e = entry(port);
    return e && e->handle.isOpen() ? e->handle.bytesAvailable() : 0;
}

void ModComm::setDevicePath(qint16 port, const QString &path)
{
    if (port >= FirstPort && port <= LastPort)
        m_devicePaths[port - 1] = path.isEmpty() ? defaultDevicePath(port) : path;
}

QString ModComm::devicePath(qint16 port) const
{
    return port >= FirstPort && port <= LastPort ? m_devicePaths[port - 1] : QString();
}

QString ModComm::defaultDevicePath(qint16 port)
{
    if (port < FirstPort || port > LastPort)
        return {};
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString ModComm::deviceFor(const QString &name) const
{
    for (qint16 port = FirstPort; port <= LastPort; ++port) {
        if (name == QStringLiteral("COM%1").arg(port))
            return m_devicePaths[port - 1];
    }
    return name;
}

QString ModComm::permissionAdvice(int error, const QString &device, const QString &group, const QString &user)
{
    if (error != EACCES && error != EPERM)
        return {};
    // Joining root's group would be no advice at all.
    if (group.isEmpty() || group == u"root")
        return QStringLiteral("You have no read and write access to %1; ask the administrator for it.")
            .arg(device);
    return QStringLiteral("You have no read and write access to %1: join the group \"%2\" "
                          "(sudo usermod -aG %2 %3), then log out and in again.")
        .arg(device, group, user.isEmpty() ? QStringLiteral("$USER") : user);
}

QString ModComm::deviceGroup(const QString &device)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    if (::stat(QFile::encodeName(device).constData(), &info) != 0)
        return {};
    const struct group *owner = ::getgrgid(info.st_gid);
    return owner && owner->gr_name ? QString::fromLocal8Bit(owner->gr_name) : QString();
#else
    Q_UNUSED(device);
    return {};
#endif
}

QString ModComm::openFailureText(const QString &errorText, const QString &device)
{
#ifdef Q_OS_UNIX
    // The port reports a lock held by another program as a permission error too; only the file's own
    // access tells the operator's rights apart from that.
    const QByteArray path = QFile::encodeName(device);
    const int error = ::access(path.constData(), R_OK | W_OK) == 0 ? 0 : errno;
    const struct passwd *account = ::getpwuid(::getuid());
    const QString user = account && account->pw_name ? QString::fromLocal8Bit(account->pw_name) : QString();
    const QString advice = permissionAdvice(error, device, deviceGroup(device), user);
    return advice.isEmpty() ? errorText : errorText + QStringLiteral(". ") + advice;
#else
    Q_UNUSED(device);
    return errorText;
#endif
}

qint32 ModComm::openDevice(qint16 port, const QString &name)
{
    CommPortEntry *e = entry(port);
    if (!e)
        return recordBadPort(QStringLiteral("CommOpen"), port);
    if (e->isOpen)
        return CommRecordError(QStringLiteral("CommOpen"), PortInUse, QStringLiteral("Port in use."));

    QSerialPort &handle = e->handle;
    handle.clearError();
    const QString device = deviceFor(name);
    handle.setPortName(device);
    // Exclusive: QSerialPort locks the device against every other user.
    if (!handle.open(QIODevice::ReadWrite)) {
        const qint32 code =
            handle.error() != QSerialPort::NoError ? handle.error() : QSerialPort::UnknownError;
        const QString text = code == QSerialPort::PermissionError
                                 ? openFailureText(handle.errorString(), device)
                                 : handle.errorString();
        handle.clearError();
        return CommRecordError(QStringLiteral("CommOpen (CreateFile)"), code, text);
    }
    e->isOpen = true;
    e->lineTime.reset();
    // A call the device refused during the open (modem lines of a pseudo-terminal) is no failure.
    handle.clearError();

    // Queues: QSerialPort's own buffer is unbounded, so nothing that arrives is dropped before a read.
    handle.setReadBufferSize(0);

    if (!handle.clear(QSerialPort::AllDirections))
        return CommRecordError(QStringLiteral("CommOpen (PurgeComm)"), handle);

    // Time-outs: reads never block (they take only what is queued) and CommWrite bounds each write by
    // WriteTimeout, so the port itself has none to set.

    e->lineSettings = {handle.baudRate(), handle.parity(), handle.dataBits(), handle.stopBits(),
                       handle.flowControl()};
    return 0;
}

qint32 ModComm::CommOpen(qint16 port, const QString &name, const LineSettings &settings)
{
    if (const qint32 code = openDevice(port, name))
        return code;
    return applyLineSettings(*entry(port), settings);
}

qint32 ModComm::applyLineSettings(CommPortEntry &e, const LineSettings &settings)
{
    e.lineSettings = settings;
    QSerialPort &handle = e.handle;
    const auto step = [&](bool done) {
        if (done || refusedAsNoTty(handle)) {
            handle.clearError();
            return true;
        }
        return false;
    };
    if (!step(handle.setBaudRate(settings.baudRate)) || !step(handle.setDataBits(settings.dataBits)) ||
        !step(handle.setParity(settings.parity)) || !step(handle.setStopBits(settings.stopBits)) ||
        !step(handle.setFlowControl(settings.flowControl))) {
        return CommRecordError(QStringLiteral("CommOpen (SetCommState)"), handle);
    }
    return 0;
}

qint32 ModComm::CommClose(qint16 port)
{
    CommPortEntry *e = entry(port);
    if (!e)
        return recordBadPort(QStringLiteral("CommClose"), port);
    if (!e->isOpen)
        return 0;
    QSerialPort &handle = e->handle;
    // Closing restores the port's earlier settings at once and drops what waits to be written: what was
    // written leaves first, at the speed it was written for.
    drain(*e);
    handle.clearError();
    handle.close();
    // QSerialPort lets go of the device even when restoring its settings failed; the entry follows it, or
    // the port could never be opened again.
    e->isOpen = handle.isOpen();
    if (handle.error() != QSerialPort::NoError)
        return CommRecordError(QStringLiteral("CommClose (CloseHandle)"), handle);
    return 0;
}

void ModComm::drain(CommPortEntry &e)
{
    QSerialPort &handle = e.handle;
    const QDeadlineTimer deadline(DrainTimeout);
    // A device that is gone takes nothing more.
    const auto writing = [&handle] {
        return handle.isOpen() && handle.error() != QSerialPort::ResourceError &&
               handle.error() != QSerialPort::WriteError;
    };
    while (writing() && handle.bytesToWrite() > 0 && !deadline.hasExpired())
        LinkWait::untilSignal(&handle, &QSerialPort::bytesWritten, deadline);
#ifdef Q_OS_UNIX
    // Then the driver's queue. The line carries a byte in well under a millisecond, so a short pause
    // between looks costs nothing; a line that takes nothing (flow stopped) ends at the deadline.
    const int fd = writing() ? int(handle.handle()) : -1;
    int queued = 0;
    while (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && !deadline.hasExpired())
        LinkWait::until(QDeadlineTimer(std::chrono::milliseconds(1)));
    if (fd >= 0 && queued == 0)
        ::tcdrain(fd); // the last byte in the transmitter
#endif
    // Then the line itself, which the driver does not always see: what it has handed on may still be
    // crossing.
    while (writing() && !deadline.hasExpired()) {
        const std::chrono::nanoseconds crossing = e.lineTime.remaining(LineTime::Clock::now());
        if (crossing <= std::chrono::nanoseconds::zero())
            break;
        LinkWait::until(QDeadlineTimer(std::min(crossing, deadline.remainingTimeAsDuration())));
    }
}

qint32 ModComm::CommFlush(qint16 port)
{
    CommPortEntry *e = entry(port);
    if (!e)
        return recordBadPort(QStringLiteral("CommFlush"), port);
    QSerialPort &handle = e->handle;
    const QString source = QStringLiteral("CommFlush (PurgeComm)");
    if (!handle.isOpen())
        return CommRecordError(source, QSerialPort::NotOpenError, NotOpenText);
    handle.clearError();
    if (!handle.clear(QSerialPort::AllDirections))
        return CommRecordError(source, handle);
    return 0;
}

qint32 ModComm::CommRead(qint16 port, QByteArray &data, qint32 size)
{
    data.clear();
    CommPortEntry *e = entry(port);
    if (!e) {
        recordBadPort(QStringLiteral("CommRead"), port);
        return -1;
    }
    LinkWait::eventPass();

    QSerialPort &handle = e->handle;
    const QString status = QStringLiteral("CommRead (ClearCommError)");
    if (!handle.isOpen()) {
        CommRecordError(status, QSerialPort::NotOpenError, NotOpenText);
        return -1;
    }
    if (handle.error() != QSerialPort::NoError) {
        CommRecordError(status, handle);
        return -1;
    }
    const qint64 queued = handle.bytesAvailable();
    if (queued <= 0)
        return 0;
    const qint64 wanted = std::min<qint64>(std::max<qint64>(queued, size), ReadChunk);
    data.resize(wanted);
    const qint64 count = handle.read(data.data(), wanted);
    if (count < 0) {
        data.clear();
        CommRecordPortError(QStringLiteral("CommRead (ReadFile)"), handle);
        return -1;
    }
    data.truncate(count);
    return static_cast<qint32>(count);
}

qint32 ModComm::CommWrite(qint16 port, const QByteArray &data)
{
    CommPortEntry *e = entry(port);
    if (!e) {
        recordBadPort(QStringLiteral("CommWrite"), port);
        return 0;
    }
    QSerialPort &handle = e->handle;
    const QString writeStep = QStringLiteral("CommWrite (WriteFile)");
    if (!handle.isOpen()) {
        LinkWait::eventPass();
        CommRecordError(writeStep, QSerialPort::NotOpenError, NotOpenText);
        return -1;
    }
    const qint64 written = handle.write(data);
    LinkWait::eventPass();
    if (written < 0) {
        CommRecordPortError(writeStep, handle);
        return -1;
    }

    // The bytes are handed to the line from the event loop; wait for that, a bounded time.
    const QDeadlineTimer deadline(WriteTimeout);
    while (handle.isOpen() && handle.bytesToWrite() > 0 && !deadline.hasExpired())
        LinkWait::untilSignal(&handle, &QSerialPort::bytesWritten, deadline);
    if (handle.isOpen() && handle.bytesToWrite() > 0) {
        // They stay queued and go out when the line takes them again.
        const qint64 handed = std::clamp<qint64>(written - handle.bytesToWrite(), 0, written);
        CommRecordPortError(QStringLiteral("CommWrite (GetOverlappedResult)"), QSerialPort::TimeoutError,
                            QStringLiteral("Not all bytes went out within %1 ms.").arg(WriteTimeout.count()),
                            handle);
        return static_cast<qint32>(handed);
    }
    for (int i = 0; i < ExtraWritePasses; ++i)
        LinkWait::eventPass();
    return static_cast<qint32>(written);
}

qint32 ModComm::CommErrorMessage(QString &message) const
{
    message = QStringLiteral("Error (%1): %2 - %3")
                  .arg(commError.code)
                  .arg(commError.source, commError.description);
    return commError.code;
}

qint32 ModComm::CommRecordError(const QString &source, qint32 code, const QString &description)
{
    commError = {code, source, description};
    return code;
}

qint32 ModComm::CommRecordError(const QString &source, QSerialPort &handle)
{
    // A failure must never read as success, even if the port left no error behind.
    const qint32 code = handle.error() != QSerialPort::NoError ? handle.error() : QSerialPort::UnknownError;
    const QString description = handle.errorString();
    handle.clearError();
    return CommRecordError(source, code, description);
}

qint32 ModComm::CommRecordPortError(const QString &source, qint32 code, const QString &description,
                                    QSerialPort &handle)
{
    const qint32 flags = handle.error();
    handle.clearError();
    return CommRecordError(source, code,
                           description + QStringLiteral("  COMM Error Flags = ") +
                               QString::number(flags, 16).toUpper());
}

qint32 ModComm::CommRecordPortError(const QString &source, QSerialPort &handle)
{
    const qint32 code = handle.error() != QSerialPort::NoError ? handle.error() : QSerialPort::UnknownError;
    return CommRecordPortError(source, code, handle.errorString(), handle);
}

qint32 ModComm::recordBadPort(const QString &operation, qint16 port)
{
    return CommRecordError(operation, QSerialPort::DeviceNotFoundError,
                           QStringLiteral("There is no port %1; the ports are %2 to %3.")
                               .arg(port)
                               .arg(FirstPort)
                               .arg(LastPort));
}
