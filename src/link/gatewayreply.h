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

} // namespace GatewayReply
