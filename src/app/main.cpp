/*
 * Starts the program either as a command without a window or as the window application. The window
 * path settles the display platform first, then builds the application, reads the options and
 * creates settings, prompts and window in that order. The work asked for by options hangs on the
 * event loop: a timer does the clicks and opens the history, another ends the run, and a handler
 * for the end of the loop saves pictures and writes the log. An unusable --history value ends the
 * program with 2 before the window is made.
 */
#include "appicon.h"
#include "cli.h"
#include "commandline.h"
#include "deferrediconstyle.h"
#include "framefilter.h"
#include "mainwindow.h"
#include "prompts.h"
#include "settings.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// QT_QPA_PLATFORM counts as a display, so a platform the operator has chosen is not replaced by
// "offscreen" in main.
bool hasDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

// Renders the widget into a picture itself instead of copying the screen, so it also works
// offscreen; the file's suffix chooses the format. A failure is only reported and leaves the exit
// code as it is.
void saveScreenshot(QWidget &window, const QString &file)
{
    if (window.grab().save(file))
        std::fprintf(stderr, "Screenshot saved to %s\n", qPrintable(file));
    else
        std::fprintf(stderr, "Could not save the screenshot to %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char *argv[])
{
    // A command runs without the window, so without a display or a platform plugin: the kind of
    // application is settled before any exists.
    if (Cli::wantsCommand(argc, argv))
        return Cli::run(argc, argv);

#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Without a display the window still runs, offscreen, so the tool can be tried on a server.
    const bool headless = !hasDisplay();
    // Has to happen before the QApplication is constructed, which reads the variable to pick its
    // platform plugin.
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
#else
    const bool headless = false;
#endif
    QApplication app(argc, argv);
    // The style the platform or -style chose, which the proxy takes as its base.
    QApplication::setStyle(new DeferredIconStyle);
    // Name and version are set before the parser runs, since the text of --version is made from
    // them.
    QApplication::setApplicationName(QStringLiteral("Ponteva"));
    QApplication::setOrganizationName(QStringLiteral("Ponteva"));
    QApplication::setApplicationVersion(QStringLiteral("4.0"));
    QApplication::setWindowIcon(applicationIcon());
    // Ties the window to the installed desktop entry (its icon and name in task bars on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("ponteva"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Commissioning and watching the Pontebox gateway.\n\n") +
                                     Cli::commandSummary());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("Keep the settings in <file> instead of the user's store."), QStringLiteral("file"));
    const QCommandLineOption screenshotOption(
        QStringLiteral("screenshot"),
        QStringLiteral(
            "Save a picture of the window to <file> before quitting, and of each other window "
            "open then beside it (<file> with the window's name added, e.g. ponteva-BusLoad.png)."),
        QStringLiteral("file"));
    const QCommandLineOption quitOption(
        QStringLiteral("quit-after"), QStringLiteral("Quit after <seconds> (default: 5 without a display)."),
        QStringLiteral("seconds"));
    const QCommandLineOption printLogOption(
        QStringLiteral("print-log"), QStringLiteral("Write the log to standard output when quitting."));
    const QCommandLineOption clickOption(
        QStringLiteral("click"),
        QStringLiteral("Press the window's button or menu entry <name> once it is up (repeatable; "
                       "for demonstrations, e.g. --click query or --click FindMenu)."),
        QStringLiteral("name"));
    const QCommandLineOption printToOption(
        QStringLiteral("print-to"),
        QStringLiteral("Print to the PDF file <file> instead of the printer (each print replaces it; "
                       "for checks and demonstrations, e.g. --print-to log.pdf --click PrintLog)."),
        QStringLiteral("file"));
    const QCommandLineOption historyOption(
        QStringLiteral("history"),
        QStringLiteral("Open the history of the device <line/address> once the window is up (e.g. 0B/13)."),
        QStringLiteral("line/address"));
    parser.addOptions({settingsOption, screenshotOption, quitOption, printLogOption, clickOption,
                       printToOption, historyOption});
    // Ends the program here for --help, --version or an unknown option, so nothing below runs
    // then.
    parser.process(app);
    std::optional<BusKey> historyKey;
    if (parser.isSet(historyOption)) {
        const auto parsed = FrameFilter::parsePatterns(parser.value(historyOption));
        const auto *patterns = std::get_if<QList<AddressPattern>>(&parsed);
        // Exactly one pattern with both halves given is accepted: 0B/13 passes, while a list of
        // two devices or a pattern lacking its line or address is refused.
        if (!patterns || patterns->size() != 1 || !patterns->front().line || !patterns->front().adrs) {
            std::fprintf(stderr, "--history takes one device as line/address in hex, e.g. 0B/13\n");
            return 2;
        }
        historyKey = BusKey{*patterns->front().line, *patterns->front().adrs};
    }

    // Declared before the window, which keeps a reference to it; locals are destroyed in reverse
    // order, so the settings outlive the window.
    std::unique_ptr<Settings> settings = parser.isSet(settingsOption)
                                             ? std::make_unique<Settings>(parser.value(settingsOption))
                                             : std::make_unique<Settings>();
    DialogPrompts prompts;
    MainWindow window(*settings, prompts);
    window.printRun().setPdfFile(parser.value(printToOption));
    window.show();

    const QStringList clicks = parser.values(clickOption);
    // The delay runs from inside the event loop, once the window is shown. Clicks are done in the
    // order given, and a button wins over a menu entry of the same name. A disabled button or
    // entry does nothing, without a message.
    QTimer::singleShot(500, &window, [&window, clicks, historyKey] {
        for (const QString &name : clicks) {
            if (auto *button = window.findChild<QAbstractButton *>(name))
                button->click();
            else if (auto *action = window.findChild<QAction *>(name))
                action->trigger();
            else
                std::fprintf(stderr, "There is no button or menu entry %s\n", qPrintable(name));
        }
        if (historyKey)
            window.openHistory(*historyKey);
    });

    const QString screenshot = parser.value(screenshotOption);
    const bool printLog = parser.isSet(printLogOption) || headless;
    // Runs when the event loop ends, also after the timed exit below. The window is a local of
    // main and still exists then, so capturing by reference holds.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        if (!screenshot.isEmpty()) {
            saveScreenshot(window, screenshot);
            // For shot.png an open window named BusLoad goes to shot-BusLoad.png in the same
            // folder. Windows without an object name are passed over, as they would have no name
            // to add.
            const QFileInfo info(screenshot);
            for (QWidget *other : QApplication::topLevelWidgets()) {
                if (other != &window && other->isVisible() && !other->objectName().isEmpty())
                    saveScreenshot(*other, info.dir().filePath(info.completeBaseName() + u'-' +
                                                               other->objectName() + u'.' + info.suffix()));
            }
        }
        if (printLog) {
            // Written by length and not as a C string, so a zero byte in the log does not cut the
            // output short.
            const QByteArray text = window.core().log().toBytes();
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            std::fflush(stdout);
        }
    });

    // A missing or unreadable number gives 0, which sets no timer: the program then runs until it
    // is closed. A value of 1.5 becomes 1500 ms.
    double seconds = parser.value(quitOption).toDouble();
    if (!parser.isSet(quitOption) && headless)
        seconds = 5;
    // A demonstration ends when its time is up, unasked: quit() would first close the window, whose
    // questions about unsaved devices nobody is there to answer.
    if (seconds > 0)
        QTimer::singleShot(int(seconds * 1000), &app, [] { QCoreApplication::exit(0); });

    return app.exec();
}
