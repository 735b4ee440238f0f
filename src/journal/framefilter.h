#pragma once

#include "decodedframe.h"
#include "devicetable.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

class FrameJournal;

// A device pattern as the operator types it: line and address in hex, as the table's Line and Adrs show
// them (one or two digits, either case), each part also "*" for any: "0B/13", "0C/*", "*/13".
struct AddressPattern
{
    std::optional<quint8> line; // nothing: any line
    std::optional<quint8> adrs; // nothing: any address

    bool matches(BusKey key) const { return (!line || *line == key.line) && (!adrs || *adrs == key.adrs); }
    // "0B/13", "0C/*".
    QString text() const;
    static AddressPattern of(BusKey key) { return {key.line, key.adrs}; }

    friend bool operator==(const AddressPattern &, const AddressPattern &) = default;
};

// Which frames the log shows: those that speak to a device one of the patterns names (any device when
// there are none) with the reading asked for (any when none is). A frame in which no decoder found a
// device passes no filter; one that speaks to two devices passes when either does.
struct FrameFilter
{
    QList<AddressPattern> patterns;
    std::optional<BusReading> reading;

    bool isEmpty() const { return patterns.isEmpty() && !reading; }
    bool matches(const FrameJournal &journal, qint64 index) const;

    // Patterns separated by commas or blanks; an empty text gives none. What cannot be a pattern comes
    // back as the text to show the operator, naming the first such part.
    static std::variant<QList<AddressPattern>, QString> parsePatterns(QStringView text);
    // The patterns as parsePatterns reads them back: "0B/13, 0C/*".
    static QString patternsText(const QList<AddressPattern> &patterns);

    friend bool operator==(const FrameFilter &, const FrameFilter &) = default;
};
