#pragma once

#include <chrono>

class QScreen;

namespace ScreenRefresh {

// One refresh of `screen` (60 Hz when it does not say), between 8 and 40 ms: a view on it gains nothing
// from painting more often, however fast what it shows changes.
std::chrono::milliseconds interval(const QScreen *screen);

} // namespace ScreenRefresh
