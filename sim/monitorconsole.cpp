/*
 * Edits and runs command lines on a stream of bytes. input() echoes and collects characters, and
 * at a line end it hands the line to run() and appends the answer and a new prompt. The console
 * sends nothing itself; the caller passes on the returned bytes. A half-typed line is kept between
 * calls, so the input may come in pieces of any size. After "exit" the caller has to check
 * exited() and stop using the console.
 */
#include "monitorconsole.h"

#include "busmodel.h"

namespace {
constexpr const char *Prompt = "pontebox> ";
constexpr const char *Eol = "\r\n";
constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char Backspace = '\b';
constexpr char Delete = 0x7F;
constexpr char Bell = 0x07;
} // namespace

MonitorConsole::MonitorConsole(const BusModel &bus, QByteArray version)
    : m_bus(bus), m_version(std::move(version))
{}

QByteArray MonitorConsole::banner() const
{
    return QByteArray(Eol) + "Pontebox monitor, firmware " + m_version + Eol +
           "Type help for the commands, exit to leave." + Eol + Prompt;
}

QByteArray MonitorConsole::input(QByteArrayView bytes, QByteArray *rest)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR ends the line without waiting for an LF, and an LF right after it is swallowed, even
        // in the next call. So "help" with CR LF runs once, while two lone LFs end two lines.
        const bool lineEnd = c == Cr || (c == Lf && !m_lastWasCr);
        const bool lfAfterCr = c == Lf && m_lastWasCr;
        m_lastWasCr = c == Cr;
        if (lfAfterCr)
            continue;
        if (lineEnd) {
            out += Eol;
            const QByteArray line = m_line.trimmed();
            m_line.clear();
            out += run(line);
            // No prompt follows "exit". What comes after the line end goes back to the caller,
            // including the LF if the line ended in CR LF.
            if (m_exited) {
                *rest = bytes.sliced(i + 1).toByteArray();
                return out;
            }
            out += Prompt;
        } else if (c == Backspace || c == Delete) {
            // On an empty line nothing is echoed, so the prompt cannot be erased.
            if (!m_line.isEmpty()) {
                m_line.chop(1);
                out += "\b \b";
            }
        } else if (quint8(c) < 0x20 || c == Delete) {
            // Other control bytes are not text; they are ignored.
        } else if (m_line.size() >= MaxLine) {
            // A full line drops further characters with a beep; backspace and line end are handled
            // above and still work.
            out += Bell;
        } else {
            m_line += c;
            out += c;
        }
    }
    return out;
}

QByteArray MonitorConsole::run(const QByteArray &line)
{
    // Commands match in any case, but the answer to an unknown one shows the line as it was typed.
    const QByteArray command = line.toLower();
    QByteArray out;
    if (command.isEmpty())
        return out;
    if (command == "help" || command == "?") {
        out += QByteArray("help     this list") + Eol;
        out += QByteArray("version  the firmware version") + Eol;
        out += QByteArray("devices  the devices on the bus and their state") + Eol;
        out += QByteArray("exit     leave the monitor") + Eol;
    } else if (command == "version") {
        out += m_version + Eol;
    } else if (command == "devices") {
        out += QByteArray(m_bus.bus() == BusKind::Knx ? "KNX bus, " : "SCS bus, ") +
               QByteArray::number(m_bus.devices().size()) + " devices" + Eol;
        for (const QString &d : m_bus.describe())
            out += d.toLatin1() + Eol;
    } else if (command == "exit" || command == "quit") {
        out += QByteArray("bye") + Eol;
        m_exited = true;
    } else {
        out += "unknown command: " + line + " (type help)" + Eol;
    }
    return out;
}
