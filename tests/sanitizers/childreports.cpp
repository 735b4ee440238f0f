// Linked into pontebox-sim in the sanitizer build only. Tests start the simulator, stop it with SIGTERM and
// seldom read its standard error, so a report it writes (a leak found at exit, above all) would pass
// unseen. It goes to a file instead, which ./scripts/test.sh --sanitize looks for after the suite.
// g++ links AddressSanitizer (with the leak checker) and UndefinedBehaviorSanitizer as two runtimes, each
// with its own options.
extern "C" const char *__asan_default_options()
{
    return "log_path=" PONTEVA_SANITIZER_REPORTS "/pontebox-sim";
}

extern "C" const char *__ubsan_default_options()
{
    return "log_path=" PONTEVA_SANITIZER_REPORTS "/pontebox-sim";
}
