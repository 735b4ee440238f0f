#pragma once

#include <QFont>

// The fixed font the tests print in, whatever fonts the machine has besides: Liberation Mono (the
// metrics of Courier New), whose cells are 0.6 of its size wide.
inline QFont testFont(qreal pointSize = 8.25)
{
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPointSizeF(pointSize);
    return font;
}
