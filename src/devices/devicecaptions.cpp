#include "devicecaptions.h"

#include <array>

namespace DeviceCaptions {

namespace {

// Made once: cells that show a caption share its text, so writing the same caption again compares equal
// without reading it.
struct Captions
{
    std::array<QString, 6> kinds{QString(),
                                 QStringLiteral("LUCE"),
                                 QStringLiteral("DIM"),
                                 QStringLiteral("TAP"),
                                 QStringLiteral("TAP%"),
                                 QString()};
    std::array<QString, 8> commands{QString(),
                                    QStringLiteral("ON  "),
                                    QStringLiteral("OFF "),
                                    QStringLiteral("UP  "),
                                    QStringLiteral("DOWN"),
                                    QStringLiteral("STOP"),
                                    QStringLiteral("MORE"),
                                    QStringLiteral("LESS")};
};

const Captions &captions()
{
    static const Captions texts;
    return texts;
}

} // namespace

const QString &kind(DeviceKind kind)
{
    return captions().kinds[std::size_t(kind)];
}

const QString &command(CommandRole role)
{
    return captions().commands[std::size_t(role)];
}

DeviceKind kindOf(QStringView text)
{
    if (text.isEmpty())
        return DeviceKind::None;
    for (DeviceKind k :
         {DeviceKind::Light, DeviceKind::Dimmer, DeviceKind::Shutter, DeviceKind::ShutterPercent}) {
        if (text == kind(k))
            return k;
    }
    return DeviceKind::Other;
}

CommandRole roleOf(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    const QStringView word = text.first(end);
    if (word.isEmpty())
        return CommandRole::None;
    for (int r = int(CommandRole::On); r <= int(CommandRole::Less); ++r) {
        const CommandRole role = CommandRole(r);
        if (word == QStringView(command(role)).trimmed())
            return role;
    }
    return CommandRole::None;
}

} // namespace DeviceCaptions
