#pragma once

#include "decodedframe.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

class DeviceTable;
class TelegramStore;

// KNX standard data frames as the gateway forwards them:
//   control, source (2 bytes), group address high, group address low, length nibble n, protocol byte,
//   n payload bytes, check byte
// The check byte is the inverted XOR of every other byte. Only group writes with control B4, B8 or BC are
// decoded. Two neighbouring group addresses, odd then even, share one device row: the odd one is the
// device's first object (switching, or shutter stop), the even one its second (dimming, or up/down).
namespace Knx {

constexpr qsizetype minimumSize = 8;
constexpr qsizetype payloadStart = 7; // bytes before the payload

// One-byte payloads acted on: group writes of 0 and 1, and the dimming codes 8 and 9.
constexpr quint8 write0 = 0x80;
constexpr quint8 write1 = 0x81;
constexpr quint8 write8 = 0x88;
constexpr quint8 write9 = 0x89;

// Bit flipped in the value and check bytes to turn a telegram into its opposite (0 <-> 1).
constexpr quint8 partnerMask = 0x01;

struct GroupObject
{
    quint8 base = 0; // the odd address of the pair, the device's row key
    quint8 sub = 0;  // 0 for the odd address, 1 for the even one
};

// Nothing for address 0, which has no odd neighbour below it.
std::optional<GroupObject> pairAddress(quint8 low);

struct Telegram
{
    quint8 line = 0;
    GroupObject object;
    QByteArrayView payload; // what the frame holds of its payload; shorter than n when the frame is cut
    bool complete = false;  // the frame reaches its check byte
};

// A decodable group telegram; nothing for a frame shorter than 8 bytes, with another control byte, or to
// group address low byte 0. The payload views the caller's bytes.
std::optional<Telegram> parseTelegram(QByteArrayView frame);

// The opposite telegram of a complete one-byte group write: its first seven bytes, then the value and the
// check byte with bit 0 flipped. Nothing for any other frame.
std::optional<QByteArray> partner(QByteArrayView frame);

} // namespace Knx

// Shows a KNX group telegram in the device table and learns its telegram and the opposite one for the
// row's command cells; branches on the row's device kind. Takes any bytes; what fails the filter changes
// nothing. A frame cut before its check byte still updates the cells but is neither stored nor used to
// derive a telegram, so it is never replayed. Gives the row updated and what the telegram said, or no row.
DecodedFrame decodeKnxTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg);
