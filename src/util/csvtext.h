#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Reading the delimited text that spreadsheets and project tools export: the text's encoding, its
// separator, and its records. A field in double quotes may hold the separator, line breaks and doubled
// double quotes; an unquoted field is taken as it stands.
namespace CsvText {

// UTF-8 when the bytes start with its byte order mark or are valid UTF-8 throughout, else Latin-1 (which
// reads any bytes). The mark is dropped.
QString decode(QByteArrayView bytes);

// The separator of a line: whichever of TAB, ';' and ',' stands most often outside quotes, in that order
// of preference on a tie; ',' when none does.
QChar separator(QStringView line);

struct Record
{
    qint64 line = 0; // the line it starts on, from 1
    QStringList fields;
    // Why the record cannot be read as fields; its fields are then what could be read.
    std::optional<QString> problem;
};

// Every record of the text, blank lines left out. Lines end in LF, CR LF or CR.
QList<Record> records(QStringView text, QChar separator);

} // namespace CsvText
