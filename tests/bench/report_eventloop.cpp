// For every fault pontebox-sim can inject, during each activity and on each channel: the longest time the
// event loop did not turn (a 1 ms timer measuring its own lateness), beside the longest wait budget the
// tool has (a device command's one-byte reply, 1.6 s), and how long the activity took.
//
//   report_eventloop [--smoke] [--fault NAME] [--activity NAME]
//
// --smoke runs two probe cases only, so that CTest keeps the program building and running.

#include "faultcases.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Faults;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    const auto value = [&](const QString &option) {
        const qsizetype at = args.indexOf(option);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString onlyFault = smoke ? QStringLiteral("silent") : value(QStringLiteral("--fault"));
    const QString onlyActivity = smoke ? QStringLiteral("probe") : value(QStringLiteral("--activity"));

    const qint64 budget = std::chrono::milliseconds(LongestWaitBudget).count();
    std::printf("%-14s %-9s %-7s %10s %10s %10s  %s\n", "fault", "activity", "channel", "stall ms",
                "budget ms", "took ms", "result");
    qint64 worst = 0;
    int failures = 0;
    for (const Case &c : cases()) {
        if ((!onlyFault.isEmpty() && onlyFault != QLatin1String(c.fault)) ||
            (!onlyActivity.isEmpty() && onlyActivity != QLatin1String(actionName(c.action))))
            continue;
        const QList<Line> channels =
            overTcp(c.action) ? QList<Line>{Line::Serial} : QList<Line>{Line::Serial, Line::Udp};
        for (Line channel : channels) {
            const Outcome out = run(c, channel);
            const QString why = trouble(c, out);
            const bool ok = why.isEmpty();
            failures += ok ? 0 : 1;
            worst = std::max(worst, out.longestStallMs);
            std::printf("%-14s %-9s %-7s %10lld %10lld %10lld  %s%s\n", c.fault, actionName(c.action),
                        overTcp(c.action)      ? "tcp"
                        : channel == Line::Udp ? "udp"
                                               : "serial",
                        qlonglong(out.longestStallMs), qlonglong(budget), qlonglong(out.elapsedMs),
                        ok ? "ok" : qPrintable(QStringLiteral("FAULT: ") + why),
                        out.longestStallMs < budget ? "" : " (stall beyond budget)");
            std::fflush(stdout);
        }
    }
    std::printf("longest stall: %lld ms (budget %lld ms); cases not as expected: %d\n", qlonglong(worst),
                qlonglong(budget), failures);
    return failures == 0 ? 0 : 1;
}
