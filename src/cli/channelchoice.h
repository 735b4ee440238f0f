#pragma once

#include "commandline.h"

#include <QString>

#include <optional>

class Core;
class Settings;

namespace Cli {

// The bus channel a command uses, set on the core as the window's start-up and menus set it: the devices
// behind COM1 to COM4 and the gateway's address from the window's settings, then the channel from the
// options (--udp, --com, --device), or else the one the window saved. Returns the usage error when there
// is no channel to use.
std::optional<QString> chooseChannel(Core &core, const Settings &settings, const Invocation &invocation);

// The gateway's address for the configuration link: --udp, or else the one the window saved.
std::optional<QString> chooseAddress(Core &core, const Settings &settings, const Invocation &invocation);

} // namespace Cli
