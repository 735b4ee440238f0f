#include "rawterminal.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What a dying program restores; a signal handler can reach nothing else.
int savedFd = -1;
termios savedSettings;

extern "C" void restoreAndDie(int signal)
{
    ::tcsetattr(savedFd, TCSANOW, &savedSettings);
    // The handler was reset on entry: the signal now does what it would have done.
    ::raise(signal);
}

} // namespace

RawTerminal::RawTerminal(int fd) : m_fd(fd)
{
    termios settings;
    if (::isatty(fd) != 1 || ::tcgetattr(fd, &settings) != 0)
        return;
    savedFd = fd;
    savedSettings = settings;
    struct sigaction action = {};
    action.sa_handler = restoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : fatal)
        ::sigaction(signal, &action, nullptr);
    const termios raw = rawInput(settings);
    m_raw = ::tcsetattr(fd, TCSAFLUSH, &raw) == 0;
}

RawTerminal::~RawTerminal()
{
    if (savedFd != m_fd)
        return;
    ::tcsetattr(m_fd, TCSAFLUSH, &savedSettings);
    for (int signal : fatal)
        ::signal(signal, SIG_DFL);
    savedFd = -1;
}

termios RawTerminal::rawInput(termios settings)
{
    settings.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    settings.c_cflag |= CS8;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}
