/*
 * Converts installation text to a list of devices and back, and holds a fixed set of devices for
 * each bus. A single table links each kind to its word and its type code: parse() accepts either,
 * format() writes the word, and typeCode() gives the code. parse() goes through the text line by
 * line and stops at the first bad line, so the caller gets either the devices or an error with an
 * empty list. The address rules depend on the bus, so text that is good for SCS can fail for KNX.
 */
#include "installation.h"

#include <optional>

namespace Installation {

namespace {

struct KindName
{
    DeviceKind kind;
    const char *name;
    const char *code;
};
// A new DeviceKind needs a row here. Without one, parse() cannot produce it, and kindName() and
// typeCode() return an empty text for it. The words must contain no blanks, because parse() splits
// the line at blanks before it compares.
constexpr KindName Kinds[] = {
    {DeviceKind::Light, "light", "1"},
    {DeviceKind::Dimmer, "dimmer", "3"},
    {DeviceKind::Shutter, "shutter", "8"},
    {DeviceKind::ShutterPercent, "shutter%", "9"},
};

// Pads to two digits, so 0x0B gives "0B" and not "B". deviceId() needs the fixed width, as it
// joins line and address without a separator.
QByteArray hex2(quint8 value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

std::optional<quint8> parseHexByte(const QByteArray &text)
{
    // One digit is enough, so "b" gives 0x0B. The limit of two digits keeps the value at 0xFF or
    // below, so the cast to quint8 loses nothing.
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return quint8(value);
}

} // namespace

QByteArray kindName(DeviceKind kind)
{
    for (const KindName &k : Kinds)
        if (k.kind == kind)
            return k.name;
    return {};
}

QByteArray typeCode(DeviceKind kind)
{
    for (const KindName &k : Kinds)
        if (k.kind == kind)
            return k.code;
    return {};
}

QByteArray deviceId(const Device &device)
{
    return hex2(device.line) + hex2(device.address);
}

QList<Device> builtIn(BusKind bus)
{
    using K = DeviceKind;
    // The KNX addresses are all odd, as parse() demands of a first group address. The SCS set
    // below also uses even ones, such as 0x32, so the two sets cannot be swapped.
    if (bus == BusKind::Knx)
        return {
            {K::Light, 0x0B, 0x13, "100", "kitchen"},
            {K::Light, 0x0B, 0x15, "100", "hall"},
            {K::Light, 0x0B, 0x17, "100", "garden"},
            {K::Dimmer, 0x0B, 0x21, "100", "living room"},
            {K::Dimmer, 0x0B, 0x23, "100", "bedroom"},
            {K::Shutter, 0x0B, 0x31, "100", "living window"},
            {K::ShutterPercent, 0x0B, 0x33, "100", "bedroom window"},
            {K::Light, 0x0C, 0x01, "100", "garage"},
        };
    return {
        {K::Light, 0x12, 0x31, "100", "kitchen"},
        {K::Light, 0x12, 0x32, "100", "hall"},
        {K::Light, 0x12, 0x33, "100", "garden"},
        {K::Dimmer, 0x12, 0x41, "100", "living room"},
        {K::Dimmer, 0x12, 0x42, "100", "bedroom"},
        {K::Shutter, 0x13, 0x51, "100", "living window"},
        {K::ShutterPercent, 0x13, 0x52, "100", "bedroom window"},
        {K::Light, 0x14, 0x11, "100", "garage"},
    };
}

ParseResult parse(const QByteArray &text, BusKind bus)
{
    ParseResult result;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also takes off the CR of a CR LF file and lets an indented "#" start a comment.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Drops the devices read so far, so an error never comes with half a list. The line number
        // goes in before the message, so a "%1" that the message quotes from the file is not taken
        // for a placeholder.
        const auto fail = [&](const QString &message) {
            result.devices.clear();
            result.error = QStringLiteral("line %1: %2").arg(i + 1).arg(message);
            return result;
        };
        // Runs of blanks and tabs shrink to one blank first; otherwise the split would yield empty
        // fields and shift the columns.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            return fail(QStringLiteral("expected KIND ADDRESS MAXP [NAME]"));

        Device device;
        bool kindFound = false;
        // The comparison is case-sensitive: "light" and "1" match, "Light" does not.
        for (const KindName &k : Kinds) {
            if (fields[0] == k.name || fields[0] == k.code) {
                device.kind = k.kind;
                kindFound = true;
            }
        }
        if (!kindFound)
            return fail(QStringLiteral("unknown kind \"%1\" (light, dimmer, shutter or shutter%)")
                            .arg(QString::fromLatin1(fields[0])));

        const QList<QByteArray> address = fields[1].split('/');
        // Unless there is exactly one slash, both halves stay empty, and the test below reports it
        // together with bad digits.
        const auto high = address.size() == 2 ? parseHexByte(address[0]) : std::nullopt;
        const auto low = address.size() == 2 ? parseHexByte(address[1]) : std::nullopt;
        if (!high || !low)
            return fail(QStringLiteral("address \"%1\" is not two hex bytes such as 0B/13")
                            .arg(QString::fromLatin1(fields[1])));
        device.line = *high;
        device.address = *low;
        // The second object sits at address + 1, so 0x13 also takes 0x14. 0xFF is odd, but the
        // next address would no longer fit in the byte.
        if (bus == BusKind::Knx && (device.address % 2 == 0 || device.address == 0xFF))
            return fail(QStringLiteral("KNX address %1 must end in an odd byte from 01 to FD (the next even "
                                       "one is the device's second object)")
                            .arg(QString::fromLatin1(fields[1])));
        // Comparing first addresses is enough on KNX too: they are all odd by now, so a second
        // object, which is even, cannot meet another device's first address.
        for (const Device &other : std::as_const(result.devices))
            if (other.line == device.line && other.address == device.address)
                return fail(QStringLiteral("address %1 is used twice").arg(QString::fromLatin1(fields[1])));

        device.maxp = fields[2] == "-" ? QByteArray() : fields[2];
        // The name keeps its inner blanks as written.
        qsizetype nameStart = 0;
        // Each search starts behind the field before it, so equal texts are not mixed up. In "1
        // 0B/13 1 hall" the last "1" is found at index 8 and not at 0, and the name starts after
        // it.
        for (int f = 0; f < 3; ++f) {
            nameStart = line.indexOf(fields[f], nameStart) + fields[f].size();
        }
        device.name = line.mid(nameStart).trimmed();
        if (device.name.contains('"') || device.maxp.contains('"'))
            return fail(QStringLiteral("a double quote cannot stand in a name or maxp"));
        result.devices.append(device);
    }
    // Empty text, or text with nothing but comments, counts as an error as well.
    if (result.devices.isEmpty())
        result.error = QStringLiteral("no device in the file");
    return result;
}

QByteArray format(const QList<Device> &devices, BusKind bus)
{
    QByteArray text = "# Pontebox simulator installation (";
    text += bus == BusKind::Knx ? "KNX" : "SCS";
    text += "): KIND ADDRESS MAXP NAME\n";
    for (const Device &d : devices) {
        // The longest kind, "shutter%", has eight characters, so a width of nine leaves a blank
        // before the address. An empty maxp is written as "-"; otherwise the name would move into
        // its column.
        text += kindName(d.kind).leftJustified(9, ' ') + hex2(d.line) + '/' + hex2(d.address) + ' ' +
                (d.maxp.isEmpty() ? QByteArray("-") : d.maxp).leftJustified(5, ' ') + d.name + '\n';
    }
    return text;
}

// The kinds, codes and address rules are repeated here by hand and must follow any change to the
// table or to parse().
QString helpText()
{
    return QStringLiteral(
        "Installation file (--installation FILE): a text file, Latin-1, one device per line:\n"
        "    KIND  ADDRESS  MAXP  NAME\n"
        "  KIND     light, dimmer, shutter or shutter% (or the type codes 1, 3, 8, 9)\n"
        "  ADDRESS  two hex bytes joined by a slash. KNX: the high and low byte of the device's first\n"
        "           group address, the low byte odd: 0B/13 switches (or stops a shutter) and the next even\n"
        "           address, 0B/14, dims (or moves the shutter). SCS: line/address, e.g. 12/31.\n"
        "  MAXP     the text served as \"maxp\" on the configuration link, or - for none\n"
        "  NAME     the rest of the line, blanks allowed (served as \"descr\")\n"
        "  Blank lines and lines starting with # are ignored. No double quotes in MAXP or NAME.\n"
        "  Example:\n"
        "    # kitchen light, living-room dimmer, a shutter\n"
        "    light    0B/13  100  kitchen\n"
        "    dimmer   0B/21  100  living room\n"
        "    shutter  0B/31  100  living window\n"
        "  --dump-installation prints the built-in installation of the chosen bus in this format.\n");
}

} // namespace Installation
