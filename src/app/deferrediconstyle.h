#pragma once

#include <QProxyStyle>

// The application's own style, except that the tool bar extension icons are made when first drawn. Every
// menu bar builds its hidden extension button with one at once, and loading that image has Qt load every
// image format plugin it has (about a millisecond and 0.6 MB of the start here), for a button that shows
// only when the menus do not fit.
class DeferredIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
