#include "nameimport.h"

#include "devicetable.h"
#include "knxaddress.h"

namespace NameImport {

namespace {

// Bad lines and unmatched addresses listed one by one; the rest are counted.
constexpr int listedLines = 30;
constexpr int listedAddresses = 8;

QString addressText(quint16 address, ProjectNames::Format format)
{
    if (format == ProjectNames::Format::KnxGroupAddresses)
        return knxGroupAddress(address);
    return QStringLiteral("%1/%2")
        .arg(address >> 8, 2, 16, QLatin1Char('0'))
        .arg(address & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString plural(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

Change cellText(int row, const QString &name)
{
    Change change;
    change.row = row;
    QString text;
    text.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() > 0xFF) {
            change.notLatin1 = true;
            text.append(u'?');
        } else if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0)) {
            text.append(u' ');
        } else {
            text.append(c);
        }
    }
    text = text.trimmed();
    if (text.size() > DeviceTable::deviceNameLimit) {
        change.cut = true;
        text = text.first(DeviceTable::deviceNameLimit).trimmed();
    }
    change.name = text;
    return change;
}

Plan plan(const DeviceTable &table, const ProjectNames::List &list, ProjectNames::Format format)
{
    const bool knx = format == ProjectNames::Format::KnxGroupAddresses;
    // Each row's name: its own address's, or for KNX its second object's while it has no other.
    struct Named
    {
        QString name;
        bool own = false;
    };
    QHash<int, Named> names;
    QList<int> order;
    Plan plan;
    for (const ProjectNames::Entry &entry : list.entries) {
        const quint8 line = quint8(entry.address >> 8);
        const quint8 low = quint8(entry.address & 0xFF);
        bool own = true;
        int row = table.rowOf(BusKey{line, low});
        if (row <= 0 && knx && low != 0 && (low & 1) == 0) {
            row = table.rowOf(BusKey{line, quint8(low - 1)});
            own = false;
        }
        if (row <= 0) {
            plan.unmatched.append(addressText(entry.address, format));
            continue;
        }
        if (knx && entry.type)
            plan.types.insert(entry.address, *entry.type);
        if (entry.name.isEmpty())
            continue;
        auto it = names.find(row);
        if (it == names.end()) {
            names.insert(row, {entry.name, own});
            order.append(row);
        } else if (own && !it->own) {
            *it = {entry.name, own};
        }
    }
    std::sort(order.begin(), order.end());
    for (int row : std::as_const(order)) {
        Change change = cellText(row, names.value(row).name);
        const QString now = table.text(row, DeviceTable::DeviceName);
        change.before = now;
        if (const auto key =
                BusKey::fromTexts(table.text(row, DeviceTable::Line), table.text(row, DeviceTable::Adrs)))
            change.key = key->code();
        if (now == change.name)
            ++plan.sameName;
        else if (now.isEmpty())
            plan.intoEmpty.append(change);
        else
            plan.overNamed.append(change);
    }
    return plan;
}

int apply(DeviceTable &table, const Plan &plan, bool replaceNames)
{
    int written = 0;
    for (const QList<Change> *changes : {&plan.intoEmpty, &plan.overNamed}) {
        if (changes == &plan.overNamed && !replaceNames)
            break;
        for (const Change &change : *changes) {
            const auto key = BusKey::fromTexts(table.text(change.row, DeviceTable::Line),
                                               table.text(change.row, DeviceTable::Adrs));
            if (!key || key->code() != change.key ||
                table.text(change.row, DeviceTable::DeviceName) != change.before)
                continue;
            table.setText(change.row, DeviceTable::DeviceName, change.name);
            ++written;
        }
    }
    return written;
}

QString malformedText(const QString &file, const QList<ProjectNames::BadLine> &lines)
{
    QStringList text;
    text.append(QStringLiteral("%1 of %2 cannot be read and %3 left out:")
                    .arg(plural(lines.size(), "line", "lines"), file,
                         lines.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    for (qsizetype i = 0; i < lines.size() && i < listedLines; ++i)
        text.append(QStringLiteral("line %1: %2").arg(lines[i].line).arg(lines[i].reason));
    if (lines.size() > listedLines)
        text.append(QStringLiteral("and %1 more").arg(lines.size() - listedLines));
    return text.join(u'\n');
}

QString replaceQuestion(const Plan &plan, const DeviceTable &table)
{
    QStringList examples;
    for (qsizetype i = 0; i < plan.overNamed.size() && i < 3; ++i) {
        const Change &change = plan.overNamed[i];
        examples.append(QStringLiteral("\"%1\" would become \"%2\"")
                            .arg(table.text(change.row, DeviceTable::DeviceName), change.name));
    }
    const qsizetype n = plan.overNamed.size();
    return QStringLiteral("%1 a name other than the list's (%2%3). Replace %4 too? No keeps %5 and only "
                          "fills the empty name cells.")
        .arg(n == 1 ? QStringLiteral("1 row already has") : QStringLiteral("%1 rows already have").arg(n),
             examples.join(QStringLiteral(", ")), n > examples.size() ? QStringLiteral(", ...") : QString(),
             n == 1 ? QStringLiteral("that name") : QStringLiteral("those names"),
             n == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString summary(const QString &file, const Plan &plan, bool replaceNames)
{
    QList<Change> written = plan.intoEmpty;
    if (replaceNames)
        written += plan.overNamed;
    QStringList lines;
    lines.append(QStringLiteral("Import from %1:").arg(file));
    if (!plan.intoEmpty.isEmpty())
        lines.append(QStringLiteral("- %1 filled in")
                         .arg(plural(plan.intoEmpty.size(), "empty name cell", "empty name cells")));
    if (!plan.overNamed.isEmpty())
        lines.append(replaceNames
                         ? QStringLiteral("- %1 replaced").arg(plural(plan.overNamed.size(), "name", "names"))
                         : QStringLiteral("- %1 kept as %2")
                               .arg(plural(plan.overNamed.size(), "name", "names"),
                                    plan.overNamed.size() == 1 ? QStringLiteral("it is")
                                                               : QStringLiteral("they are")));
    if (plan.sameName > 0)
        lines.append(QStringLiteral("- %1 the list's name already")
                         .arg(plan.sameName == 1 ? QStringLiteral("1 row has")
                                                 : QStringLiteral("%1 rows have").arg(plan.sameName)));
    if (!plan.types.isEmpty())
        lines.append(QStringLiteral("- data point types for %1, shown with their values in the rows' "
                                    "tooltips")
                         .arg(plural(plan.types.size(), "group address", "group addresses")));
    const qsizetype cut =
        std::count_if(written.cbegin(), written.cend(), [](const Change &c) { return c.cut; });
    if (cut > 0)
        lines.append(QStringLiteral("- %1 cut to %2 characters, as much as the cell holds")
                         .arg(plural(cut, "name", "names"))
                         .arg(DeviceTable::deviceNameLimit));
    const qsizetype odd =
        std::count_if(written.cbegin(), written.cend(), [](const Change &c) { return c.notLatin1; });
    if (odd > 0)
        lines.append(
            QStringLiteral("- %1 characters that the data file cannot keep, shown as ?")
                .arg(odd == 1 ? QStringLiteral("1 name holds") : QStringLiteral("%1 names hold").arg(odd)));
    if (!plan.unmatched.isEmpty()) {
        QStringList shown = plan.unmatched.mid(0, listedAddresses);
        if (plan.unmatched.size() > listedAddresses)
            shown.append(QStringLiteral("..."));
        lines.append(QStringLiteral("- %1 no row of the table and %2 left out: %3")
                         .arg(plan.unmatched.size() == 1
                                  ? QStringLiteral("1 address matches")
                                  : QStringLiteral("%1 addresses match").arg(plan.unmatched.size()),
                              plan.unmatched.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
                              shown.join(QStringLiteral(", "))));
    }
    lines.append(QStringLiteral("Import?"));
    return lines.join(u'\n');
}

QString nothingText(const QString &file, const Plan &plan)
{
    if (plan.sameName > 0)
        return QStringLiteral("Nothing to import from %1: the rows it names have those names already.")
            .arg(file);
    return QStringLiteral("Nothing to import from %1: no address it lists matches a row of the table.")
        .arg(file);
}

} // namespace NameImport
