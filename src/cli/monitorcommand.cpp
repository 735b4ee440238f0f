#include "clioutput.h"
#include "commands.h"
#include "core.h"
#include "rawterminal.h"
#include "signalwatch.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <optional>
#include <unistd.h>
#include <utility>

namespace Cli {

namespace {

using namespace std::chrono_literals;

// The key that leaves the console, Ctrl+] (as telnet's escape).
constexpr char leaveKey = 0x1D;
// Input from a pipe or a file has ended: the console's answer to the last of it still has this long.
constexpr std::chrono::milliseconds endOfInputLinger = 1s;

} // namespace

int monitor(Context &context)
{
    Core &core = context.core;
    CliOutput &output = context.output;
    core.toggleMonitor();
    if (!core.activity().is(Activity::Monitor)) {
        output.error(QStringLiteral("the gateway could not be reached on %1").arg(core.channelName()));
        return Unreachable;
    }

    constexpr int input = STDIN_FILENO;
    QEventLoop loop;
    const auto leave = [&core, &loop](int status) {
        whenLinkFree(core, &loop, [&loop, status] { loop.exit(status); });
    };
    SignalWatch interrupts;
    QObject::connect(&interrupts, &SignalWatch::caught, &loop, [&] { leave(Done); });
    const std::optional<double> seconds = context.invocation.seconds;
    if (seconds) {
        const auto duration = std::chrono::duration<double>(*seconds);
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), &loop,
                           [&] { leave(Done); });
    }
    // The monitor ends by itself when its serial device goes; told once its end is logged.
    QObject::connect(&core.activity(), &ActivityState::changed, &loop, [&](Activity now) {
        if (now == Activity::Monitor || !loop.isRunning())
            return;
        QTimer::singleShot(0, &loop, [&] {
            output.error(QStringLiteral("the console on %1 ended").arg(core.channelName()));
            loop.exit(Failed);
        });
    });

    std::optional<RawTerminal> terminal;
    if (::isatty(input) == 1) {
        terminal.emplace(input);
        output.note(QStringLiteral("ponteva: the gateway's console; Ctrl+] leaves it"));
    }

    // Keys go to the gateway one byte each, in order, never from inside one of the link's waits.
    QByteArray typed;
    bool sending = false;
    const auto send = [&] {
        sending = false;
        for (const char key : std::exchange(typed, {}))
            core.typeToGateway(key);
    };
    QSocketNotifier keys(input, QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, &loop, [&] {
        char buffer[4096];
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            keys.setEnabled(false);
            if (!seconds)
                QTimer::singleShot(endOfInputLinger, &loop, [&] { leave(Done); });
            return;
        }
        QByteArrayView bytes(buffer, got);
        const qsizetype leaveAt = bytes.indexOf(leaveKey);
        typed += bytes.first(leaveAt < 0 ? got : leaveAt);
        if (!sending) {
            sending = true;
            whenLinkFree(core, &loop, send);
        }
        if (leaveAt >= 0) {
            keys.setEnabled(false);
            leave(Done);
        }
    });

    const int status = loop.exec();
    if (!typed.isEmpty() && core.activity().is(Activity::Monitor))
        send();
    if (core.activity().is(Activity::Monitor))
        core.toggleMonitor();
    terminal.reset();
    return status;
}

} // namespace Cli
