/*
 * Runs a firmware update to its end and prints the version the gateway then reports. The progress
 * display, the finished handler and the signal handler are connected before updateFirmware is
 * called; after that a local event loop runs until an outcome is stored. A completed transfer
 * alone is not success: without a version afterwards the command still fails.
 */
#include "clioutput.h"
#include "commands.h"
#include "core.h"
#include "flashprogress.h"
#include "signalwatch.h"

#include <QEventLoop>

#include <optional>

namespace Cli {

int flash(Context &context)
{
    Core &core = context.core;
    CliOutput &output = context.output;
    FirmwareUpdate &update = core.firmwareUpdate();
    FlashProgress progress(update, output);

    std::optional<FirmwareTransfer::Outcome> outcome;
    QEventLoop loop;
    QObject::connect(&update, &FirmwareUpdate::finished, &loop, [&](FirmwareTransfer::Outcome ended) {
        outcome = ended;
        loop.quit();
    });
    // Ctrl+C stops the transfer at once, without the end frame; before it runs, it is stopped as it starts.
    bool interrupted = false;
    SignalWatch interrupts;
    // The flag is kept besides the cancel, because the signal may be caught while updateFirmware
    // is still at work.
    QObject::connect(&interrupts, &SignalWatch::caught, &loop, [&] {
        interrupted = true;
        whenLinkFree(core, &loop, [&core] { core.cancelFirmwareUpdate(); });
    });

    const bool yes = context.invocation.yes;
    // Nobody is asked at the terminal: without --yes the question is printed as an error and
    // answered with no.
    const auto confirm = [&output, yes](const QString &question) {
        if (!yes)
            output.error(question);
        return yes;
    };
    switch (core.updateFirmware(context.invocation.file, confirm)) {
    case FirmwareUpdate::Result::Started:
        break;
    case FirmwareUpdate::Result::NotConfirmed:
        output.error(QStringLiteral("nothing was sent; --yes sends such a file all the same"));
        return Failed;
    case FirmwareUpdate::Result::ConnectFailed:
        output.error(QStringLiteral("the gateway could not be reached on %1").arg(core.channelName()));
        return Unreachable;
    case FirmwareUpdate::Result::Refused:
    case FirmwareUpdate::Result::FileFailed:
    case FirmwareUpdate::Result::StartFailed:
        // The update has said why.
        return Failed;
    }
    // Repeats the cancel for a signal that came before updateFirmware had returned.
    if (interrupted)
        core.cancelFirmwareUpdate();
    // The outcome may be stored by now, and a quit before exec has no effect, so entering the loop
    // then would wait for a signal already gone.
    if (!outcome)
        loop.exec();

    switch (*outcome) {
    case FirmwareTransfer::Outcome::Completed:
        break;
    case FirmwareTransfer::Outcome::Cancelled:
        output.error(QStringLiteral("the firmware update was stopped before its end frame; run it again "
                                    "before the gateway is used"));
        return Failed;
    case FirmwareTransfer::Outcome::GaveUp:
        output.error(QStringLiteral("the firmware update failed: the gateway refused or did not answer a "
                                    "block %1 times in a row")
                         .arg(FirmwareTransfer::RetryLimit));
        return Failed;
    }
    // Looked at only after Completed, since the other outcomes have returned above.
    const std::optional<QByteArray> &version = update.versionAfter();
    if (!version) {
        output.error(QStringLiteral("the gateway did not answer after the update"));
        return Failed;
    }
    output.out("firmware: " + *version + '\n');
    return Done;
}

} // namespace Cli
