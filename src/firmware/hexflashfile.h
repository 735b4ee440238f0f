#pragma once

#include "hexcheck.h"

#include <QString>

class EventLog;

// Turns the operator's Intel HEX file into the image file that the transfer sends ("temp.bin" in the
// working folder unless told otherwise), and logs that it does.
class HexFlashFile
{
public:
    static constexpr QLatin1String DefaultImageFile{"temp.bin"};

    struct Result
    {
        // Empty when the image file was written; otherwise what went wrong, for the operator. Nothing may
        // be sent then: the image file holds an older image, or none.
        QString error;
        HexCheck check;
        int blocksToSend = 0;

        bool ok() const { return error.isEmpty(); }
    };

    explicit HexFlashFile(EventLog &log, QString imageFile = DefaultImageFile);

    Result HexFlashFileRead(const QString &sFileName);

    const QString &imageFile() const { return m_imageFile; }

private:
    Result failed(const QString &error);

    EventLog &m_log;
    QString m_imageFile;
};
