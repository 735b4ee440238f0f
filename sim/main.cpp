// pontebox-sim: a stand-in for the Pontebox gateway on UDP, TCP and a pseudo-terminal. See --help.

#include "installation.h"
#include "signalwatcher.h"
#include "simoptions.h"
#include "simulator.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
// A command line that cannot be used gives 2; a failure while starting up gives 1, so a script can
// tell them apart.
constexpr int ExitUsage = 2;
constexpr int ExitFailure = 1;

// The flush matters for the ready line: stdout is usually buffered when it goes to a pipe, and the
// text would stay there while the event loop runs.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pontebox-sim"));

    const OptionsResult parsed = parseOptions(QCoreApplication::arguments());
    // Help comes before the error check, so it wins if both are set.
    if (parsed.help) {
        print(stdout, helpText());
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        print(stderr, QStringLiteral("pontebox-sim: %1\nTry pontebox-sim --help.\n").arg(parsed.error));
        return ExitUsage;
    }
    if (parsed.options.dumpInstallation) {
        print(stdout, QString::fromLatin1(Installation::format(Installation::builtIn(parsed.options.bus),
                                                               parsed.options.bus)));
        return 0;
    }

    SignalWatcher signalWatcher;
    QString error;
    if (!signalWatcher.install(&error)) {
        print(stderr, QStringLiteral("pontebox-sim: cannot watch signals: %1\n").arg(error));
        return ExitFailure;
    }

    Simulator simulator(parsed.options);
    // The lambda holds the simulator by reference, which works because both live in main() until
    // exec() has returned.
    QObject::connect(&signalWatcher, &SignalWatcher::terminationRequested, &app, [&](int number) {
        simulator.log().info(QStringLiteral("signal %1: shutting down").arg(number));
        QCoreApplication::quit();
    });

    QString readyLine;
    if (!simulator.start(&readyLine, &error)) {
        simulator.log().error(error);
        return ExitFailure;
    }
    // Printed only after start() has succeeded, so whoever waits for this line can take the
    // simulator as running.
    print(stdout, readyLine + QLatin1Char('\n'));
    return app.exec();
}
