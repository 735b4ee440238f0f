#include "framefilter.h"

#include "framejournal.h"
#include "journaltexts.h"

#include <QRegularExpression>

namespace {

// One part of a pattern: nothing for "*", else its value; false when it is neither.
bool readPart(QStringView part, std::optional<quint8> &value)
{
    if (part == u"*") {
        value.reset();
        return true;
    }
    if (part.isEmpty() || part.size() > 2)
        return false;
    int number = 0;
    for (const QChar c : part) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c, 0, Qt::CaseInsensitive);
        if (digit < 0)
            return false;
        number = number * 16 + digit;
    }
    value = quint8(number);
    return true;
}

bool deviceMatches(const FrameFilter &filter, quint8 line, const JournalDeviceCode &device)
{
    if (filter.reading && device.busReading() != *filter.reading)
        return false;
    if (filter.patterns.isEmpty())
        return true;
    const BusKey key{line, device.address};
    return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                       [key](const AddressPattern &p) { return p.matches(key); });
}

} // namespace

QString AddressPattern::text() const
{
    const auto part = [](const std::optional<quint8> &value) {
        return value ? JournalTexts::byte(*value) : QStringLiteral("*");
    };
    return part(line) + u'/' + part(adrs);
}

bool FrameFilter::matches(const FrameJournal &journal, qint64 index) const
{
    const JournalEntry &e = journal.entry(index);
    const int devices = e.deviceCount();
    if (devices == 0)
        return false;
    if (deviceMatches(*this, e.line, e.device))
        return true;
    return devices > 1 && deviceMatches(*this, e.line, journal.secondDevice(index));
}

std::variant<QList<AddressPattern>, QString> FrameFilter::parsePatterns(QStringView text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<AddressPattern> patterns;
    for (const QStringView part : text.toString().split(separators, Qt::SkipEmptyParts)) {
        const qsizetype slash = part.indexOf(u'/');
        AddressPattern pattern;
        if (slash < 0 || !readPart(part.first(slash), pattern.line) ||
            !readPart(part.sliced(slash + 1), pattern.adrs))
            return QStringLiteral("\"%1\" is no line/address (hex, e.g. 0B/13 or 0C/*)").arg(part);
        patterns.append(pattern);
    }
    return patterns;
}

QString FrameFilter::patternsText(const QList<AddressPattern> &patterns)
{
    QStringList texts;
    for (const AddressPattern &p : patterns)
        texts.append(p.text());
    return texts.join(QStringLiteral(", "));
}
