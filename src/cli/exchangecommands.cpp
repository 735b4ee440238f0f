/*
 * Runs the two device table transfers of the configuration link as blocking commands and turns
 * their end into an exit status. exchange starts a transfer and runs a local event loop until the
 * link reports an outcome, which statusOf maps to a status and an error text. download writes the
 * file only after a completed exchange, while upload reads its file first and sends nothing if
 * that fails.
 */
#include "clioutput.h"
#include "commands.h"
#include "core.h"
#include "datafile.h"

#include <QDir>
#include <QEventLoop>

#include <optional>

namespace Cli {

namespace {

// Starts an exchange of the configuration link and waits for its end.
ConfigLink::Outcome exchange(Core &core, bool (Core::*start)())
{
    std::optional<ConfigLink::Outcome> outcome;
    QEventLoop loop;
    // Connected before the start, so that an end reported from within the start call is not
    // missed.
    QObject::connect(&core.configLink(), &ConfigLink::finished, &loop, [&](ConfigLink::Outcome ended) {
        outcome = ended;
        loop.quit();
    });
    // A start that returns false counts as a failure at once; waiting for finished here could last
    // forever.
    if (!(core.*start)())
        return ConfigLink::Outcome::Failed;
    // With an outcome already stored the quit has gone by, and the loop would have nothing left to
    // end it.
    if (!outcome)
        loop.exec();
    return *outcome;
}

// The exit status of an exchange, with its error when it did not complete.
int statusOf(Context &context, ConfigLink::Outcome outcome, const QString &what, const QString &consequence)
{
    // consequence is appended as it stands, so it brings its own separator, as in "; FILE was not
    // written", or is empty.
    switch (outcome) {
    case ConfigLink::Outcome::Completed:
        return Done;
    case ConfigLink::Outcome::Unreachable:
        context.output.error(QStringLiteral("the gateway could not be reached at %1 port %2%3")
                                 .arg(context.core.gatewayAddress())
                                 .arg(context.core.configLink().port())
                                 .arg(consequence));
        return Unreachable;
    case ConfigLink::Outcome::Refused:
        context.output.error(QStringLiteral("the gateway refused the %1%2").arg(what, consequence));
        return Failed;
    case ConfigLink::Outcome::Failed:
        break;
    }
    context.output.error(QStringLiteral("the %1 did not complete%2").arg(what, consequence));
    return Failed;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

int download(Context &context)
{
    Core &core = context.core;
    const QString &file = context.invocation.file;
    const int status = statusOf(context, exchange(core, &Core::download), QStringLiteral("download"),
                                QStringLiteral("; %1 was not written").arg(native(file)));
    if (status != Done)
        return status;
    const DataFileStatus saved = DataFileWrite(core.table(), file);
    if (!saved.ok) {
        context.output.error(
            QStringLiteral("Could not save the data file %1: %2").arg(native(file), saved.reason));
        return Failed;
    }
    core.log().LogPrint(QStringLiteral("data saved to ") + native(file));
    return Done;
}

int upload(Context &context)
{
    Core &core = context.core;
    const QString &file = context.invocation.file;
    const DataFileStatus loaded = DataFileRead(core.table(), file);
    if (!loaded.ok) {
        context.output.error(QStringLiteral("Could not load the data file %1: %2. Nothing was sent.")
                                 .arg(native(file), loaded.reason));
        return Failed;
    }
    // Set before the exchange starts, and also when the option is missing, which clears the tick.
    core.tapPct().setTicked(context.invocation.tapPct);
    return statusOf(context, exchange(core, &Core::upload), QStringLiteral("upload"), {});
}

} // namespace Cli
