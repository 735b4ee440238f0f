#pragma once

#include <QByteArray>
#include <QByteArrayView>

class BusModel;

// The gateway's monitor mode: a small line console on plain text. Typed characters are echoed, backspace
// erases, CR (or a lone LF) ends a line and runs it; output lines end in CR LF. "exit" leaves the console;
// the bytes after it belong to command mode again.
class MonitorConsole
{
public:
    static constexpr int MaxLine = 120;

    MonitorConsole(const BusModel &bus, QByteArray version);

    QByteArray banner() const;
    // Takes typed bytes and returns what the console prints. After "exit" it stops taking bytes and leaves
    // the rest in `rest`.
    QByteArray input(QByteArrayView bytes, QByteArray *rest);
    bool exited() const { return m_exited; }

private:
    QByteArray run(const QByteArray &line);

    const BusModel &m_bus;
    QByteArray m_version;
    QByteArray m_line;
    bool m_lastWasCr = false;
    bool m_exited = false;
};
