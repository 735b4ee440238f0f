#pragma once

#include "frameshaper.h"
#include "installation.h"
#include "trafficmix.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

struct Endpoint
{
    QHostAddress host;
    quint16 port = 0;
    QString text() const; // "127.0.0.1:52056", "[::1]:5045"
};

// Faults the simulator injects on request.
struct Faults
{
    bool silent = false;                       // send nothing at all on any link
    std::chrono::milliseconds delay{0};        // every reply leaves this much later
    QSet<QByteArray> refusedCommands;          // answered "e": "0x16", "MX", "F0", "b", "Y0", "l", "MA", "W"
    QHash<QByteArray, QByteArray> replies;     // the exact reply to one of those, in place of "k" (or banner)
    QHash<int, int> refusedBlocks;             // firmware block number -> times to refuse it
    QHash<int, int> silentBlocks;              // firmware block number -> times to leave it unanswered
    bool silentUpdateStart = false;            // no reply to "@" 17
    std::chrono::milliseconds flashTime{0};    // each firmware block's reply leaves this much later
    FrameShaper::Faults frames;                // cut, emptied, garbaged, split and glued frames
    double flood = 0;                          // telegrams per second, instead of --rate
    std::chrono::milliseconds floodFor{0};     // how long the flood lasts (0: for ever)
    int tcpDropAfter = -1;                     // close a download after this many records
    bool tcpGlue = false;                      // the whole download in one write
    int tcpStallAfter = -1;                    // say nothing more on a connection after this many messages
    std::chrono::milliseconds splitQReply{-1}; // reply to "@q" in two pieces this far apart
};

struct SimOptions
{
    BusKind bus = BusKind::Knx;
    QByteArray version;               // the version text after "qk"
    std::optional<QByteArray> qReply; // the exact reply to "@q", when set
    bool udpEnabled = true;
    Endpoint udp{QHostAddress(QHostAddress::LocalHost), 52056};
    bool tcpEnabled = true;
    Endpoint tcp{QHostAddress(QHostAddress::LocalHost), 5045};
    QString ptyPath;      // empty: no serial link
    bool rawPty = false;  // the pty starts raw at the gateway's settings, not as a port after boot
    bool wireTime = true; // bytes cross the serial line at its rate
    double rate = 2;      // telegrams per second
    TrafficKind traffic = TrafficKind::Switching;
    quint32 seed = 1;
    QString installationFile;
    QString firmwareOut;
    QString transcriptFile;
    std::chrono::milliseconds udpIdleTimeout{10000}; // 0: never forget a peer
    std::chrono::milliseconds tcpGap{10};            // pause after each download record has left
    bool lenient = false;                            // forgive what breaks the protocol (still reported)
    std::chrono::milliseconds resyncPause{200};      // silence after which a thrown-off reader starts afresh
    bool sticky = false;                             // no command and no close ends a session or the monitor
    bool control = false;                            // take control commands on stdin
    bool quiet = false;
    bool dumpInstallation = false;
    Faults faults;

    double trafficRate() const { return faults.flood > 0 ? faults.flood : rate; }
};

struct OptionsResult
{
    SimOptions options;
    bool help = false;
    QString error; // non-empty: the arguments are wrong; the text says why
};

// Both come from one table of the options: name, argument, help line and what the option sets.
OptionsResult parseOptions(const QStringList &arguments);
QString helpText();
QStringList optionNames(); // every long option, without its "--"

// "hex:71 6B" (hex digits, blanks allowed) or text with C escapes (\r \n \t \\ \" \xHH \NNN ...).
std::optional<QByteArray> parseByteText(const QString &text);
// "HOST:PORT", "[IPv6]:PORT", ":PORT" or "PORT" (host 127.0.0.1); port 0 asks for a free port.
std::optional<Endpoint> parseEndpoint(const QString &text);
// The name under which an opening command (or "MA", "W") can be refused or given another reply, from "@MX",
// "MX", "@0x16", "22" ...
std::optional<QByteArray> commandName(const QString &text);
