#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

enum class BusKind { Knx, Scs };
enum class DeviceKind { Light, Dimmer, Shutter, ShutterPercent };

// One device of the simulated installation. On KNX, `line` and `address` are the high and low byte of the
// device's first group address (odd: switch, or shutter stop); its second object answers on address + 1
// (dim, or shutter move). On SCS they are the device's line and address.
struct Device
{
    DeviceKind kind = DeviceKind::Light;
    quint8 line = 0;
    quint8 address = 0;
    QByteArray maxp;
    QByteArray name;

    friend bool operator==(const Device &, const Device &) = default;
};

// The installation file: one device per line, "KIND ADDRESS MAXP NAME", blank lines and lines starting with
// "#" ignored. The text of the format is helpText() (also shown by --help).
namespace Installation {

QList<Device> builtIn(BusKind bus);

struct ParseResult
{
    QList<Device> devices;
    QString error; // "line N: ...", empty on success
};
ParseResult parse(const QByteArray &text, BusKind bus);

// The file text that parse() reads back to the same devices.
QByteArray format(const QList<Device> &devices, BusKind bus);

QString helpText();

QByteArray kindName(DeviceKind kind);
// Type code on the configuration link: 1 light, 3 dimmer, 8 shutter, 9 shutter in percent.
QByteArray typeCode(DeviceKind kind);
// The identifier on the configuration link: line and address as four upper-case hex digits ("0B13").
QByteArray deviceId(const Device &device);

} // namespace Installation
