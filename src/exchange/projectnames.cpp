#include "projectnames.h"

#include "csvtext.h"
#include "knxaddress.h"

#include <QHash>

namespace ProjectNames {

namespace {

QStringView firstLine(QStringView text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    return text.first(end);
}

// The column whose header holds one of the words, or -1.
qsizetype column(const QStringList &header, std::initializer_list<QStringView> words)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString title = header[i].trimmed().toCaseFolded();
        for (QStringView word : words)
            if (title.contains(word))
                return i;
    }
    return -1;
}

// A KNX project's range lines: a main or middle group, "1/-/-" or "1/3/-".
bool isGroupRange(QStringView address)
{
    return address.trimmed().endsWith(u'-');
}

// Keeps the first entry of each address; a later one is a bad line.
class EntryList
{
public:
    explicit EntryList(List &list) : m_list(list) {}

    void add(Entry entry)
    {
        const auto earlier = m_lines.constFind(entry.address);
        if (earlier != m_lines.constEnd()) {
            bad(entry.line, QStringLiteral("the address is listed already, on line %1").arg(*earlier));
            return;
        }
        m_lines.insert(entry.address, entry.line);
        m_list.entries.append(std::move(entry));
    }
    void bad(qint64 line, const QString &reason) { m_list.malformed.append({line, reason}); }

private:
    List &m_list;
    QHash<quint16, qint64> m_lines;
};

List readKnx(QStringView text)
{
    List list;
    const QList<CsvText::Record> records = CsvText::records(text, CsvText::separator(firstLine(text)));
    if (records.isEmpty()) {
        list.error = QStringLiteral("the file holds no lines");
        return list;
    }
    const QStringList &header = records.first().fields;
    const qsizetype nameColumn = column(header, {u"name"});
    const qsizetype addressColumn = column(header, {u"address"});
    const qsizetype typeColumn = column(header, {u"datapoint", u"data point", u"dpt"});
    if (nameColumn < 0 || addressColumn < 0 || nameColumn == addressColumn) {
        list.error = QStringLiteral("its first line names no column of group names and of addresses "
                                    "(a header such as \"Group name\", \"Address\", \"DatapointType\")");
        return list;
    }
    const qsizetype needed = std::max(nameColumn, addressColumn) + 1;
    EntryList entries(list);
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvText::Record &record = records[i];
        if (record.problem) {
            entries.bad(record.line, *record.problem);
            continue;
        }
        if (record.fields.size() < needed) {
            entries.bad(record.line, QStringLiteral("%1 fields, where the header has %2")
                                         .arg(record.fields.size())
                                         .arg(header.size()));
            continue;
        }
        const QString addressText = record.fields[addressColumn].trimmed();
        if (isGroupRange(addressText))
            continue;
        const std::optional<quint16> address = parseKnxGroupAddress(addressText);
        if (!address) {
            entries.bad(record.line,
                        addressText.isEmpty()
                            ? QStringLiteral("no address")
                            : QStringLiteral("\"%1\" is no main/middle/sub group address").arg(addressText));
            continue;
        }
        Entry entry{record.line, *address, record.fields[nameColumn].trimmed(), std::nullopt};
        const QString typeText = typeColumn >= 0 ? record.fields.value(typeColumn).trimmed() : QString();
        if (!typeText.isEmpty()) {
            entry.type = DatapointType::parse(typeText);
            if (!entry.type) {
                entries.bad(record.line, QStringLiteral("\"%1\" is no data point type").arg(typeText));
                continue;
            }
        }
        entries.add(std::move(entry));
    }
    return list;
}

// "12/31": line and address, one or two hex digits each.
std::optional<quint16> scsAddress(QStringView text)
{
    const QList<QStringView> parts = text.trimmed().split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    quint16 code = 0;
    for (QStringView part : parts) {
        const QStringView digits = part.trimmed();
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        if (!ok || digits.isEmpty() || digits.size() > 2 || digits.startsWith(u'+'))
            return std::nullopt;
        code = quint16(code << 8 | value);
    }
    return code;
}

bool holdsDigit(const QStringList &fields)
{
    for (const QString &field : fields)
        for (QChar c : field)
            if (c.isDigit())
                return true;
    return false;
}

List readScs(QStringView text)
{
    List list;
    const QList<CsvText::Record> records = CsvText::records(text, CsvText::separator(firstLine(text)));
    EntryList entries(list);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const CsvText::Record &record = records[i];
        if (i == 0 && !record.problem && !holdsDigit(record.fields))
            continue;
        if (record.problem) {
            entries.bad(record.line, *record.problem);
            continue;
        }
        if (record.fields.size() != 2) {
            entries.bad(
                record.line,
                QStringLiteral("%1 fields, where an address and a name are two").arg(record.fields.size()));
            continue;
        }
        const QString addressText = record.fields[0].trimmed();
        const std::optional<quint16> address = scsAddress(addressText);
        if (!address) {
            entries.bad(record.line, QStringLiteral("\"%1\" is no address such as 12/31").arg(addressText));
            continue;
        }
        const QString name = record.fields[1].trimmed();
        if (name.isEmpty()) {
            entries.bad(record.line, QStringLiteral("no name"));
            continue;
        }
        entries.add({record.line, *address, name, std::nullopt});
    }
    if (list.entries.isEmpty() && list.malformed.isEmpty())
        list.error = QStringLiteral("the file lists no address");
    return list;
}

} // namespace

Format formatFor(BusMode bus, QStringView text)
{
    if (bus == BusMode::Knx)
        return Format::KnxGroupAddresses;
    if (bus == BusMode::Scs)
        return Format::ScsAddresses;
    for (const CsvText::Record &record : CsvText::records(text, CsvText::separator(firstLine(text))))
        for (const QString &field : record.fields)
            if (parseKnxGroupAddress(field))
                return Format::KnxGroupAddresses;
    return Format::ScsAddresses;
}

List read(QStringView text, Format format)
{
    return format == Format::KnxGroupAddresses ? readKnx(text) : readScs(text);
}

} // namespace ProjectNames
