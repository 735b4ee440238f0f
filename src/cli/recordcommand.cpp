#include "clioutput.h"
#include "commands.h"
#include "core.h"
#include "settings.h"
#include "signalwatch.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace Cli {

int record(Context &context)
{
    Core &core = context.core;
    CliOutput &output = context.output;
    const QString &file = context.invocation.file;
    // Ctrl+C during the opening ends the recording once the opening is over.
    bool interrupted = false;
    QEventLoop loop;
    SignalWatch interrupts;
    QObject::connect(&interrupts, &SignalWatch::caught, &loop, [&] {
        interrupted = true;
        whenLinkFree(core, &loop, [&loop] { loop.exit(Done); });
    });
    // The file first, so that a path that cannot be written costs the gateway nothing, and the frames that
    // follow the opening's last reply are in it.
    if (const auto failure = core.startRecording(file)) {
        output.error(QStringLiteral("The bus cannot be recorded to %1: %2")
                         .arg(QDir::toNativeSeparators(file), *failure));
        return Failed;
    }
    core.setReconnect(context.settings.reconnect());
    switch (core.openChannel()) {
    case SessionControl::Opening::Opened:
        break;
    case SessionControl::Opening::NotReached:
    case SessionControl::Opening::NotStarted:
        core.stopRecording();
        output.error(QStringLiteral("the gateway could not be reached on %1").arg(core.channelName()));
        return Unreachable;
    case SessionControl::Opening::Refused:
        core.stopRecording();
        output.error(QStringLiteral("the gateway refused the session on %1").arg(core.channelName()));
        return Failed;
    }

    if (const auto seconds = context.invocation.seconds) {
        const auto duration = std::chrono::duration<double>(*seconds);
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(duration), &loop,
                           [&] { whenLinkFree(core, &loop, [&loop] { loop.exit(Done); }); });
    }
    // A write that failed has ended the recording; the core has said why.
    QObject::connect(&core, &Core::recordingChanged, &loop, [&loop](bool on) {
        if (!on)
            loop.exit(Failed);
    });
    // A session that is lost goes through the idle window on its way to reconnecting: only one that stays
    // idle has ended.
    QObject::connect(&core.activity(), &ActivityState::changed, &loop, [&](Activity now) {
        if (now != Activity::Idle)
            return;
        QTimer::singleShot(0, &loop, [&] {
            if (!core.activity().is(Activity::Idle))
                return;
            output.error(QStringLiteral("the session on %1 was lost").arg(core.channelName()));
            loop.exit(Failed);
        });
    });
    const int status = interrupted ? int(Done) : loop.exec();

    core.setReconnect(false);
    core.closeChannel();
    core.stopRecording();
    return status;
}

} // namespace Cli
