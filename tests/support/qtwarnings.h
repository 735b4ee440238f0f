#pragma once

#include <QRegularExpression>
#include <QTest>

// A Qt warning flags a misuse of the toolkit (a socket polled while unbound, a widget given a size it cannot
// take) that the operator would see on stderr: any one fails the test function during which it was printed.
// Qt Test's own handler records them, so a warning a test expects with QTest::ignoreMessage still passes.
// Only the offscreen platform's notes that it has no window system to do a thing for a window ("This plugin
// does not support raise()") are let through: on a display they do not arise.
// Call from init(), which runs before every test function.
inline void failOnQtWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support )")));
}
