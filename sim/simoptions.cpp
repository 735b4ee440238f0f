/*
 * Turns the command line into a SimOptions and writes the help text, both driven by one table of
 * option rows. parseOptions registers the rows with QCommandLineParser, then lets the setter of
 * each option given check its value and store it, and stops at the first complaint. Setters come
 * from small factories for shapes that several options share, or are lambdas in the row itself.
 * What depends on more than one option is settled after the rows have run, because they run in
 * table order and not in the order typed. helpText lists the same rows and sets fixed prose around
 * them.
 */
#include "simoptions.h"

#include <QCommandLineParser>
#include <functional>

namespace {

using std::chrono::milliseconds;

// The highest port number. parseEndpoint checks against it before it narrows the number to
// quint16, so that 65536 is refused and does not wrap round to 0.
constexpr int MaxPort = 65535;

// The value of one hex digit in either case, or nothing for another character. The position in the
// digit string is the value: "B" is lowered to "b", found at index 11.
std::optional<int> hexDigit(QChar c)
{
    const int v = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
    return v < 0 ? std::nullopt : std::optional<int>(v);
}

// A decimal whole number with both bounds included. Empty text and trailing letters fail in the
// conversion, as does a number too large for long long. Callers narrow the result to int, quint16
// or quint32 without a further check, so the bounds they pass must fit the type they store into.
std::optional<long long> parseCount(const QString &text, long long min, long long max)
{
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// A rate from 0 to 100000, fractions allowed. The text is read in the C locale, so the decimal
// point is a dot.
std::optional<double> parseRate(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !(v >= 0) || v > 100000)
        return std::nullopt;
    return v;
}

} // namespace

QString Endpoint::text() const
{
    const QString h = host.protocol() == QAbstractSocket::IPv6Protocol
                          ? QStringLiteral("[%1]").arg(host.toString())
                          : host.toString();
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

// Reads the byte notation of --q-reply and --reply: hex digits after "hex:", else text with C
// escapes. No value means that the text cannot be read; an empty array is a valid result and
// callers rely on the difference, since an empty reply is something a user can ask for.
std::optional<QByteArray> parseByteText(const QString &text)
{
    QByteArray out;
    if (text.startsWith(QLatin1String("hex:"))) {
        QString digits = text.mid(4);
        // Spaces go before the digits are counted, so they may stand anywhere: "hex:71 6B" and
        // "hex:716B" both give the two bytes 71 6B. An odd number of digits is refused, since the
        // last byte would be incomplete.
        digits.remove(QLatin1Char(' '));
        if (digits.size() % 2 != 0)
            return std::nullopt;
        for (qsizetype i = 0; i < digits.size(); i += 2) {
            const auto hi = hexDigit(digits[i]);
            const auto lo = hexDigit(digits[i + 1]);
            if (!hi || !lo)
                return std::nullopt;
            // The first digit of a pair is the high half: "6B" gives 6 * 16 + 11 = 107.
            out.append(char(*hi * 16 + *lo));
        }
        return out;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Each plain character becomes one byte with its Latin-1 value, so a character above FF
        // has no byte and the whole text is refused. No UTF-8 encoding takes place: U+00E9 gives
        // the single byte E9.
        if (c.unicode() > 0xFF)
            return std::nullopt;
        if (c != QLatin1Char('\\')) {
            out.append(char(c.unicode()));
            continue;
        }
        // Steps from the backslash to the character after it. A backslash at the very end has
        // nothing to escape and makes the text unreadable.
        if (++i >= text.size())
            return std::nullopt;
        const char e = char(text[i].unicode());
        // The escapes that stand for one fixed byte. Those that take digits, \x and octal, are
        // read below; \0 is not in this table because it is the shortest octal escape.
        static const QHash<char, char> simple{{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                              {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'\\', '\\'},
                                              {'"', '"'},  {'\'', '\''}, {'?', '?'}};
        if (simple.contains(e)) {
            out.append(simple.value(e));
        } else if (e == 'x') {
            int value = 0;
            int digits = 0;
            // Looks one character ahead and takes it only if it is a digit, so that i ends on the
            // last character used and the loop's ++i goes on after it. At most two digits are
            // taken, where C would go on: "\x4BA" is the byte 4B and then the letter A.
            while (digits < 2 && i + 1 < text.size() && hexDigit(text[i + 1])) {
                value = value * 16 + *hexDigit(text[++i]);
                ++digits;
            }
            // "\x" with no hex digit behind it is refused and does not count as a zero byte.
            if (digits == 0)
                return std::nullopt;
            out.append(char(value));
        } else if (e >= '0' && e <= '7') {
            // The character after the backslash is already the first octal digit, so the count
            // starts at 1 and up to two more follow: "\101" runs through 1, 8 and 65, the letter
            // A.
            int value = e - '0';
            int digits = 1;
            while (digits < 3 && i + 1 < text.size() && text[i + 1] >= QLatin1Char('0') &&
                   text[i + 1] <= QLatin1Char('7')) {
                value = value * 8 + (text[++i].unicode() - '0');
                ++digits;
            }
            // Three octal digits reach 511 ("\777"), more than a byte holds. "\377" is 255, the
            // largest accepted.
            if (value > 0xFF)
                return std::nullopt;
            out.append(char(value));
        } else {
            // An unknown escape is an error and is not taken as the bare character, so a slip such
            // as "\q" is reported at the start and does not end up in a reply.
            return std::nullopt;
        }
    }
    return out;
}

std::optional<Endpoint> parseEndpoint(const QString &text)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = text;
    if (text.startsWith(QLatin1Char('['))) {
        // Looks for the bracket and the colon together, so a bracketed address without a port is
        // refused. For "[::1]:5045" the match is at index 4: the host is the three characters from
        // index 1, the port starts at index 6.
        const qsizetype close = text.indexOf(QLatin1String("]:"));
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        // With the colon in first place, as in ":5045", there is no host text and the default
        // stays.
        if (colon > 0)
            host = text.left(colon);
        port = text.mid(colon + 1);
    }
    const auto number = parseCount(port, 0, MaxPort);
    if (!number)
        return std::nullopt;
    QHostAddress address;
    // QHostAddress::setAddress reads numeric addresses only, so this one name is handled by hand,
    // as the IPv4 loopback address.
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return std::nullopt;
    return Endpoint{address, quint16(*number)};
}

// Brings a command as the user may write it to the one spelling used as key in Faults::replies and
// Faults::refusedCommands. One leading "@" is dropped; "22", "0x16" and "0X16" all become "0x16",
// being the same byte in decimal and hex. The other names must match in case. Because both options
// store this form, parseOptions can compare them key by key.
std::optional<QByteArray> commandName(const QString &text)
{
    QString name = text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
    if (name == QLatin1String("22") || name.compare(QLatin1String("0x16"), Qt::CaseInsensitive) == 0)
        return QByteArray("0x16");
    static const QStringList names{QStringLiteral("MX"), QStringLiteral("F0"), QStringLiteral("b"),
                                   QStringLiteral("Y0"), QStringLiteral("l"),  QStringLiteral("MA"),
                                   QStringLiteral("W")};
    if (names.contains(name))
        return name.toLatin1();
    return std::nullopt;
}

namespace {

// What an option does with its value (a flag gets an empty one): nothing when taken, else why not. A value
// option given more than once is applied once for each value, in order.
using Setter = std::function<QString(SimOptions &, const QString &)>;

// One command line option, the source for parsing, for the help and for optionNames. A row whose
// section matches no Section name would still be parsed but would not show in the help.
struct OptionRow
{
    const char *section;
    const char *name;
    const char *argument; // nullptr: a flag
    const char *help;
    Setter set;
};

// A heading of the help. name is the key that OptionRow::section refers to and is not printed.
// after is printed exactly as it stands, so it brings its own indentation and line ends.
struct Section
{
    const char *name;
    const char *title;
    const char *after; // text below the section's options
};

// The complaint shared by the number and rate setters. A setter's complaint must not be empty,
// because parseOptions takes an empty string to mean that the value was accepted.
const QString NotANumber = QStringLiteral("not a number in range");

// Makes the setter for a whole number within min and max, both included. apply runs only after the
// range check, so the casts in the table lose nothing: the seed, for one, is limited to 0xFFFFFFFF
// and then cast to quint32. The lambda captures by copy because the setter lives on in the table
// after this call has returned.
Setter number(long long min, long long max, void (*apply)(SimOptions &, long long))
{
    return [=](SimOptions &o, const QString &value) {
        const auto v = parseCount(value, min, max);
        if (!v)
            return NotANumber;
        apply(o, *v);
        return QString();
    };
}

// Makes the setter for an option without a value. It ignores the empty string that parseOptions
// hands it and cannot fail.
Setter flag(void (*apply)(SimOptions &))
{
    return [=](SimOptions &o, const QString &) {
        apply(o);
        return QString();
    };
}

// Makes the setter for a link address. The pointer to member lets --udp and --tcp share it. The
// address is written only once it has been read whole, so a bad value leaves the default in place.
Setter endpoint(Endpoint SimOptions::*target)
{
    return [=](SimOptions &o, const QString &value) {
        const auto e = parseEndpoint(value);
        if (!e)
            return QStringLiteral("wants HOST:PORT with an IP address");
        o.*target = *e;
        return QString();
    };
}

// Makes the setter for N:COUNT. Counts for the same block add up, since a key not yet in the hash
// starts at 0: "3:2" followed by "3:1" makes three times for block 3. The block limit follows from
// the image size: 63488 bytes in blocks of 64 are 992 blocks, numbered 0 to 991.
Setter blockCounts(QHash<int, int> Faults::*target)
{
    return [=](SimOptions &o, const QString &value) {
        const QStringList parts = value.split(QLatin1Char(':'));
        // The size is tested before each part is used, so "3" or "3:1:2" gives no value and no
        // access past the end of the list.
        const auto block = parts.size() == 2 ? parseCount(parts[0], 0, 991) : std::nullopt;
        const auto times = parts.size() == 2 ? parseCount(parts[1], 1, 1000000) : std::nullopt;
        if (!block || !times)
            return QStringLiteral("wants N:COUNT with N from 0 to 991");
        (o.faults.*target)[int(*block)] += int(*times);
        return QString();
    };
}

// Makes the setter for telegrams per second. With positive set, 0 is refused, as for --flood;
// --rate takes 0 to mean no traffic. The target is a function that returns a reference and not a
// pointer to member, because one of the two fields sits in SimOptions and the other a level deeper
// in Faults.
Setter rate(bool positive, double &(*target)(SimOptions &))
{
    return [=](SimOptions &o, const QString &value) {
        const auto r = parseRate(value);
        if (!r || (positive && *r <= 0))
            return NotANumber;
        target(o) = *r;
        return QString();
    };
}

// Upper bound for the "every N-th" options and for the TCP message and record counts. It keeps
// each of them well inside an int.
constexpr int EveryMax = 1000000;

// The headings in the order in which the help prints them. The list is built at the first call and
// kept.
const QList<Section> &sections()
{
    static const QList<Section> list{
        {"links", "Links (each can run alone):",
         "  Port 0 takes a free port. Once every link is up, exactly one line goes to stdout:\n"
         "      pontebox-sim ready udp=HOST:PORT tcp=HOST:PORT pty=PATH\n"
         "  (links that are off are left out).\n"},
        {"gateway", "Gateway:", ""},
        {"harsh", "Harsh gateway:", ""},
        {"faults", "Faults:",
         "  Frame faults count the frames sent to each peer from 1 and apply together (a frame both cut and\n"
         "  split is split after it was cut).\n"},
    };
    return list;
}

// All options, in the order of the help within each section. parseOptions also applies them in
// this order, whatever the order typed, so a setter must not read a field that another option
// sets; checks across options belong after the loop there. A new option needs only a row here: the
// parser, the help and optionNames pick it up.
const QList<OptionRow> &optionTable()
{
    using std::chrono::milliseconds;
    static const QList<OptionRow> table{
        {"links", "udp", "HOST:PORT",
         "UDP command link (default 127.0.0.1:52056). Replies go to the sender's address and port. Datagram "
         "boundaries mean nothing: each sender's bytes are one stream.",
         endpoint(&SimOptions::udp)},
        {"links", "no-udp", nullptr, "no UDP link", flag([](SimOptions &o) { o.udpEnabled = false; })},
        {"links", "tcp", "HOST:PORT", "TCP configuration server (default 127.0.0.1:5045)",
         endpoint(&SimOptions::tcp)},
        {"links", "no-tcp", nullptr, "no TCP server", flag([](SimOptions &o) { o.tcpEnabled = false; })},
        {"links", "pty", "PATH",
         "serial link: a pseudo-terminal (see Serial line) with a symlink to it at PATH (an old symlink "
         "there is replaced; it is removed on exit). Point a COM port of the tool at PATH. It stays usable "
         "while the tool closes and reopens it, and keeps its settings from one open to the next.",
         [](SimOptions &o, const QString &value) {
             // An empty path has to be refused, because an empty ptyPath is how the options say
             // that there is no serial link; parseOptions counts the links that way.
             if (value.isEmpty())
                 return QStringLiteral("wants a path");
             o.ptyPath = value;
             return QString();
         }},
        {"links", "raw-pty", nullptr,
         "the pseudo-terminal starts raw at 115200 8N1, not as a serial port after boot (see Serial line)",
         flag([](SimOptions &o) { o.rawPty = true; })},
        {"links", "no-wire-time", nullptr,
         "bytes cross the serial line at once, not at its rate (see Serial line)",
         flag([](SimOptions &o) { o.wireTime = false; })},

        {"gateway", "bus", "knx|scs", "the bus it serves (default knx)",
         [](SimOptions &o, const QString &value) {
             // Upper and lower case are alike here. The default version text depends on the bus
             // but is not set in this place, since --version may be given as well; parseOptions
             // does it once all rows have run.
             const QString b = value.toLower();
             if (b != QLatin1String("knx") && b != QLatin1String("scs"))
                 return QStringLiteral("must be knx or scs");
             o.bus = b == QLatin1String("knx") ? BusKind::Knx : BusKind::Scs;
             return QString();
         }},
        {"gateway", "version", "TEXT",
         "the version sent after \"qk\" (default \"KNX 2.1\", or \"SCS 2.1\" with --bus scs; the tool takes "
         "the bus from the first three letters)",
         [](SimOptions &o, const QString &value) {
             // The text is taken literally, unlike that of --q-reply: a backslash sequence is sent
             // as the characters typed.
             o.version = value.toLatin1();
             return QString();
         }},
        {"gateway", "q-reply", "BYTES",
         "the exact reply to \"@q\" instead (see Bytes; \"\" means no reply at all)",
         [](SimOptions &o, const QString &value) {
             // The parse result is stored first and then tested. In the options, no value means
             // that --q-reply was not given, while an empty array asks for no reply at all, so the
             // two must stay distinct. A failed parse leaves no value behind but also ends
             // parseOptions with the message.
             o.qReply = parseByteText(value);
             return o.qReply ? QString() : QStringLiteral("cannot read \"%1\" as bytes").arg(value);
         }},
        {"gateway", "installation", "FILE", "the devices on the bus (default: built in; format below)",
         [](SimOptions &o, const QString &value) {
             // Only the path is kept. The file is not opened during parsing, so a missing or
             // faulty one does not show up as an error of this option.
             o.installationFile = value;
             return QString();
         }},
        {"gateway", "dump-installation", nullptr,
         "print the built-in installation of --bus in that format and exit",
         flag([](SimOptions &o) { o.dumpInstallation = true; })},
        {"gateway", "rate", "N", "bus telegrams per second (default 2; 0 = none; fractions allowed)",
         rate(false, [](SimOptions &o) -> double & { return o.rate; })},
        {"gateway", "traffic", "MIX",
         "what the traffic is made of: switching (default), field or undecodable (see Traffic)",
         [](SimOptions &o, const QString &value) {
             // trafficKind decides which words are known; the message below lists them by hand and
             // has to be kept in step with it.
             const auto kind = trafficKind(value);
             if (!kind)
                 return QStringLiteral("must be switching, field or undecodable");
             o.traffic = *kind;
             return QString();
         }},
        {"gateway", "seed", "N",
         "seed of the traffic and of the firmware replies (default 1): a seed gives the same telegrams in "
         "the same order every time",
         number(0, 0xFFFFFFFFll, [](SimOptions &o, long long v) { o.seed = quint32(v); })},
        {"gateway", "firmware-out", "FILE", "where a received firmware image is written (default: nowhere)",
         [](SimOptions &o, const QString &value) {
             o.firmwareOut = value;
             return QString();
         }},
        {"gateway", "transcript", "FILE",
         "record every byte received and sent, with time and link, in hex and text, and every protocol error",
         [](SimOptions &o, const QString &value) {
             o.transcriptFile = value;
             return QString();
         }},
        {"gateway", "udp-idle-timeout", "S", "forget a UDP peer silent for S seconds (default 10; 0 = never)",
         number(0, 86400,
                [](SimOptions &o, long long v) { o.udpIdleTimeout = std::chrono::milliseconds(v * 1000); })},
        {"gateway", "tcp-gap", "MS",
         "pause after each download record has left, so that each record travels in a TCP segment of its own "
         "(default 10)",
         number(0, 10000, [](SimOptions &o, long long v) { o.tcpGap = std::chrono::milliseconds(v); })},
        {"gateway", "lenient", nullptr,
         "forgive what breaks the protocol, as far as the gateway can make sense of it: any line settings "
         "work, stray bytes are skipped, \"@F1\" and the like are acknowledged, TCP messages are found in "
         "the stream (glued, split, terminated, keys in any order). Breaches are still reported as protocol "
         "errors.",
         flag([](SimOptions &o) { o.lenient = true; })},
        {"gateway", "resync-pause", "MS",
         "the silence after which a command reader thrown off by a protocol error starts "
         "afresh (default 200)",
         number(1, 60000, [](SimOptions &o, long long v) { o.resyncPause = std::chrono::milliseconds(v); })},
        {"gateway", "control", nullptr, "take control commands on stdin (see Control)",
         flag([](SimOptions &o) { o.control = true; })},
        {"gateway", "quiet", nullptr, "log errors only (protocol errors included)",
         flag([](SimOptions &o) { o.quiet = true; })},
        {"gateway", "help", nullptr, "this text", flag([](SimOptions &) {})},

        {"harsh", "sticky", nullptr,
         "no command and no close ends a session or the monitor: \"@q\" keeps an open session streaming (its "
         "reply arrives among the frames), \"@MA\" and \"@\" 17 do not stop the traffic either, and in the "
         "monitor \"@q\" and \"@Keep_alive\" are only typed input; on the serial line the peer outlives the "
         "tool closing its port, so bus traffic flows again the moment the port is reopened (what it sent "
         "while the port was closed is lost). A UDP peer ends only with --udp-idle-timeout.",
         flag([](SimOptions &o) { o.sticky = true; })},
        {"harsh", "reply", "CMD=BYTES",
         "the exact reply to CMD in place of \"k\": 0x16, MX, F0, b, Y0, l (the opening commands: the step "
         "still counts as done, e.g. \"MX=\" for an empty reply, \"0x16=K\", \"F0= k\", \"b=k\\r\\n\"), W "
         "(after a sound \"@W\", e.g. \"W=k\\r\\n\") or MA (in place of the monitor's banner). Repeatable; "
         "not with --refuse-command for the same command.",
         [](SimOptions &o, const QString &value) {
             // Splits at the first equals sign, so the bytes may contain more of them: "W=a=b" is
             // the reply "a=b" to W. The sign must have a name before it but needs nothing after
             // it, which makes "MX=" an empty reply. When a command is given twice the later reply
             // replaces the earlier one, where the block counts add up.
             const qsizetype equals = value.indexOf(QLatin1Char('='));
             const auto name = equals > 0 ? commandName(value.left(equals)) : std::nullopt;
             const auto bytes = equals > 0 ? parseByteText(value.mid(equals + 1)) : std::nullopt;
             if (!name || !bytes)
                 return QStringLiteral("wants CMD=BYTES with CMD one of 0x16, MX, F0, b, Y0, l, MA, W");
             o.faults.replies.insert(*name, *bytes);
             return QString();
         }},
        {"harsh", "flash-time", "MS",
         "each firmware block takes MS ms to write after its trailer, as a flash chip does: its reply leaves "
         "then, and what arrives meanwhile is lost (the tool gives up waiting after 21 ticks of 2 ms)",
         number(0, 60000,
                [](SimOptions &o, long long v) { o.faults.flashTime = std::chrono::milliseconds(v); })},
        {"harsh", "silent-block", "N:COUNT",
         "leave firmware block N unanswered (and unstored) COUNT times. Repeatable.",
         blockCounts(&Faults::silentBlocks)},
        {"harsh", "silent-update-start", nullptr, "no reply to \"@\" 17 (update mode starts all the same)",
         flag([](SimOptions &o) { o.faults.silentUpdateStart = true; })},
        {"harsh", "glue-frames", "EVERY",
         "every EVERY-th telegram frame waits and leaves in one datagram or write with whatever follows it "
         "(a frame or a reply); alone after 250 ms without one. Its garbage waits with it; of a split frame "
         "the second piece waits, once its pause is over.",
         number(1, EveryMax, [](SimOptions &o, long long v) { o.faults.frames.glueEvery = int(v); })},
        {"harsh", "split-frames", "EVERY",
         "every EVERY-th telegram frame leaves in two datagrams or writes, the length byte and the first "
         "half of the telegram, then the rest",
         number(1, EveryMax, [](SimOptions &o, long long v) { o.faults.frames.splitEvery = int(v); })},
        {"harsh", "split-pause", "MS", "the pause between the two pieces of a split frame (default 20)",
         number(
             0, 60000,
             [](SimOptions &o, long long v) { o.faults.frames.splitPause = std::chrono::milliseconds(v); })},
        {"harsh", "empty-frames", "EVERY",
         "a frame with the length byte 0 (and nothing after it) follows every EVERY-th telegram frame, in "
         "the same datagram or write",
         number(1, EveryMax, [](SimOptions &o, long long v) { o.faults.frames.emptyEvery = int(v); })},
        {"harsh", "tcp-stall", "N",
         "on each TCP connection, send N messages (records, \"#eof\", replies) and then nothing more, "
         "keeping the connection open",
         number(0, EveryMax, [](SimOptions &o, long long v) { o.faults.tcpStallAfter = int(v); })},

        {"faults", "silent", nullptr, "send nothing at all on any link (what comes in is still recorded)",
         flag([](SimOptions &o) { o.faults.silent = true; })},
        {"faults", "delay", "MS",
         "every reply leaves MS ms late (bus traffic is not delayed, but never overtakes a reply)",
         number(0, 60000, [](SimOptions &o, long long v) { o.faults.delay = std::chrono::milliseconds(v); })},
        {"faults", "refuse-command", "CMD",
         "answer \"e\" to CMD: 0x16, MX, F0, b, Y0, l (the opening commands), MA (the monitor does not "
         "start) or W (the telegram is not sent). Repeatable.",
         [](SimOptions &o, const QString &value) {
             // The canonical name goes into a set, so naming a command twice, or once as 22 and
             // once as 0x16, has the effect of naming it once. That it does not also have a
             // --reply is checked in parseOptions, when both options have been read.
             const auto name = commandName(value);
             if (!name)
                 return QStringLiteral("unknown command \"%1\" (0x16, MX, F0, b, Y0, l, MA, W)").arg(value);
             o.faults.refusedCommands.insert(*name);
             return QString();
         }},
        {"faults", "refuse-block", "N:COUNT",
         "refuse firmware block N (the block at offset 64*N) COUNT times, then accept it. Repeatable.",
         blockCounts(&Faults::refusedBlocks)},
        {"faults", "cut-frames", "EVERY",
         "every EVERY-th telegram frame to a peer carries only the first half of its telegram, though its "
         "length byte announces all of it",
         number(1, EveryMax, [](SimOptions &o, long long v) { o.faults.frames.cutEvery = int(v); })},
        {"faults", "garbage", "EVERY", "1 to 4 random bytes after every EVERY-th telegram frame to a peer",
         number(1, EveryMax, [](SimOptions &o, long long v) { o.faults.frames.garbageEvery = int(v); })},
        {"faults", "flood", "RATE", "bus traffic at RATE telegrams per second, in place of --rate",
         rate(true, [](SimOptions &o) -> double & { return o.faults.flood; })},
        {"faults", "flood-for", "S", "the flood ends S seconds after the start; then traffic runs at --rate",
         number(1, 86400,
                [](SimOptions &o, long long v) { o.faults.floodFor = std::chrono::milliseconds(v * 1000); })},
        {"faults", "tcp-drop-after", "N", "close the connection after N records of a download (no \"#eof\")",
         number(0, EveryMax, [](SimOptions &o, long long v) { o.faults.tcpDropAfter = int(v); })},
        {"faults", "tcp-glue", nullptr, "send a whole download (the records and \"#eof\") in one write",
         flag([](SimOptions &o) { o.faults.tcpGlue = true; })},
        {"faults", "split-q-reply", "MS",
         "send the reply to \"@q\" in two pieces, the second half MS ms after the first",
         number(0, 60000,
                [](SimOptions &o, long long v) { o.faults.splitQReply = std::chrono::milliseconds(v); })},
    };
    return table;
}

// The longest line that wrapped makes of an option's help, counted from the left edge of the
// screen. The prose in helpText does not pass through wrapped; its line breaks are set by hand.
constexpr int HelpWidth = 110;
// The column where the help of each option starts, counted from 0. With the width above it leaves
// 110 - 27 = 83 characters for text on a line.
constexpr int HelpColumn = 27;

// `text` wrapped at word boundaries to HelpWidth, every line after the first indented to HelpColumn.
QString wrapped(const QString &text, int firstColumn)
{
    // column is the place where the next character would go. Line breaks inside the text are not
    // seen as such and would put this count out, so the help strings in the table have to be free
    // of them. Runs of spaces shrink to one, because the empty parts between them are skipped.
    QString out;
    int column = firstColumn;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. At column 100 a word of 9 characters still fits,
        // ending at 110, and one of 10 moves to the next line. The test for column > HelpColumn
        // keeps a word that is wider than a whole line from causing an empty line first: it is
        // printed too long, unbroken.
        if (column > HelpColumn && column + 1 + word.size() > HelpWidth) {
            out += QLatin1Char('\n') + QString(HelpColumn, QLatin1Char(' '));
            column = HelpColumn;
        } else if (column > firstColumn || column > HelpColumn) {
            // No space goes before the first word of a line, as the indentation already ends
            // there. If firstColumn lies beyond HelpColumn, the first word does get one, to part
            // it from what stands before it.
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out;
}

// The help lines of one section, found by comparing the section key of every row. The order is
// that of the table.
QString optionLines(const char *section)
{
    QString out;
    for (const OptionRow &option : optionTable()) {
        if (qstrcmp(option.section, section) != 0)
            continue;
        QString head = QStringLiteral("  --%1").arg(QLatin1String(option.name));
        if (option.argument)
            head += QLatin1Char(' ') + QLatin1String(option.argument);
        // A head of 26 characters or more gets a line of its own and the help starts below it; a
        // shorter one is padded to column 27. That leaves at least two spaces between an option
        // and its text: "  --udp HOST:PORT" has 17 characters and is followed by 10 spaces.
        if (head.size() >= HelpColumn - 1)
            head += QLatin1Char('\n') + QString(HelpColumn, QLatin1Char(' '));
        else
            head = head.leftJustified(HelpColumn);
        out += head + wrapped(QLatin1String(option.help), HelpColumn) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

// The long names without dashes, in table order. The short form "h" of help is not among them, as
// it exists only in the parser that parseOptions builds.
QStringList optionNames()
{
    QStringList names;
    for (const OptionRow &option : optionTable())
        names << QLatin1String(option.name);
    return names;
}

// Reads a full argument list, whose first entry is the program name and is skipped by the parser.
// An error is returned as text and nothing is printed, nor does the process end here. On an error
// the options may be partly filled with what was applied before it, so look at error and help
// before using them.
OptionsResult parseOptions(const QStringList &arguments)
{
    OptionsResult result;
    SimOptions &o = result.options;
    QCommandLineParser parser;
    // Makes "-udp" mean the same as "--udp". By default Qt would read it as the three short
    // options u, d and p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionRow &option : optionTable()) {
        QStringList names{QLatin1String(option.name)};
        // Adds "-h" beside "--help"; the other options have a long name only.
        if (qstrcmp(option.name, "help") == 0)
            names << QStringLiteral("h");
        // Giving a value name is what makes QCommandLineParser expect a value, so a row with a
        // null argument becomes a flag. The description stays empty because the help is built from
        // the table by helpText and not by Qt.
        parser.addOption(option.argument
                             ? QCommandLineOption(names, QString(), QLatin1String(option.argument))
                             : QCommandLineOption(names));
    }

    // Puts the message into the result and hands back the whole of it, so that each check can
    // leave the function in one statement.
    const auto fail = [&](const QString &message) {
        result.error = message;
        return result;
    };
    // parse only reports an unknown option or a missing value, whereas QCommandLineParser::process
    // would print the error and end the process itself.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Comes before any value is looked at, so "--help --seed x" still shows the help. An unknown
    // option next to --help has already failed above.
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = true;
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));

    for (const OptionRow &option : optionTable()) {
        const QString name = QLatin1String(option.name);
        // An option that was not given is passed over, so its field keeps the default from
        // SimOptions.
        if (!parser.isSet(name))
            continue;
        // A flag has no values in the parser, so it gets a list with one empty string to make the
        // loop below run exactly once, even if the flag was typed twice. A value option yields its
        // values in the order typed: for a plain field the last one stays, while repeatable ones
        // collect them.
        const QStringList values = option.argument ? parser.values(name) : QStringList{QString()};
        for (const QString &value : values)
            if (const QString why = option.set(o, value); !why.isEmpty())
                return fail(QStringLiteral("--%1: %2").arg(name, why));
    }

    // Has to wait until --bus has been applied. It asks whether the option was given and not
    // whether the text is empty, so whatever the user passes to --version is kept.
    if (!parser.isSet(QStringLiteral("version")))
        o.version = o.bus == BusKind::Knx ? QByteArray("KNX 2.1") : QByteArray("SCS 2.1");
    // Looks at the parser and not at the fields, as a duration alone says nothing about how strong
    // the flood should be.
    if (parser.isSet(QStringLiteral("flood-for")) && !parser.isSet(QStringLiteral("flood")))
        return fail(QStringLiteral("--flood-for goes with --flood"));
    // A command cannot be both refused and answered with a reply of its own. The keys on both
    // sides come from commandName, so "--reply 22=K" and "--refuse-command 0x16" are found to
    // clash.
    for (auto it = o.faults.replies.cbegin(); it != o.faults.replies.cend(); ++it)
        if (o.faults.refusedCommands.contains(it.key()))
            return fail(
                QStringLiteral("--reply and --refuse-command both name %1").arg(QLatin1String(it.key())));
    // UDP and TCP are on unless switched off, and the serial link is on only with a path, so this
    // needs --no-udp and --no-tcp without --pty. --dump-installation is let through, because it
    // prints and exits and needs no link.
    if (!o.dumpInstallation && !o.udpEnabled && !o.tcpEnabled && o.ptyPath.isEmpty())
        return fail(QStringLiteral("no link left: give --pty PATH or leave UDP or TCP on"));
    return result;
}

// Puts the help together from the introduction, the generated option list, the prose on protocol
// and rules, the part that Installation supplies and the exit status. Figures in the prose are
// typed by hand and do not follow the code: the 4 KiB of unread output, for instance, is
// PtyLink::MaxUnread, so a change there needs one here too.
QString helpText()
{
    QString options;
    // Each section is a blank line, its title, its options and its closing text. The three parts
    // go into one arg call, which fills all places in a single pass; with one call after another,
    // a "%2" inside a text already inserted would be taken for a place to fill.
    for (const Section &section : sections())
        options +=
            QStringLiteral("\n%1\n%2%3")
                .arg(QLatin1String(section.title), optionLines(section.name), QLatin1String(section.after));
    // Raw string literals, so the backslashes and quotes in the text below stand for themselves. A
    // closing parenthesis directly followed by a double quote would end the literal, so that pair
    // must not occur in the prose.
    return QStringLiteral(R"(Usage: pontebox-sim [options]

Plays the Pontebox gateway (a KNX or SCS bus joined to a PC) on UDP, on its TCP configuration server and
on a pseudo-terminal that stands for its serial port, so that Ponteva can be tried, trained on and tested
without a gateway. What it does is logged on stderr (--quiet: errors only).

It is as strict as a real gateway wherever the protocol is exact (the serial line's settings, commands as
exact bytes, one TCP message per segment byte for byte) and reports every breach by the tool as a
protocol error (below). Where the protocol leaves the gateway free it keeps a rule of its own (see
Sessions), and the options under "Harsh gateway" choose harder ones that a gateway in the field may have.
)") + options +
           QStringLiteral(R"(
Protocol errors:
  Every breach of the protocol by the tool is one line on stderr (also with --quiet),
      pontebox-sim SECONDS error: PEER: protocol error: WHAT
  and, with --transcript, one line in the transcript,
      TIME SECONDS PEER !! protocol error: WHAT
  so that a test finds them all by searching for "protocol error" (PEER is "pty", "udp HOST:PORT" or
  "tcp HOST:PORT"). A tool that keeps the protocol causes none.

Serial line:
  The gateway's UART runs at 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control. The
  pseudo-terminal starts as a port after boot: 9600 baud, line mode (canonical input, echo, signal
  characters, CR/NL translation, output processing) and XON/XOFF, and a tool must set the line up itself
  (--raw-pty: it starts raw at 115200 8N1). Settings stay from one open to the next, as a real port's do,
  and a tool that restores them on close restores the port after boot. Bytes cross at the line's rate
  both ways (8N1 at 115200 baud: 86.8 us a byte, a 101-byte firmware block 8.8 ms), each direction one
  byte after the other, and bytes still on the wire when the tool changes its settings, or closes the
  port and so restores them, cross at the new settings, as a UART's output buffer sends them: a tool
  that closes right after its last write garbles it (--no-wire-time: bytes cross at once). A terminal
  keeps no time of its bytes, so a byte counts as written up to 2 ms before the simulator read it
  (earlier when its own loop was held up), and a change of settings as made when it was seen: within
  that, the tool has the benefit of the doubt. The tool's side of the pseudo-terminal is read at every
  chunk in either direction; settings that differ are a protocol error when the tool sends on them (once
  for each setting seen while the port is open) and, unless --lenient, the bytes cross as a wire would
  carry them between two UARTs that disagree: at another rate they arrive garbled both ways (bit by bit,
  the receiver sampling the middle of each of its own bits), with RTS/CTS the tool's bytes never leave
  (the gateway does not raise CTS); XON/XOFF is done by the tool's own terminal, which then swallows the
  bytes 11 and 13 of the traffic. Another number of stop bits alone garbles nothing, as on a real line. A
  Linux pseudo-terminal always keeps 8 data bits and no parity, whatever the tool asks, so those two
  cannot be checked here.

Commands on UDP and serial:
  "@q"                     -> "qk" and the version (or --q-reply)
  "@" 22, "@MX", "@F0", "@b", "@Y0", "@l"
                           -> "k" (the opening commands)
  "@W" n telegram          -> "k"; then the telegram goes onto the bus: the device it addresses changes
                              state and every open session sees the telegram as a frame (on SCS followed
                              by the actuator's status frame). n is 0 to 16. A telegram whose size is
                              not the one it announces (a KNX frame's length, an SCS frame's end byte A3)
                              is a protocol error and -> "e"; one that is otherwise not sound (check
                              byte) -> "e". Either way nothing goes on the bus.
  "@MA"                    -> monitor mode: a banner and a prompt; from then on every byte is typed input
                              to a small console (echoed; CR ends a line; backspace erases; "help" lists
                              its commands; "exit" leaves it)
  "@Keep_alive"            -> nothing (UDP only)
  "@" 17                   -> firmware update mode (below)
  Commands are exact bytes without terminator, in any number of pieces, with any pause between them (a
  UART has no time limit between bytes, and datagram boundaries mean nothing). Anything else ("\r\n"
  after a command, stray bytes, "@F1", "@W" with n above 16, "@Keep_alive" on the serial line) is a protocol
  error and throws the gateway off, as a byte-stream parser is: it drops what it holds and every byte after
  it until the line has been quiet for --resync-pause (200 ms); the first byte after that starts afresh.
  (--lenient: skipped or acknowledged instead.)

Sessions (the protocol has no command that ends one; the tool just closes its channel):
  - A session opens when, since the last "@q", the six opening commands were acknowledged in order. While
    it is open the peer gets the bus traffic, each telegram as a length byte and its bytes:
      KNX  09 BC 11 01 0B 13 E1 00 81 2B         (check byte: inverted XOR of the others)
      SCS  07 A8 31 00 12 00 23 A3, then the status 07 A8 B8 31 12 00 9B A3 (check: XOR of bytes 2 to 5)
  - "@q" resets the peer: its session closes until the opening commands come again. When "@q" begins a
    chunk after at least 200 ms of silence, it also ends firmware mode; in monitor mode it ends the
    monitor only as a chunk of its own ("@q" typed by hand arrives a key at a time and stays typed input).
  - On UDP, in monitor mode a chunk that is exactly "@Keep_alive" is a keep-alive, not typed input.
  - A UDP peer silent for --udp-idle-timeout seconds is forgotten (the tool sends "@Keep_alive" about
    every 0.8 s while its channel is open).
  - The serial link has one peer. When the tool closes the port, the peer is forgotten (its session, monitor
    or update ends) and output left unread is discarded, so a tool that opens the port again reads the
    reply to its probe first. Output is also dropped once 4 KiB wait unread.
  --sticky replaces these rules (above).

Traffic (--traffic; all frames with correct check bytes, drawn from --seed):
  switching    push buttons only: KNX one-byte group writes under control byte BC (81 on and 80 off on
               a device's first address; on a dimmer's second address 89 then 88 to dim up, 81 then 80
               to dim down; a shutter moves on its second address, 80 up and 81 down, and stops on its
               first), SCS command frames each followed by the actuator's status frame.
  field        what a real installation shows: the push buttons under control bytes BC, B4 and B8,
               repetitions (control byte with 20 cleared: 9C, 94, 98), the bus acknowledgements (KNX CC,
               NAK 0C, BUSY C0; SCS A5), group reads (payload 00) and responses (40, 41) on device
               addresses, sensor values with payloads of 2 to 5 bytes on line 0D (0D/01 temperature,
               0D/02 brightness, 0D/03 wind, 0D/05 time, 0D/07 energy), system-priority broadcasts (B0),
               individually addressed management frames, extended frames (3C, 34); on SCS also 6- and
               9-byte frames and 7-byte frames that are neither command nor status (A8 B1 01 ...).
  undecodable  only frames the tool's decoder must drop: the acknowledgements, repetitions, system-priority
               and extended frames (KNX); the acknowledgement, frames of 6 and 9 bytes and 7-byte frames
               of other kinds (SCS).
  On SCS a frame of another length has as check byte the XOR of all bytes between A8 and the check byte.

Firmware update ("@" 17):
  The reply is one frame, 05 00 20 00 20 20. Then every block is ten frames (length byte L, 0A 07, L-2
  payload bytes): header 06 0A 07 01 aL aH 40, eight data frames 0A 0A 07 + 8 bytes, trailer
  05 0A 07 02 sL sH (the sum of the 64 data bytes, low byte first), in one piece or in several. Each
  trailer gets one reply frame, drawn (from --seed) from all that the protocol allows: accepting, the body
  00 20 X 20 20 with X from 00 to EF, or a body shorter than three bytes (length byte 0, 1 or 2);
  refusing, X from F0 to FF. A block that is malformed, out of order, outside the image, at an offset
  that is not a multiple of 64 or whose sum is wrong is refused and is a protocol error, as are bytes
  between blocks that are no frame. With --flash-time, what arrives while a block is being written is
  lost and is a protocol error. The end frame 03 0A 07 80 writes the image (63488 bytes, FF where no
  block came) to --firmware-out and ends update mode.

TCP configuration server (one message per segment, no terminator):
  One connection at a time, as a small gateway has: a second one while one is open is refused (closed at
  once, a protocol error) unless the first closes within 200 ms.
  "#getdevices {}"         -> one record per segment, then "#eof", e.g.
                              #putdevice {"device":"0B13","type":"1","maxp":"100","descr":"kitchen"}
                              (type 1 light, 3 dimmer, 8 shutter, 9 shutter in percent)
  "#putdevice {}" or "#putdevice {"coverpct":"false"}"
                           -> "#ok": an upload begins
  "#putdevice {"device":"D","type":"T","maxp":"M","descr":"N"}"
                           -> "#ok"; from the first row of an upload on, its rows replace the list that
                              the next download serves. The device value may be empty.
  "#setup {"frequency":"80"}" or "#setup {"frequency":"160"}"
                           -> "#ok"
  Every segment must be one of these exactly, keys in this order, values without a double quote. Anything
  else (a terminator, two messages in one segment, a message split over two, other keys or key order, a
  row before the upload header, another message) is a protocol error and gets "#err". (--lenient: the
  messages are found in the stream, keys are read in any order; other "#..." -> "#err", the rest is
  ignored.)

Control (--control; one command a line on stdin, each answered on stdout by "ok COMMAND" or
"error: WHY"):
  rate N                   bus traffic at N telegrams per second from now on
  flood N S                N telegrams per second for S seconds, then the rate before
  silent on|off            send nothing on any link (what comes in is still taken), or speak again
  udp off|on               the UDP link off the network (nothing in or out; peers and sessions go on, until
                           --udp-idle-timeout forgets them), or back
  pty vanish|return        the pseudo-terminal disappears (the tool's port hangs up, the symlink goes;
                           the peer is forgotten unless --sticky), or a new one appears behind the same
                           symlink

Bytes (--q-reply, --reply): text with C escapes, e.g. "qk\x4BNX" or "k\r\n" (\a \b \f \n \r \t \v \\ \"
\' \xHH \NNN), or "hex:" and hex digits, e.g. "hex:71 6B".

)") + Installation::helpText() +
           QStringLiteral(R"(
Exit status: 0 after SIGTERM or SIGINT (the pty symlink is removed first), 1 when a link cannot be
opened, 2 for wrong arguments.
)");
}
