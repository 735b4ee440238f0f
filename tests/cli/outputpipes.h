#pragma once

// Where a CliOutput under test writes: two pipes for stdout and stderr, read back whole; or a
// pseudo-terminal for stderr, as a terminal would take it.

#include "pseudoterminal.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

class Pipe
{
public:
    Pipe() { m_ok = ::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) == 0; }
    ~Pipe()
    {
        if (m_ok) {
            ::close(m_fds[0]);
            ::close(m_fds[1]);
        }
    }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    bool isOpen() const { return m_ok; }
    int writeEnd() const { return m_fds[1]; }
    // Everything written so far.
    QByteArray take()
    {
        QByteArray bytes;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_fds[0], buffer, sizeof buffer)) > 0)
            bytes.append(buffer, got);
        return bytes;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};
