#include "csvfile.h"

#include <QSaveFile>

namespace {

void appendField(QByteArray &out, const QString &field)
{
    const QByteArray bytes = field.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n')) {
        out += bytes;
        return;
    }
    out += '"';
    for (const char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QByteArray CsvFile::record(const QStringList &fields)
{
    QByteArray out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
    return out;
}

std::optional<QString> CsvFile::write(const QString &path, const QStringList &header, const NextRecord &next,
                                      const std::function<bool()> &goOn)
{
    // Written in pieces of this size or more, not a record at a time.
    constexpr qsizetype bufferSize = 1 << 16;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QByteArray buffer = record(header);
    for (auto fields = next(); fields; fields = next()) {
        buffer += record(*fields);
        if (buffer.size() >= bufferSize) {
            if (file.write(buffer) != buffer.size())
                return file.errorString();
            buffer.truncate(0);
            if (goOn && !goOn()) {
                file.cancelWriting();
                return cancelled;
            }
        }
    }
    if (file.write(buffer) != buffer.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}
