#pragma once

// A pseudo-terminal for tests: what a program writes to terminal() is read from the controller's side,
// and what the test types there is what the program reads; the controller's side never blocks.

#include <QByteArray>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_ok = ::openpty(&m_controller, &m_terminal, nullptr, nullptr, nullptr) == 0;
        if (m_ok)
            ::fcntl(m_controller, F_SETFL, ::fcntl(m_controller, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_ok) {
            ::close(m_controller);
            ::close(m_terminal);
        }
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_ok; }
    int terminal() const { return m_terminal; }
    int controller() const { return m_controller; }

    // Keys typed at the terminal.
    bool type(const QByteArray &keys)
    {
        return ::write(m_controller, keys.constData(), size_t(keys.size())) == keys.size();
    }
    // What the terminal has shown since the last call.
    QByteArray take()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_controller, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, got);
        return bytes;
    }
    termios settings() const
    {
        termios now = {};
        ::tcgetattr(m_terminal, &now);
        return now;
    }

private:
    int m_controller = -1;
    int m_terminal = -1;
    bool m_ok = false;
};
