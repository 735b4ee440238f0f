/*
 * Applies the saved settings to the core first and lets the command's options override them, then
 * selects the channel only once it is known to be usable. A returned text means that no channel
 * was chosen, though devices and address may already be set.
 */
#include "channelchoice.h"

#include "core.h"
#include "settings.h"

namespace Cli {

std::optional<QString> chooseChannel(Core &core, const Settings &settings, const Invocation &invocation)
{
    for (int port = 1; port <= 4; ++port)
        core.setSerialDevice(port, settings.serialDevice(port));
    core.setGatewayAddress(invocation.udpAddress.value_or(settings.gatewayAddress()));

    qint16 channel = settings.channel();
    if (invocation.udpAddress) {
        // UDP wins over the serial options. A device given without a port takes COM1: --device
        // /dev/ttyUSB1 alone replaces that port's saved device for this run, and --com 3 alone
        // keeps the saved device of COM3.
        channel = CommPort::Udp;
    } else if (invocation.comPort || !invocation.device.isEmpty()) {
        channel = qint16(invocation.comPort.value_or(1));
        if (!invocation.device.isEmpty())
            core.setSerialDevice(channel, invocation.device);
    }
    if (channel == CommPort::NoPort)
        return QStringLiteral("no channel: give --udp ADDRESS, --com N or --device PATH, or choose one in "
                              "the window");
    if (channel == CommPort::Udp && core.gatewayAddress().isEmpty())
        return QStringLiteral("no gateway address: give --udp ADDRESS");
    core.chooseChannel(channel);
    return std::nullopt;
}

std::optional<QString> chooseAddress(Core &core, const Settings &settings, const Invocation &invocation)
{
    const QString address = invocation.udpAddress.value_or(settings.gatewayAddress());
    if (address.isEmpty())
        return QStringLiteral("no gateway address: give --udp ADDRESS");
    core.setGatewayAddress(address);
    return std::nullopt;
}

} // namespace Cli
