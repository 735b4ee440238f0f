#pragma once

#include "serialline.h"

#include <QString>
#include <optional>

// The line settings that the tool set on its side of a pseudo-terminal, read from the terminal's settings
// (any descriptor of either side reads the same). On Linux a pseudo-terminal always keeps 8 data bits and
// no parity whatever is asked, so only the rates, the stop bits and the flow control tell anything.
struct ToolLine
{
    LineSettings sending;   // how the tool's bytes leave
    LineSettings receiving; // how the tool reads; differs only in the rate when input and output rates differ
    // What the terminal still does to the bytes, as a port after boot does ("canonical input", "echo",
    // "output processing", ...); empty on a raw line.
    QStringList processing;

    QStringList breaches() const;
    QString text() const;
    friend bool operator==(const ToolLine &, const ToolLine &) = default;
};

std::optional<ToolLine> readToolLine(int terminalFd, QString *error);
