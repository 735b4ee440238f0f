/*
 * Cuts a wait into acknowledgement and frames, copying both out of the view.
 */
#include "gatewayreply.h"

GatewayReply::Split GatewayReply::split(QByteArrayView wait)
{
    if (!wait.startsWith('k'))
        return {wait.toByteArray(), {}};
    // "k\r\n" ends at 3; "k\r" alone ends at 1.
    const qsizetype end = wait.sliced(1).startsWith("\r\n") ? 3 : 1;
    return {wait.first(end).toByteArray(), wait.sliced(end).toByteArray()};
}
