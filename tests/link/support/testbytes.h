#pragma once

#include <QByteArray>

// 0 to 255 in order: every byte value a link must carry unchanged.
inline QByteArray everyByteValue()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    return all;
}
