#include "clioutput.h"
#include "commands.h"
#include "core.h"

namespace Cli {

namespace {

QByteArray busName(BusMode bus)
{
    switch (bus) {
    case BusMode::Knx:
        return "KNX";
    case BusMode::Scs:
        return "SCS";
    case BusMode::Unknown:
        break;
    }
    return "not known";
}

} // namespace

int query(Context &context)
{
    Core &core = context.core;
    if (core.queryFirmware() != 0) {
        context.output.error(
            QStringLiteral("the gateway could not be reached on %1").arg(core.channelName()));
        return Unreachable;
    }
    context.output.out("firmware: " + core.link().firmwareVersion() + '\n');
    context.output.out("bus: " + busName(core.lastBus()) + '\n');
    return Done;
}

} // namespace Cli
