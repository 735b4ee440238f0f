/*
 * Holds one open device and sends both the header and the frame lines through write(). A failed or
 * short write closes the device there, after which append() finds none and returns quietly.
 */
#include "capturewriter.h"

#include <QFile>

CaptureWriter::CaptureWriter() = default;

CaptureWriter::~CaptureWriter() = default;

std::optional<QString> CaptureWriter::open(const QString &path)
{
    return open(std::make_unique<QFile>(path));
}

std::optional<QString> CaptureWriter::open(std::unique_ptr<QIODevice> device)
{
    // The previous capture ends here even when the new device then fails to open.
    close();
    // Unbuffered: every line reaches the system as soon as it is written.
    if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return device->errorString();
    m_device = std::move(device);
    m_frames = 0;
    return write(CaptureFormat::header());
}

void CaptureWriter::close()
{
    if (m_device)
        m_device->close();
    m_device.reset();
}

std::optional<QString> CaptureWriter::append(const CaptureFrame &frame)
{
    if (!m_device)
        return std::nullopt;
    if (auto failure = write(CaptureFormat::formatLine(frame)))
        return failure;
    ++m_frames;
    return std::nullopt;
}

std::optional<QString> CaptureWriter::write(const QByteArray &bytes)
{
    const qint64 written = m_device->write(bytes);
    if (written == bytes.size())
        return std::nullopt;
    // Taken before close(), which destroys the device that holds the text.
    QString reason = m_device->errorString();
    if (written >= 0 && reason.isEmpty())
        reason = QStringLiteral("only %1 of %2 bytes were written").arg(written).arg(bytes.size());
    close();
    return reason;
}
