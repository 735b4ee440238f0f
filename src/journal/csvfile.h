#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Comma-separated values as spreadsheets and log tools read them: UTF-8, one record a line ended by CR LF,
// a field in double quotes when it holds a comma, a quote, a CR or an LF (a quote inside doubled), the
// first line naming the columns.
namespace CsvFile {

// One record, its line end included.
QByteArray record(const QStringList &fields);

// Writes the header and then the records that `next` gives, until it gives none, to `path` atomically: the
// file is replaced only once it is whole, and a failure leaves an earlier file as it was. `goOn`, when
// given, is asked after each piece written: false ends the writing with nothing replaced. Nothing when it
// was written, else why not.
using NextRecord = std::function<std::optional<QStringList>()>;
std::optional<QString> write(const QString &path, const QStringList &header, const NextRecord &next,
                             const std::function<bool()> &goOn = {});
// Why write() gave up when `goOn` said so.
inline const QString cancelled = QStringLiteral("cancelled");

} // namespace CsvFile
