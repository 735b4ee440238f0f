#pragma once

#include <QtGlobal>

// What is running on the gateway link: nothing, the serial monitor, or a session.
enum class LinkMode : quint8 { Idle = 0, Monitor = 1, Session = 2 };

// The bus the gateway serves, as its firmware version tells.
enum class BusMode : quint8 { Unknown = 0, Scs = 1, Knx = 2 };

// commPort values: 1 to 4 are COM1 to COM4, Udp selects the UDP channel, NoPort is the value before any
// channel was chosen (it routes to the serial channel, which refuses it).
namespace CommPort {
constexpr qint16 NoPort = 5;
constexpr qint16 Udp = 99;
} // namespace CommPort

// The little state that several subsystems truly share. The core owns one instance and hands each
// subsystem a reference; nothing here is global. Everything else lives with the subsystem that writes
// it: the link keeps its buffers, a transfer its steps, and results go back as return values.
struct AppState
{
    // Baud rate of every serial connect. Written by the window at start-up.
    qint32 comBaud = 115200;
    // The chosen channel, read afresh by every call of the link. Written by the window's channel menu.
    qint16 commPort = CommPort::NoPort;
    // Written by the session and the serial monitor; read by the receive tick and the device commands.
    LinkMode linkMode = LinkMode::Idle;
    // Written by the gateway probe (on a version) and by every close of a channel (back to Unknown).
    BusMode busMode = BusMode::Unknown;
    // Step of a firmware transfer (20 while blocks go out). Written by the firmware transfer.
    qint16 fwState = 0;
};
