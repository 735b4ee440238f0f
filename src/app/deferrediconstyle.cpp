/*
 * Hands out the two tool bar extension icons as deferred ones and leaves other requests to the
 * base class.
 */
#include "deferrediconstyle.h"

#include "deferredicon.h"

#include <QPointer>
#include <QWidget>

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    // An option may not outlive this call; the menu bar passes none.
    if (option || (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton))
        return QProxyStyle::standardIcon(icon, option, widget);
    // The icon may be made after the style or the widget is gone; the guarded pointers are null
    // then.
    const QPointer<const QStyle> base = baseStyle();
    const QPointer<const QWidget> asking = widget;
    return deferredIcon(
        [base, asking, icon] { return base ? base->standardIcon(icon, nullptr, asking) : QIcon(); });
}
