/*
 * Turns a screen's refresh rate into the pace for painting.
 */
#include "screenrefresh.h"

#include <QScreen>

#include <algorithm>

std::chrono::milliseconds ScreenRefresh::interval(const QScreen *screen)
{
    const qreal hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    // 60 Hz gives 16.7, rounded to 17 ms; 240 Hz gives 4, raised to 8.
    return std::chrono::milliseconds(std::clamp(qRound(1000.0 / hertz), 8, 40));
}

std::chrono::milliseconds ScreenRefresh::livePace(const QScreen *screen)
{
    return std::max(interval(screen), LivePace);
}
