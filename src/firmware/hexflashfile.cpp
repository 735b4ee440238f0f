/*
 * Converts the operator's file and stores the result for the transfer. Control runs straight
 * through: open, convert, write, count the blocks to send. A failure to open, read or write leaves
 * through failed(), which logs the error and returns it with an empty check and no blocks.
 */
#include "hexflashfile.h"

#include "eventlog.h"
#include "flashimage.h"
#include "intelhex.h"

#include <QFile>
#include <QSaveFile>

HexFlashFile::HexFlashFile(EventLog &log, QString imageFile) : m_log(log), m_imageFile(std::move(imageFile))
{}

HexFlashFile::Result HexFlashFile::HexFlashFileRead(const QString &sFileName)
{
    QFile in(sFileName);
    if (!in.open(QIODevice::ReadOnly))
        return failed(
            QStringLiteral("Cannot open the firmware file %1: %2").arg(sFileName, in.errorString()));
    m_log.LogPrint(QStringLiteral("read & convert file...") + sFileName);

    const IntelHex::Conversion conversion = IntelHex::convert(in);
    // Tested before the write, so an image cut off by a read error does not replace the one on
    // disk.
    if (conversion.readError)
        return failed(
            QStringLiteral("Cannot read the firmware file %1: %2").arg(sFileName, in.errorString()));
    in.close();

    // Written whole or not at all: a failed write leaves no half image behind to be sent.
    QSaveFile out(m_imageFile);
    // A short write stops before commit(), and the older image file stays.
    if (!out.open(QIODevice::WriteOnly) || out.write(conversion.image) != conversion.image.size() ||
        !out.commit()) {
        return failed(
            QStringLiteral("Cannot write the firmware image %1: %2").arg(m_imageFile, out.errorString()));
    }
    return {QString(), conversion.check, FlashImage::blocksToSend(conversion.image)};
}

HexFlashFile::Result HexFlashFile::failed(const QString &error)
{
    m_log.LogPrint(error);
    return {error, {}, 0};
}
