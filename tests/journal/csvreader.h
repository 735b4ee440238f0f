#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <variant>

// Reads comma-separated values back as strictly as the common rules have them, to check what the tool
// writes: UTF-8 only, records ended by CR LF (the last one too), a field either plain (no comma, quote, CR
// or LF in it) or wholly in double quotes with each quote inside doubled, and every record as many fields
// as the first. Anything else is an error naming where it stands.
namespace CsvReader {

using Result = std::variant<QList<QStringList>, QString>;

inline Result read(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("not UTF-8");
    if (text.startsWith(QChar(0xFEFF)))
        return QStringLiteral("a byte order mark");
    QList<QStringList> records;
    QStringList record;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto where = [&](const char *what) {
        return QStringLiteral("%1 in record %2 at character %3")
            .arg(QLatin1String(what))
            .arg(records.size() + 1)
            .arg(i);
    };
    while (i < n) {
        if (text[i] == u'"') {
            // A quoted field: up to the quote that is not doubled.
            ++i;
            for (;;) {
                if (i >= n)
                    return where("an open quote");
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
                if (text[i] == u'"')
                    return where("a quote inside a plain field");
                field += text[i++];
            }
        }
        if (i >= n)
            return where("no CR LF after the last record");
        if (text[i] == u',') {
            record.append(field);
            field.clear();
            ++i;
            continue;
        }
        if (text[i] != u'\r' || i + 1 >= n || text[i + 1] != u'\n')
            return where("a record not ended by CR LF");
        record.append(field);
        field.clear();
        if (!records.isEmpty() && record.size() != records.front().size())
            return where("a record with another number of fields than the header");
        records.append(record);
        record.clear();
        i += 2;
    }
    return records;
}

// The records of a file; none, and a warning (which fails the test) saying why, when it is not sound.
inline QList<QStringList> readFile(const QString &path)
{
    QFile file(path);
    const Result result = file.open(QIODevice::ReadOnly) ? read(file.readAll()) : Result(file.errorString());
    if (const auto *problem = std::get_if<QString>(&result)) {
        qWarning("%s: %s", qPrintable(path), qPrintable(*problem));
        return {};
    }
    return std::get<QList<QStringList>>(result);
}

} // namespace CsvReader
