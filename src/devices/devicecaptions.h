#pragma once

#include <QString>
#include <QStringView>

// What a device row is, as the decoders learn it or a file or the gateway's table says: kept per row as
// data. Its caption ("LUCE", "DIM", "TAP", "TAP%") is only what the Tipo cell shows; any other text in
// that cell is Other, an empty one None.
enum class DeviceKind : quint8 { None, Light, Dimmer, Shutter, ShutterPercent, Other };

// What a command cell sends when clicked, kept per cell as data. Its caption ("ON  ", "OFF " ...) is only
// what the cell shows.
enum class CommandRole : quint8 { None, On, Off, Up, Down, Stop, More, Less };

// The one table of captions, and the way back from a text written from outside (a data file, the
// gateway's table, a test) to what it means.
namespace DeviceCaptions {

// "LUCE", "DIM", "TAP", "TAP%"; empty for None and Other, which have no caption of their own.
const QString &kind(DeviceKind kind);
// "ON  ", "OFF ", "UP  ", "DOWN", "STOP", "MORE", "LESS"; empty for None.
const QString &command(CommandRole role);

// The kind a Tipo text names: exactly one of the captions, else None for an empty text and Other.
DeviceKind kindOf(QStringView text);
// The role a command cell's text names once its trailing blanks are removed ("OFF" and "OFF " alike);
// None for any other text.
CommandRole roleOf(QStringView text);

} // namespace DeviceCaptions
