#pragma once

#include <chrono>

class QScreen;

namespace ScreenRefresh {

// One refresh of `screen` (60 Hz when it does not say), between 8 and 40 ms: a view on it gains nothing
// from painting more often, however fast what it shows changes.
std::chrono::milliseconds interval(const QScreen *screen);

// The least time between two paints of a live view (the log, the device table) while what it shows keeps
// changing: one refresh, and no less than LivePace. Twenty paints a second read as live; a busy bus then
// costs a fraction of the painting it would at the screen's own rate.
inline constexpr std::chrono::milliseconds LivePace{50};
std::chrono::milliseconds livePace(const QScreen *screen);

} // namespace ScreenRefresh
