#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// What `ponteva COMMAND [options]` asks for, read from its arguments. The commands, their options, the
// help texts and the parser all come from the tables in commandline.cpp.
namespace Cli {

enum class Command { Query, Download, Upload, Flash, Record, Monitor, Replay };

// The exit statuses of every command.
enum ExitStatus : int {
    Done = 0,
    Failed = 1,      // the gateway refused, or the operation failed
    UsageError = 2,  // the command line is wrong
    Unreachable = 3, // the gateway could not be reached
};

struct Invocation
{
    Command command = Command::Query;
    // The command's FILE (download, upload, flash, record, replay).
    QString file;
    // --settings: the window's settings from this INI file instead of the user's store.
    QString settingsFile;
    // The channel. With none of these, the one the window saved.
    std::optional<QString> udpAddress; // --udp (download and upload: the gateway's address)
    std::optional<int> comPort;        // --com
    QString device;                    // --device
    quint16 gatewayUdpPort = 52056;    // --udp-port
    quint16 localUdpPort = 6969;       // --local-port
    quint16 tcpPort = 5045;            // --tcp-port
    std::optional<double> seconds;     // --seconds (record, monitor)
    QString tableFile;                 // --table (replay)
    bool yes = false;                  // --yes (flash)
    bool tapPct = false;               // --tap-pct (upload)
    bool quiet = false;                // --quiet
};

struct Parsed
{
    // Set when the command is to run.
    std::optional<Invocation> invocation;
    // Set for --help: the text for stdout.
    QString help;
    // Set for a usage error: what is wrong.
    QString error;
};

// `arguments` as QCoreApplication::arguments() gives them: the program, the command, then its options.
Parsed parse(const QStringList &arguments);

// Whether the program's arguments ask for a command rather than the window: the first is a word, not an
// option. Decided before any application object exists.
bool wantsCommand(int argc, const char *const *argv);

// The commands, one line each, for the window's --help.
QString commandSummary();

// Which kind of channel a command needs: the bus channel (serial or UDP), the gateway's address for the
// configuration link, or neither.
enum class Needs { Channel, Address, Nothing };
Needs needs(Command command);

} // namespace Cli
