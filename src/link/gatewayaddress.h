#pragma once

#include <QString>

// What may stand in "UDP - IP address": an IPv4 address (an IPv6 one serves too) or a host name the
// network can look up. Anything else is pointed out as it is typed and when a channel is opened, so that a
// slip of the keyboard does not show only as a connection that fails.
namespace GatewayAddress {

bool isValid(const QString &text);
// Why the text serves as no gateway address, for the log and the box's tooltip.
QString problem(const QString &text);

} // namespace GatewayAddress
