#pragma once

#include <termios.h>

// A terminal in raw input while this lives: every key goes through as its byte, Ctrl+C and Ctrl+Z
// included, and nothing is echoed. Its output keeps translating line ends, so the lines written to it
// still start at the left. The terminal's settings come back when it goes, and also when the program dies
// of a signal that no handler takes (a crash, an abort).
class RawTerminal
{
public:
    explicit RawTerminal(int fd);
    ~RawTerminal();
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

    // False when the file is no terminal, or its settings could not be changed.
    bool isRaw() const { return m_raw; }

    // The settings for raw input made from `settings`.
    static termios rawInput(termios settings);

private:
    int m_fd;
    bool m_raw = false;
};
