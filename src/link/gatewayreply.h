#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Where a gateway's reply ends within the bytes of its wait. Once a session's forwarding is on, bus frames
// (a length byte and its payload) follow an acknowledgement in the same wait, so the wait is not the reply.
//
// The rule: a wait that begins with "k" holds the acknowledgement "k", with the line end "\r\n" when the
// next two bytes are exactly that, and then frames. The line end is taken only as the pair: a single CR
// or LF is the length byte of a 13- or 10-byte frame, and no bus frame begins with LF. A wait that does
// not begin with "k" (nothing, "K", " k", anything else) is a refusal and stays whole: no session is
// running that could take frames from it.
namespace GatewayReply {

struct Split
{
    QByteArray reply;
    QByteArray frames;
};

Split split(QByteArrayView wait);

// Frames that the gateway forwarded ahead of a reply within its wait, as it may between the frames handled
// before a command and the command's reply. A frame begins with its length byte, and every frame of the
// bus is shorter than 32 bytes, so that byte is below 0x20; no reply begins with such a byte. The frames
// ahead are the whole ones at the front, up to the first byte of 0x20 or more: the reply's.
struct Ahead
{
    qsizetype frames = 0;      // the bytes of those frames
    bool replyFollows = false; // false while the wait ends with them, or within a frame
};

// Bytes below this begin a frame; from it on, a reply.
constexpr quint8 ReplyStart = 0x20;

Ahead framesAhead(QByteArrayView wait);

} // namespace GatewayReply
