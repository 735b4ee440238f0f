#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The bytes of a firmware update. Every frame is a length byte L, the marks 0A 07 and L - 2 payload
// bytes; a block of 64 bytes travels as ten frames, 101 bytes:
//   header   06 0A 07 01 aL aH 40          its file offset, low byte first, and its length
//   data     0A 0A 07 + 8 bytes            eight times, in order
//   trailer  05 0A 07 02 sL sH             the plain sum of the 64 bytes, low byte first
// The end frame 03 0A 07 80 closes the update. The gateway answers a block with one frame whose body's
// third byte is below 240 to accept it.
namespace FirmwareFrames {

constexpr int BlockFrameCount = 10;
constexpr int BlockBytes = 101;
// The body's third byte from which a reply refuses the block.
constexpr quint8 RefusedFrom = 240;

// "@" and 17: puts the gateway into its update mode. Sent unframed.
QByteArray startRequest();

// L, 0A, 07 and the payload (at most 253 bytes).
QByteArray frame(QByteArrayView payload);

// Payloads of the header, the eight data frames and the trailer of a 64-byte block at `address`.
QList<QByteArray> blockPayloads(quint16 address, QByteArrayView block);

QByteArray endPayload();

// Whether a reply body refuses the block; a body shorter than three bytes accepts it.
bool refuses(QByteArrayView body);

// Stands for a reply when the gateway stays silent: its third byte refuses.
QByteArray timeoutReply();

} // namespace FirmwareFrames
