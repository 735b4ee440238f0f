#pragma once

#include "appstate.h"
#include "datapointtype.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The names of a site's devices as an installer's project lists them, read from a file:
//  - KNX: the group address list that project tools export, with a header line naming its columns: the
//    group's name, its address as main/middle/sub and, where present, its data point type. Lines for a
//    whole main or middle group ("1/-/-", "1/3/-") are no addresses and are passed over.
//  - SCS: a plain list of two columns, the address as the table keys it (line/address, two hex digits
//    each: "12/31") and the name; a first line holding no digit is a header.
// Separators TAB, ';' or ',' (found from the first line), fields in double quotes, UTF-8 with or without
// its byte order mark, or Latin-1. A line that cannot be read is listed with why and left out.
namespace ProjectNames {

struct Entry
{
    qint64 line = 0;
    quint16 address = 0; // KNX: the group address; SCS: line byte and address byte
    QString name;        // as the file has it, blanks around taken off
    std::optional<DatapointType> type;
};

struct BadLine
{
    qint64 line = 0;
    QString reason;
};

struct List
{
    QList<Entry> entries;
    QList<BadLine> malformed;
    // Why the file as a whole is no list of names; empty when it is one.
    QString error;
};

enum class Format : quint8 { KnxGroupAddresses, ScsAddresses };

// The format the bus calls for; for a bus not known, KNX when some field is a three-level address.
Format formatFor(BusMode bus, QStringView text);

// The text as CsvText::decode gives it.
List read(QStringView text, Format format);

} // namespace ProjectNames
