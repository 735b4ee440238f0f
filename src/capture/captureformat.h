#pragma once

#include "appstate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// One frame of a recorded bus: when it came (local time, to the millisecond, with its offset from UTC),
// the link it came on, the bus the gateway served, and the payload that followed the length byte.
struct CaptureFrame
{
    QDateTime time;
    QString link;
    BusMode busMode = BusMode::Unknown;
    QByteArray payload;

    friend bool operator==(const CaptureFrame &, const CaptureFrame &) = default;
};

// The bus capture file: plain ASCII text, one line per frame, lines ending in LF (CR LF is read as well).
//
//   ponteva-bus-capture 1
//   # local time<TAB>link<TAB>bus<TAB>payload
//   2026-12-16T01:47:00.123+01:00<TAB>COM2 /dev/ttyUSB0<TAB>KNX<TAB>BC 11 01 0B 13 E1 00 81 2B
//   2026-12-16T01:47:00.348+01:00<TAB>UDP 192.168.1.50:52056<TAB>SCS<TAB>A8 31 00 12 00 23 A3
//
// The first line names the format and its version. Every other line is a frame of four fields separated by
// one TAB, a comment (starting with '#') or blank. The time is ISO 8601 with milliseconds and the offset, so
// the pace survives a change of daylight-saving time. The link is "COMn" and its device, or "UDP" and the
// gateway's address and port; '%', TAB and other control bytes in it, and bytes above 126, are written as %
// and two hex digits. The bus is KNX, SCS or NONE (not known: the frame is only logged). The payload is 1 to
// 255 bytes as hex pairs separated by one blank.
namespace CaptureFormat {

inline constexpr QByteArrayView Magic = "ponteva-bus-capture";
inline constexpr int Version = 1;
// No sound line comes near it; a longer one is refused unread.
inline constexpr qsizetype MaxLineLength = 4096;
inline constexpr qsizetype MaxPayload = 255;

// The header line and the comment naming the columns, each with its LF.
QByteArray header();
// The frame's line, LF included.
QByteArray formatLine(const CaptureFrame &frame);

// The header: nothing when it names this format in a version this program reads, else why not.
std::optional<QString> checkHeader(QByteArrayView line);

// A line that holds no frame (blank or a comment).
struct NoFrame
{};
// A line that is not sound, and why.
struct Malformed
{
    QString reason;
};
using Parsed = std::variant<CaptureFrame, NoFrame, Malformed>;
// One line without its line end (a CR before it is ignored).
Parsed parseLine(QByteArrayView line);

// "COM2 /dev/ttyUSB0" or "UDP 192.168.1.50:52056" ("[::1]:52056" for IPv6).
QString linkName(qint16 commPort, const QString &serialDevice, const QString &udpAddress, quint16 udpPort);
// "KNX", "SCS" or "NONE", and back.
QByteArray busName(BusMode busMode);
std::optional<BusMode> busFromName(QByteArrayView name);

} // namespace CaptureFormat
