/*
 * Runs an action directly when the link is idle, else polls by timer every 10 ms; destroying
 * context drops an action still waiting.
 */
#include "commands.h"

#include "core.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace Cli {

void whenLinkFree(Core &core, QObject *context, std::function<void()> action)
{
    if (!core.link().busy()) {
        action();
        return;
    }
    constexpr std::chrono::milliseconds recheck{10};
    QTimer::singleShot(recheck, context,
                       [&core, context, action = std::move(action)] { whenLinkFree(core, context, action); });
}

} // namespace Cli
