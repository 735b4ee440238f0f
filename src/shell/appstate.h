#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The state of the main window that the subsystems share. The window owns one instance and hands each
// subsystem a reference; nothing here is global. Widths follow the gateway tool's historic types where
// callers or the gateway depend on them (wrap-around of the 16-bit counters is never reached: they are
// reset long before).
namespace LinkMode {
constexpr quint8 Idle = 0;
constexpr quint8 Monitor = 1;
constexpr quint8 Session = 2;
} // namespace LinkMode

namespace BusMode {
constexpr quint8 Unknown = 0;
constexpr quint8 Scs = 1;
constexpr quint8 Knx = 2;
} // namespace BusMode

// commPort values: 1 to 4 are COM1 to COM4, UdpPort selects the UDP channel, NoPort is the value before
// any channel was chosen (it routes to the serial channel, which refuses it).
namespace CommPort {
constexpr qint16 NoPort = 5;
constexpr qint16 Udp = 99;
} // namespace CommPort

struct AppState
{
    qint32 comBaud = 115200;
    qint16 commPort = CommPort::NoPort;
    quint8 linkMode = LinkMode::Idle;
    quint8 busMode = BusMode::Unknown;
    qint16 fwState = 0;
    qint16 fwTimeout = 0;
    qint16 udpTimeout = 0;
    QByteArray rxData;
    qint16 connectResult = 0;

    // Bytes received on the channel and not yet handed out; both channels append and read from the front.
    QByteArray SerBuffer;
    // Datagram bytes taken from the UDP socket and not yet moved to SerBuffer. The count is wide: a busy
    // bus between two reads must not overflow it.
    QByteArray udpBufferIn;
    qint64 udpBufferLen = 0;

    QByteArray sFirmware;
    qint16 tcpState = 0;
    QString tcpCommand;

    // The text of the gateway address box, kept in step with the box by the window.
    QString udpText;
};
