#pragma once

#include <QIcon>

#include <functional>

// An icon that `make` gives the first time it is drawn or asked about, and that answers as that icon from
// then on. For icons that cost at start (rendering, image plugins) and that a window may never show.
QIcon deferredIcon(std::function<QIcon()> make);
