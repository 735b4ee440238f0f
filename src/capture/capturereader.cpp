#include "capturereader.h"

#include <QIODevice>

std::optional<QByteArray> CaptureReader::readLine(bool &tooLong)
{
    tooLong = false;
    // Room for the longest line allowed, its CR LF, and one byte more to tell a longer one.
    constexpr qint64 room = CaptureFormat::MaxLineLength + 3;
    QByteArray line = m_device.readLine(room);
    if (line.isEmpty())
        return std::nullopt;
    ++m_lineNumber;
    if (line.endsWith('\n')) {
        line.chop(1);
    } else if (!m_device.atEnd()) {
        // Cut by the room: the rest of the line is read and dropped, in pieces of the same size.
        tooLong = true;
        for (;;) {
            const QByteArray rest = m_device.readLine(room);
            if (rest.isEmpty() || rest.endsWith('\n'))
                break;
        }
    }
    if (line.endsWith('\r'))
        line.chop(1);
    // The room leaves space for CR LF, so an uncut line can still be too long: were the limit 100,
    // 102 characters and an LF would just fill the room of 103.
    if (line.size() > CaptureFormat::MaxLineLength)
        tooLong = true;
    return line;
}

std::optional<QString> CaptureReader::readHeader()
{
    bool tooLong = false;
    const std::optional<QByteArray> line = readLine(tooLong);
    if (!line)
        return QStringLiteral("it is empty");
    // The cut text is withheld from the check, so an overlong line cannot pass on its beginning
    // alone.
    if (tooLong)
        return CaptureFormat::checkHeader(QByteArrayView());
    return CaptureFormat::checkHeader(*line);
}

CaptureReader::Entry CaptureReader::next()
{
    bool tooLong = false;
    const std::optional<QByteArray> line = readLine(tooLong);
    Entry entry;
    entry.lineNumber = m_lineNumber;
    // The entry still has its default kind, End.
    if (!line)
        return entry;
    if (tooLong) {
        entry.kind = Entry::Kind::Malformed;
        entry.reason = QStringLiteral("it is longer than %1 characters").arg(CaptureFormat::MaxLineLength);
        return entry;
    }
    CaptureFormat::Parsed parsed = CaptureFormat::parseLine(*line);
    if (auto *frame = std::get_if<CaptureFrame>(&parsed)) {
        entry.kind = Entry::Kind::Frame;
        entry.frame = std::move(*frame);
    } else if (const auto *malformed = std::get_if<CaptureFormat::Malformed>(&parsed)) {
        entry.kind = Entry::Kind::Malformed;
        entry.reason = malformed->reason;
    } else {
        entry.kind = Entry::Kind::Ignored;
    }
    return entry;
}
