#pragma once

#include "commandline.h"

#include <functional>

class CliOutput;
class Core;
class QObject;
class Settings;

// What every command works with: the core, what the command line asked for, the window's settings and the
// output. Each command drives the core as the window's action does and returns the exit status.
namespace Cli {

struct Context
{
    Core &core;
    const Invocation &invocation;
    const Settings &settings;
    CliOutput &output;
};

int query(Context &context);
int download(Context &context);
int upload(Context &context);
int flash(Context &context);
int record(Context &context);
int monitor(Context &context);
int replay(Context &context);

// Runs `action` once no channel operation is under way: a signal or a key can be taken inside one of the
// link's waits, whose bytes must not be taken from under it.
void whenLinkFree(Core &core, QObject *context, std::function<void()> action);

} // namespace Cli
