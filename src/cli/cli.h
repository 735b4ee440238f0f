#pragma once

// The command line: `ponteva COMMAND [options]` commissions a gateway from a terminal or a script, with
// no window and no display. It is a thin front on the same core as the window: it sets the channel as
// the window's settings and its options say, drives the core as the window's actions do, and shows the
// log on stderr.
namespace Cli {

// Runs the command that the arguments name, in an application without a display. Returns the exit status.
int run(int argc, char *argv[]);

} // namespace Cli
