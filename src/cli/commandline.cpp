/*
 * Turns the program's arguments into a Parsed result that carries an invocation to run, a help
 * text or an error. Two constant tables, one of options and one of commands, drive it, and a bit
 * mask in each row ties options to the commands that take them. parse finds the command, builds a
 * Qt parser from the options its mask allows, then checks the number of files and after that the
 * option values. The help, the command summary and the channel kind are read from the same tables,
 * so they follow a change to a row.
 */
#include "commandline.h"

#include "gatewayaddress.h"

#include <QCommandLineParser>

#include <cmath>
#include <iterator>

namespace Cli {

namespace {

// Which commands take an option.
enum Use : unsigned {
    // optionsOf adds this bit to the command's own mask, so no command row has to name it.
    Common = 1u << 0,
    Channel = 1u << 1, // the bus channel: query, flash, record, monitor
    Address = 1u << 2, // the configuration link's address: download, upload
    Upload = 1u << 3,
    Flash = 1u << 4,
    Timed = 1u << 5, // record, monitor
    Replay = 1u << 6,
};

// One option as a group of commands takes it. A name may stand in two rows with different help, as
// udp does, provided no command's mask matches both: Qt's parser refuses a second option of the
// same name.
struct OptionEntry
{
    const char *name;
    const char *value; // nullptr for a flag
    // Bits of Use; one bit shared with the command's mask is enough for the option to apply.
    unsigned uses;
    const char *help;
};

// The row order is the order of the option list in the help. The default ports quoted here are
// only text: the values in force are the initialisers in Invocation, so the two have to be changed
// together.
constexpr OptionEntry optionTable[] = {
    {"udp", "ADDRESS", Channel, "the gateway on UDP at ADDRESS (an IPv4 or IPv6 address, or a host name)"},
    {"udp", "ADDRESS", Address, "the gateway at ADDRESS; the configuration link is TCP"},
    {"com", "N", Channel, "the serial port COMn, 1 to 4, on the device the window's settings give it"},
    {"device", "PATH", Channel, "the serial port on the device PATH (for COMn with --com N, else for COM1)"},
    {"udp-port", "PORT", Channel, "the gateway's UDP port (default 52056)"},
    {"local-port", "PORT", Channel, "the UDP port on this side (default 6969; 0 takes a free one)"},
    {"tcp-port", "PORT", Address, "the gateway's configuration port (default 5045)"},
    {"tap-pct", nullptr, Upload,
     "shutters go as shutters in percent (type 9), as with \"tapparelle %\" ticked in the window"},
    {"yes", nullptr, Flash, "send a firmware file that does not look sound all the same"},
    {"seconds", "N", Timed, "stop after N seconds (fractions allowed)"},
    {"table", "OUT", Replay, "save the device table the replay leaves to the data file OUT"},
    {"settings", "FILE", Common, "read the window's settings from the INI file FILE, not the user's store"},
    {"quiet", nullptr, Common, "no log on stderr, only errors"},
    {"help", nullptr, Common, "this text"},
};

struct CommandEntry
{
    Command command;
    const char *name;
    const char *file; // the FILE argument as the usage line names it; nullptr for none
    // Channel and Address do double duty: they select options and also decide what needs()
    // answers.
    unsigned uses;
    const char *summary;
    const char *description;
    const char *example;
};

// findCommand and needs take the first match, so names and Command values have to stay unique. The
// row order shows in the unknown-command error and in the summary.
constexpr CommandEntry commandTable[] = {
    {Command::Query, "query", nullptr, Channel, "ask the gateway for its firmware version and bus",
     "Opens the channel, asks the gateway for its firmware version and closes the channel again, as "
     "\"query firmware\" does. Prints \"firmware: VERSION\" and \"bus: KNX\" (or SCS) on stdout.",
     "ponteva query --udp 192.168.1.20"},
    {Command::Download, "download", "FILE", Address, "the gateway's device table into the data file FILE",
     "Fetches the gateway's device table over its configuration link and writes it to the data file FILE, "
     "as \"Download data\" and then \"Save data\" do. FILE is written only when the download is complete.",
     "ponteva download site.txt --udp 192.168.1.20"},
    {Command::Upload, "upload", "FILE", Address | Upload, "the data file FILE to the gateway's device table",
     "Reads the data file FILE and sends its device table to the gateway over its configuration link, as "
     "\"Load data\" and then \"Upload data\" do; the gateway's device table is replaced.",
     "ponteva upload site.txt --udp 192.168.1.20"},
    {Command::Flash, "flash", "FILE.hex", Channel | Flash, "update the gateway's firmware from FILE.hex",
     "Updates the gateway's firmware from the Intel HEX file FILE.hex, as \"new firmware\" does: the file is "
     "checked and converted to the image temp.bin in the current folder, the gateway identified, the image "
     "sent in blocks, the end frame sent, and the gateway asked its version again, which is printed as "
     "\"firmware: VERSION\" on stdout. A file that does not look sound is not sent without --yes. On a "
     "terminal a progress bar shows the blocks sent, elsewhere a line every tenth. Ctrl+C stops the update "
     "at once, without the end frame: run it again before the gateway is used.",
     "ponteva flash pontebox-2.2.hex --udp 192.168.1.20"},
    {Command::Record, "record", "FILE", Channel | Timed, "record the bus to the capture file FILE",
     "Opens a session, as \"Open channel\" does, and records the bus to the capture file FILE, as \"Record "
     "bus...\" does, until N seconds have passed or Ctrl+C. Every frame also goes to stdout as the log "
     "shows it. A link that is lost is looked for again when the window's \"Reconnect automatically\" is "
     "on.",
     "ponteva record site-capture.txt --com 1 --seconds 3600"},
    {Command::Monitor, "monitor", nullptr, Channel | Timed, "the gateway's console on this terminal",
     "Switches the gateway to its console, as \"serial monitor\" does: what the console writes goes to "
     "stdout as it comes, and every byte of stdin goes to the gateway. On a terminal every key goes "
     "through as its byte, Ctrl+C included, and Ctrl+] leaves. With stdin from a pipe or a file the "
     "console is left a second after its end; with --seconds N, after N seconds.",
     "ponteva monitor --device /dev/ttyUSB0"},
    {Command::Replay, "replay", "FILE", Replay, "replay the capture FILE through the decoders",
     "Replays the capture FILE through the log and the decoders at once, as \"Replay bus...\" does, with "
     "no gateway. The frames go to stdout as the log shows them, the other lines of the log to stderr.",
     "ponteva replay site-capture.txt --table devices.txt"},
};

// The match is exact and case-sensitive, so "Query" or a shortened name finds nothing and gives
// nullptr. The pointer leads into the constant table and stays valid for the whole run.
const CommandEntry *findCommand(const QString &name)
{
    for (const CommandEntry &entry : commandTable) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QString commandNames()
{
    QStringList names;
    for (const CommandEntry &entry : commandTable)
        names.append(QLatin1String(entry.name));
    return names.join(QStringLiteral(", "));
}

// The options a command takes, in the table's order.
QList<const OptionEntry *> optionsOf(const CommandEntry &command)
{
    QList<const OptionEntry *> options;
    for (const OptionEntry &option : optionTable) {
        // For upload the mask becomes Address | Upload | Common, which picks the second udp row,
        // tcp-port, tap-pct, settings, quiet and help, and passes over the udp row meant for
        // Channel.
        if (option.uses & (command.uses | Common))
            options.append(&option);
    }
    return options;
}

// Words filled into lines of at most `width` characters, each line after `indent`.
QString wrapped(const QString &text, int width, const QString &indent = {})
{
    QString out;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. With a width of 100 and an indent of 22, a line of
        // 70 characters still takes a word of 7 (22 + 70 + 1 + 7 = 100) but not one of 8. An empty
        // line takes its word whatever the length, so an overlong word runs past the width instead
        // of being split.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() > width) {
            out += indent + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The last line has not been written by the loop. Text without words gives an empty string,
    // with no line end either.
    if (!line.isEmpty())
        out += indent + line + QLatin1Char('\n');
    return out;
}

QString usageLine(const CommandEntry &command)
{
    QString usage = QStringLiteral("ponteva ") + QLatin1String(command.name);
    if (command.file)
        usage += QLatin1Char(' ') + QLatin1String(command.file);
    return usage + QStringLiteral(" [options]");
}

QString helpText(const CommandEntry &command)
{
    constexpr int width = 100;
    constexpr int column = 22;
    QString text = QStringLiteral("Usage: ") + usageLine(command) + QStringLiteral("\n\n");
    text += wrapped(QLatin1String(command.description), width);
    text += QStringLiteral("\nOptions:\n");
    for (const OptionEntry *option : optionsOf(command)) {
        QString name = QStringLiteral("  --") + QLatin1String(option->name);
        if (option->value)
            name += QLatin1Char(' ') + QLatin1String(option->value);
        // Every line is wrapped with the indent, so that the first has room left for the option's
        // name; mid(column) below then cuts that first indent off again. The line end is already
        // part of the text.
        const QString help = wrapped(QLatin1String(option->help), width, QString(column, QLatin1Char(' ')));
        // "  --local-port PORT" has 19 characters, is padded to 21 and gets one space, so its help
        // starts after 22 characters like the wrapped lines below it. leftJustified does not cut,
        // so a longer name would push its first help line to the right.
        text += name.leftJustified(column - 1) + QLatin1Char(' ') + help.mid(column);
    }
    text += QLatin1Char('\n');
    text += wrapped(QStringLiteral("Exit status: 0 done, 1 the gateway refused or the operation failed, 2 a "
                                   "usage error, 3 the gateway could not be reached."),
                    width);
    text += QStringLiteral("\nExample:\n  ") + QLatin1String(command.example) + QLatin1Char('\n');
    return text;
}

// Both bounds are included. Text that is empty, not a number or too large for 64 bits gives
// nullopt just as a value out of range does, so callers need one message for all these cases.
std::optional<qint64> wholeNumber(const QString &text, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// The value of a port option, or why it is none.
std::optional<QString> readPort(const QCommandLineParser &parser, const char *name, qint64 low, quint16 &port)
{
    // The result is a problem, not a value: nullopt means all is well. An option that was not
    // given is no problem and leaves port at the default it came with.
    const QString option = QLatin1String(name);
    if (!parser.optionNames().contains(option))
        return std::nullopt;
    const std::optional<qint64> value = wholeNumber(parser.value(option), low, 65535);
    if (!value)
        return QStringLiteral("--%1 takes a port number from %2 to 65535, not \"%3\"")
            .arg(option)
            .arg(low)
            .arg(parser.value(option));
    // The cast loses nothing, since wholeNumber has turned away values above 65535 and the low
    // bounds passed in are 0 or 1.
    port = quint16(*value);
    return std::nullopt;
}

// The options' values into the invocation; why not, when one is wrong.
std::optional<QString> readOptions(const QCommandLineParser &parser, Invocation &invocation)
{
    // Only the options given are asked for: the parser warns about any the command does not take.
    const QStringList given = parser.optionNames();
    const auto isSet = [&given](const char *name) { return given.contains(QLatin1String(name)); };
    // An option that was not given reads as an empty string, so a check for an empty value has to
    // ask isSet first.
    const auto value = [&parser, &isSet](const char *name) {
        return isSet(name) ? parser.value(QLatin1String(name)) : QString();
    };

    invocation.settingsFile = value("settings");
    invocation.quiet = isSet("quiet");
    invocation.yes = isSet("yes");
    invocation.tapPct = isSet("tap-pct");
    invocation.tableFile = value("table");
    // udpAddress is set only after the address has passed the check, so a later reader that finds
    // it set need not check its form again.
    if (isSet("udp")) {
        const QString address = value("udp");
        if (!GatewayAddress::isValid(address))
            return QStringLiteral("--udp %1: %2").arg(address, GatewayAddress::problem(address));
        invocation.udpAddress = address;
    }
    if (isSet("com")) {
        const std::optional<qint64> port = wholeNumber(value("com"), 1, 4);
        if (!port)
            return QStringLiteral("--com takes a port number from 1 to 4, not \"%1\"").arg(value("com"));
        invocation.comPort = int(*port);
    }
    if (isSet("device")) {
        invocation.device = value("device");
        if (invocation.device.isEmpty())
            return QStringLiteral("--device takes the path of a serial device");
    }
    // --com and --device may stand together, because the device is then the path for that port;
    // only UDP beside either of them is a contradiction. download and upload take neither, so this
    // cannot stop them.
    if (invocation.udpAddress && (invocation.comPort || !invocation.device.isEmpty()))
        return QStringLiteral("--udp and --com or --device choose two channels; give one");
    // The gateway's ports start at 1, since nothing can be addressed at port 0. The local port may
    // be 0, which leaves the choice to the system.
    if (auto problem = readPort(parser, "udp-port", 1, invocation.gatewayUdpPort))
        return problem;
    if (auto problem = readPort(parser, "local-port", 0, invocation.localUdpPort))
        return problem;
    if (auto problem = readPort(parser, "tcp-port", 1, invocation.tcpPort))
        return problem;
    if (isSet("seconds")) {
        bool ok = false;
        const double seconds = value("seconds").toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 1e9)
            return QStringLiteral("--seconds takes a number of seconds above 0, not \"%1\"")
                .arg(value("seconds"));
        invocation.seconds = seconds;
    }
    // This has to be caught here, since afterwards an empty tableFile looks the same as --table
    // not being given.
    if (isSet("table") && invocation.tableFile.isEmpty())
        return QStringLiteral("--table takes the name of a data file");
    return std::nullopt;
}

} // namespace

// Sets exactly one of invocation, help and error on each way out, so a caller can tell the three
// cases apart by which one is filled.
Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    // value(1) gives an empty string when the list is too short, so a missing command ends as an
    // unknown one and not as an access out of range.
    const QString name = arguments.value(1);
    const CommandEntry *command = findCommand(name);
    if (!command) {
        parsed.error =
            QStringLiteral("unknown command \"%1\"; the commands are %2").arg(name, commandNames());
        return parsed;
    }

    QCommandLineParser parser;
    // Only this command's options are added, which makes an option of another command an unknown
    // one: "query --yes" fails in the parser and needs no check of its own.
    for (const OptionEntry *option : optionsOf(*command)) {
        const QString help = QLatin1String(option->help);
        if (option->value)
            parser.addOption({QLatin1String(option->name), help, QLatin1String(option->value)});
        else
            parser.addOption({QLatin1String(option->name), help});
    }
    // The command's name is cut out, or it would count as a file: "ponteva query --quiet" is
    // parsed as "ponteva --quiet". parse() is used and not process(), which would end the program
    // itself on an error.
    if (!parser.parse(QStringList{arguments.value(0)} + arguments.mid(2))) {
        parsed.error = QStringLiteral("%1: %2").arg(name, parser.errorText());
        return parsed;
    }
    // Help is answered before files and values are checked, so "flash --help" works without a
    // file. An unknown option beside it is still an error, as parsing has failed by then.
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.help = helpText(*command);
        return parsed;
    }

    const QStringList files = parser.positionalArguments();
    const qsizetype wanted = command->file ? 1 : 0;
    // In the first branch wanted is 0 and the sizes differ, so there is at least one file and
    // constFirst has something to return.
    if (files.size() != wanted) {
        if (!command->file)
            parsed.error = QStringLiteral("%1 takes no file: \"%2\"").arg(name, files.constFirst());
        else if (files.isEmpty())
            parsed.error = QStringLiteral("%1 needs its %2").arg(name, QLatin1String(command->file));
        else
            parsed.error = QStringLiteral("%1 takes one %2, not %3")
                               .arg(name, QLatin1String(command->file), files.join(QLatin1Char(' ')));
        return parsed;
    }

    Invocation invocation;
    invocation.command = command->command;
    invocation.file = files.value(0);
    // The invocation may be partly filled when a problem comes back. It is a local that is dropped
    // then, so half-checked options do not reach the caller.
    if (auto problem = readOptions(parser, invocation)) {
        parsed.error = QStringLiteral("%1: %2").arg(name, *problem);
        return parsed;
    }
    parsed.invocation = invocation;
    return parsed;
}

// The count is tested first, so argv[1] exists when it is read. An empty first argument counts as
// a command, which parse then reports as unknown.
bool wantsCommand(int argc, const char *const *argv)
{
    return argc > 1 && argv[1][0] != '-';
}

QString commandSummary()
{
    QString text = QStringLiteral("Commands, which need no display (ponteva COMMAND --help for each):\n");
    for (const CommandEntry &command : commandTable) {
        QString usage = QLatin1String(command.name);
        if (command.file)
            usage += QLatin1Char(' ') + QLatin1String(command.file);
        // The longest usage, "flash FILE.hex", has 14 characters, so a field of 16 keeps the
        // summaries in one column.
        text += QStringLiteral("  ") + usage.leftJustified(16) + QLatin1Char(' ') +
                QLatin1String(command.summary) + QLatin1Char('\n');
    }
    return text;
}

// Derived from the option mask: record (Channel | Timed) gives Channel, upload (Address | Upload)
// gives Address, and replay, with neither bit, gives Nothing.
Needs needs(Command command)
{
    for (const CommandEntry &entry : commandTable) {
        if (entry.command == command)
            return entry.uses & Channel   ? Needs::Channel
                   : entry.uses & Address ? Needs::Address
                                          : Needs::Nothing;
    }
    // Reached only for a value that has no row in the table.
    return Needs::Nothing;
}

} // namespace Cli
