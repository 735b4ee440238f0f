/*
 * Takes one command from its arguments to an exit status. The arguments are parsed first, so help
 * and usage errors return before settings or core exist. Then the core is built from the options,
 * its log is tied to the output, and the channel or address the command needs is set. Only after
 * that does the command run, on a context that refers to these local objects and is valid only
 * during the call.
 */
#include "cli.h"

#include "channelchoice.h"
#include "clifrontend.h"
#include "clioutput.h"
#include "commandline.h"
#include "commands.h"
#include "core.h"
#include "logstream.h"
#include "settings.h"

#include <QCoreApplication>

#include <memory>

namespace Cli {

namespace {

int dispatch(Context &context)
{
    switch (context.invocation.command) {
    case Command::Query:
        return query(context);
    case Command::Download:
        return download(context);
    case Command::Upload:
        return upload(context);
    case Command::Flash:
        return flash(context);
    case Command::Record:
        return record(context);
    case Command::Monitor:
        return monitor(context);
    case Command::Replay:
        return replay(context);
    }
    // Reached only with a value outside the cases above, each of which returns.
    return Failed;
}

} // namespace

int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Qt derives default settings locations from these names, so they are set before the settings
    // object is made.
    QCoreApplication::setApplicationName(QStringLiteral("Ponteva"));
    QCoreApplication::setOrganizationName(QStringLiteral("Ponteva"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.0"));

    CliOutput output;
    const Parsed parsed = parse(QCoreApplication::arguments());
    if (!parsed.help.isEmpty()) {
        // Help is the result asked for and goes to stdout; a usage error and its hint go to
        // stderr.
        output.out(parsed.help.toLocal8Bit());
        return Done;
    }
    if (!parsed.invocation) {
        output.error(parsed.error);
        output.note(
            QStringLiteral("(ponteva --help lists the commands, ponteva COMMAND --help their options)"));
        return UsageError;
    }
    const Invocation &invocation = *parsed.invocation;
    output.setQuiet(invocation.quiet);

    const auto settings = invocation.settingsFile.isEmpty()
                              ? std::make_unique<Settings>()
                              : std::make_unique<Settings>(invocation.settingsFile);
    CliFrontend frontend(output);
    Core::Options options;
    options.udpPorts = UdpPorts{invocation.localUdpPort, invocation.gatewayUdpPort};
    Core core(frontend, options);
    core.configLink().setPort(invocation.tcpPort);
    // The log as the window shows it, with the time on each line when View > "Timestamps" is on there.
    core.log().setTimestamps(settings->timestamps());
    // Declared after the core and the output, so it is destroyed before both of the objects it was
    // given.
    LogStream stream(core.log(), output);

    std::optional<QString> problem;
    // Settles what the command talks to before it starts, so a missing channel or address ends as
    // a usage error with nothing run.
    switch (needs(invocation.command)) {
    case Needs::Channel:
        problem = chooseChannel(core, *settings, invocation);
        break;
    case Needs::Address:
        problem = chooseAddress(core, *settings, invocation);
        break;
    case Needs::Nothing:
        break;
    }
    if (problem) {
        output.error(*problem);
        return UsageError;
    }

    Context context{core, invocation, *settings, output};
    const int status = dispatch(context);
    // The stream is finished while the core and output still exist, and the command's status is
    // kept across it.
    stream.finish();
    return status;
}

} // namespace Cli
