#include "logfile.h"

#include <QSaveFile>

namespace LogFile {

std::optional<QString> save(const LogText &text, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Block by block from the store: a long log is never copied whole.
    for (qint64 pos = 0; pos < text.size();) {
        const LogText::Block block = text.blockAt(pos);
        const QByteArrayView bytes = block.bytes.sliced(pos - block.start);
        if (file.write(bytes.data(), bytes.size()) != bytes.size())
            return file.errorString();
        pos += bytes.size();
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace LogFile
