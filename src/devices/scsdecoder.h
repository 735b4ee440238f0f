#pragma once

#include "decodedframe.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

class DeviceTable;
class TelegramStore;

// SCS frames as the gateway forwards them, seven bytes:
//   command to a device:  A8, address, 00, line, command, check, A3
//   state of a device:    A8, B8, address, line, state, check, A3
// The check byte is the XOR of bytes 2 to 5. A frame can be both kinds at once (address byte B8, byte 3 00).
namespace Scs {

constexpr qsizetype frameSize = 7;
constexpr quint8 ignoredStart = 0xA5;
constexpr quint8 startByte = 0xA8;
constexpr quint8 endByte = 0xA3;
constexpr quint8 commandMark = 0x00;
constexpr quint8 statusMark = 0xB8;

// Command and state values.
constexpr quint8 on = 0x00;
constexpr quint8 off = 0x01;
constexpr quint8 dimUp = 0x03;
constexpr quint8 dimDown = 0x04;
constexpr quint8 dimmerOnBits = 0x0D;

// Bits flipped in the command and check bytes to turn a telegram into its opposite.
constexpr quint8 switchMask = 0x01; // on <-> off
constexpr quint8 dimMask = 0x07;    // dim up <-> dim down

struct Frame
{
    QByteArray bytes; // exactly the seven bytes acted on, as they are stored
    bool command = false;
    bool status = false;

    quint8 at(int position) const { return quint8(bytes.at(position - 1)); } // position from 1
    quint8 line() const { return at(4); }
    quint8 commandAddress() const { return at(2); }
    quint8 statusAddress() const { return at(3); }
    quint8 value() const { return at(5); }
};

// The frame's first seven bytes when they form a command or a status frame; nothing for a frame that is
// shorter, starts with A5, or is neither kind.
std::optional<Frame> parseFrame(const QByteArray &frame);

// The opposite telegram: the value and check bytes with `mask` flipped, everything else unchanged.
// Nothing unless the frame has exactly seven bytes.
std::optional<QByteArray> partner(QByteArrayView frame, quint8 mask);

} // namespace Scs

// Shows an SCS frame in the device table and learns its telegram and the opposite one for the row's
// command cells. Takes any bytes; what is not an SCS command or status frame changes nothing. Gives the rows
// updated (the command's, then the status's) and what the frame said to each.
DecodedFrame decodeScsTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg);
