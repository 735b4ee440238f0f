#include "clioutput.h"
#include "commands.h"
#include "core.h"
#include "datafile.h"

#include <QDir>
#include <QEventLoop>

namespace Cli {

int replay(Context &context)
{
    Core &core = context.core;
    const QString &file = context.invocation.file;
    QEventLoop loop;
    QObject::connect(&core.activity(), &ActivityState::changed, &loop, [&loop](Activity now) {
        if (now != Activity::Replay)
            loop.quit();
    });
    if (const auto failure = core.startReplay(file, ReplayPace::AtOnce)) {
        context.output.error(QStringLiteral("The capture %1 cannot be replayed: %2")
                                 .arg(QDir::toNativeSeparators(file), *failure));
        return Failed;
    }
    if (core.activity().is(Activity::Replay))
        loop.exec();

    const QString &table = context.invocation.tableFile;
    if (table.isEmpty())
        return Done;
    const DataFileStatus saved = DataFileWrite(core.table(), table);
    if (!saved.ok) {
        context.output.error(QStringLiteral("Could not save the data file %1: %2")
                                 .arg(QDir::toNativeSeparators(table), saved.reason));
        return Failed;
    }
    core.log().LogPrint(QStringLiteral("data saved to ") + QDir::toNativeSeparators(table));
    return Done;
}

} // namespace Cli
