#pragma once

#include "clioutput.h"
#include "frontend.h"

// The core's window interface on a terminal: there is no caption to show, and a message that the window
// would put in a box goes to stderr.
class CliFrontend : public Frontend
{
public:
    explicit CliFrontend(CliOutput &output) : m_output(output) {}

    void setCaption(const QString &) override {}
    void showMessage(const QString &text) override { m_output.error(text); }

private:
    CliOutput &m_output;
};
