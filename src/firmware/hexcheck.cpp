/*
 * Turns the findings of a conversion into sentences for the operator. They come in a fixed order,
 * and a finding whose count is zero adds nothing. The conditions mirror those of sound(), so the
 * list is empty exactly when sound() is true.
 */
#include "hexcheck.h"

namespace {

// "1 bad record, left out" or "3 bad records, left out".
QString records(const HexFinding &finding, const char *kind, const char *rest)
{
    const QString what =
        QStringLiteral("%1 %2%3%4")
            .arg(finding.count)
            .arg(QLatin1String(kind), finding.count == 1 ? "record" : "records", QLatin1String(rest));
    return what + (finding.count == 1 ? QStringLiteral(", on line %1").arg(finding.firstLine)
                                      : QStringLiteral(", the first on line %1").arg(finding.firstLine));
}

} // namespace

QStringList HexCheck::describe() const
{
    QStringList found;
    if (badChecksum)
        found << records(badChecksum, "", " with a wrong checksum");
    if (malformed)
        found << records(malformed, "malformed ", " (not hex digits, or cut short), left out");
    if (dropped)
        found << records(dropped, "", " with data outside the gateway's memory, left out");
    if (segmentAddress)
        found << records(segmentAddress, "segment address ", ", not applied");
    if (unread)
        found << records(unread, "", " not read") +
                     QStringLiteral(": the conversion stopped at line %1").arg(stopLine);
    if (noData())
        found << QStringLiteral("no data for the gateway's memory: the image is blank");
    if (!endRecordSeen)
        found << QStringLiteral("no end-of-file record: the file may be cut short");
    return found;
}
