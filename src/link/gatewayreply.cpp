/*
 * Separates gateway replies from bus frames by their leading bytes alone, without changing the
 * input.
 */
#include "gatewayreply.h"

GatewayReply::Split GatewayReply::split(QByteArrayView wait)
{
    if (!wait.startsWith('k'))
        return {wait.toByteArray(), {}};
    const qsizetype end = wait.sliced(1).startsWith("\r\n") ? 3 : 1;
    return {wait.first(end).toByteArray(), wait.sliced(end).toByteArray()};
}

GatewayReply::Ahead GatewayReply::framesAhead(QByteArrayView wait)
{
    qsizetype at = 0;
    while (at < wait.size() && quint8(wait[at]) < ReplyStart) {
        // For 02 A1 B2 6B the frame ends at 3 and 6B starts the reply; 02 A1 alone is an
        // unfinished frame, so nothing ahead is counted.
        const qsizetype end = at + 1 + quint8(wait[at]);
        if (end > wait.size())
            return {at, false};
        at = end;
    }
    return {at, at < wait.size()};
}
