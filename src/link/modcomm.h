#pragma once

#include "linetime.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <array>
#include <chrono>

// The line settings of one port. The defaults, but for the rate, are the gateway's line: no parity, 8 data
// bits, 1 stop bit, no flow control.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

struct CommPortEntry
{
    // The port object is kept for the life of the module and reopened by each CommOpen, so that a handler
    // running inside one of its own signals never sees it destroyed.
    QSerialPort handle;
    // True from a successful device open until a successful CommClose, also when a later step of the
    // open failed (the device is then held until the caller closes it).
    bool isOpen = false;
    LineSettings lineSettings;
    // What the port has handed to the line since the open, and when that will have crossed.
    LineTime lineTime;
};

// The last failure of any port; overwritten by every failure, never cleared by a success.
struct CommError
{
    qint32 code = 0;
    QString source;
    QString description;
};

// The serial ports COM1 to COM4 as the gateway link uses them: open with line settings, close, purge, read
// what is queued, write, and the message of the last failure. Nothing is shown to the operator here.
//
// Error codes are QSerialPort::SerialPortError values (1 DeviceNotFoundError, 2 PermissionError, ...,
// 9 TimeoutError, 10 NotOpenError), the same on every platform; the description is the port's own text,
// which for a failed system call is the system's message. -1 is "Port in use."; a port number outside 1 to
// 4 is 1 (no such device), a port not open 10.
//
// Reads and writes let the event loop run (user input held back), so any handler may run inside them and
// call back into the module.
class ModComm : public QObject
{
    Q_OBJECT

public:
    static constexpr qint16 FirstPort = 1;
    static constexpr qint16 LastPort = 4;
    static constexpr qint32 PortInUse = -1;
    // The most a single read hands back; more stays queued for the next read.
    static constexpr qint32 ReadChunk = 1024;
    // A write that cannot hand its bytes to the line gives up after this long.
    static constexpr std::chrono::milliseconds WriteTimeout{1000};
    // The longest a close waits for what was written to leave the port and cross the line.
    static constexpr std::chrono::milliseconds DrainTimeout{2000};
    // Event passes after a successful write, on top of the one after every write.
    static constexpr int ExtraWritePasses = 10;

    explicit ModComm(QObject *parent = nullptr);
    ~ModComm() override;

    // 0 on success, else the error code (also kept in commError()).
    qint32 CommOpen(qint16 port, const QString &name, const LineSettings &settings);
    qint32 CommClose(qint16 port);
    qint32 CommFlush(qint16 port);
    // The count read (0 when nothing is queued), or -1 on failure. Never waits for bytes not yet queued.
    qint32 CommRead(qint16 port, QByteArray &data, qint32 size);
    // The count written, or -1 on failure (0 for a port number outside 1 to 4).
    qint32 CommWrite(qint16 port, const QByteArray &data);
    // "Error (" code "): " source " - " description; returns the code.
    qint32 CommErrorMessage(QString &message) const;

    bool isOpen(qint16 port) const;
    // Bytes that have reached the port and wait for a read; 0 for a port not open.
    qint64 bytesQueued(qint16 port) const;

    // The device behind COMn. A path is taken as typed (pseudo-terminals and links are not listed by the
    // system's port enumeration); an empty path restores the default.
    void setDevicePath(qint16 port, const QString &path);
    QString devicePath(qint16 port) const;
    static QString defaultDevicePath(qint16 port);

    // What the operator can do about a device that the system would not let them open: join the group
    // that owns it. `error` is the system's error number for the access; empty text when it is no lack of
    // permission. `group` is the device's group (empty when unknown), `user` the operator's login name.
    static QString permissionAdvice(int error, const QString &device, const QString &group,
                                    const QString &user);
    // The name of the group that owns the device file (links followed); empty when it cannot be told.
    static QString deviceGroup(const QString &device);

signals:
    // Bytes have reached the queue of an open port, or the port reported an error.
    void dataArrived(qint16 port);

private:
    CommPortEntry *entry(qint16 port);
    const CommPortEntry *entry(qint16 port) const;
    QString deviceFor(const QString &name) const;
    // The failed open's text, with permissionAdvice when the operator lacks access to the device.
    static QString openFailureText(const QString &errorText, const QString &device);
    // The steps of an open up to the line settings: 0, or the error code with the entry left as it is.
    qint32 openDevice(qint16 port, const QString &name);

    qint32 CommRecordError(const QString &source, qint32 code, const QString &description);
    // Takes the code and text of the port's pending error, and clears it.
    qint32 CommRecordError(const QString &source, QSerialPort &handle);
    // As CommRecordError, then appends the port's error flags (the pending error left after the step).
    qint32 CommRecordPortError(const QString &source, qint32 code, const QString &description,
                               QSerialPort &handle);
    qint32 CommRecordPortError(const QString &source, QSerialPort &handle);
    qint32 recordBadPort(const QString &operation, qint16 port);
    qint32 applyLineSettings(CommPortEntry &e, const LineSettings &settings);
    // Waits, a bounded time, until every byte written has left the port and crossed the line.
    static void drain(CommPortEntry &e);

    std::array<CommPortEntry, LastPort> commPorts; // ports 1 to 4
    std::array<QString, LastPort> m_devicePaths;
    CommError commError;
};
