#pragma once

#include "captureformat.h"

#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

// Writes a bus capture as the frames come: the header on opening, then each frame's line in one unbuffered
// write, so that a crash loses at most the frame being written. The first write that fails closes the
// writer and is the only one reported: the frames after it are dropped without a word each.
class CaptureWriter
{
public:
    CaptureWriter();
    ~CaptureWriter();

    // Creates or replaces the file and writes the header. Nothing when it is open; else why not.
    std::optional<QString> open(const QString &path);
    // The same on a device of the caller's choosing (tests), opened here for writing.
    std::optional<QString> open(std::unique_ptr<QIODevice> device);
    void close();
    bool isOpen() const { return m_device != nullptr; }

    // Appends the frame's line. Gives why only on the write that fails, which also closes the writer.
    std::optional<QString> append(const CaptureFrame &frame);

    qint64 framesWritten() const { return m_frames; }

private:
    std::optional<QString> write(const QByteArray &bytes);

    std::unique_ptr<QIODevice> m_device;
    qint64 m_frames = 0;
};
