#pragma once

#include "captureformat.h"

#include <QString>

#include <optional>

class QIODevice;

// Reads a bus capture from a device, a line at a time, so that a day-long file takes no more memory than
// one line. The header is checked first; then every call gives what the next line holds: a frame, nothing,
// or a malformed line with its number and why (the caller reports it and reads on), until the end.
class CaptureReader
{
public:
    struct Entry
    {
        // Ignored: a blank line or a comment.
        enum class Kind { Frame, Ignored, Malformed, End };
        Kind kind = Kind::End;
        // From 1, as an editor counts them.
        qint64 lineNumber = 0;
        CaptureFrame frame;
        QString reason;
    };

    // The device stays the caller's and must be open for reading.
    explicit CaptureReader(QIODevice &device) : m_device(device) {}

    // Nothing when the first line is a header this program reads; else why the device is no capture.
    std::optional<QString> readHeader();
    // The next line: a frame, ignored or malformed; End at the end of the device or when it fails to read.
    Entry next();
    qint64 lineNumber() const { return m_lineNumber; }

private:
    // The next line without its LF; nothing at the end. A line longer than the format allows is read
    // to its end and given back cut, with `tooLong` set.
    std::optional<QByteArray> readLine(bool &tooLong);

    QIODevice &m_device;
    qint64 m_lineNumber = 0;
};
