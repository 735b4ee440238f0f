/*
 * Estimates how long a transfer takes and words it for the log. The time grows in step with the
 * blocks: one tick each, plus the wire time on a serial line, with no allowance for blocks sent
 * again. A baud rate of zero or less falls back to LineBaud in both functions.
 */
#include "transferestimate.h"

#include "firmwareframes.h"

#include <cmath>

namespace TransferEstimate {

namespace {
constexpr qint32 LineBaud = 115200;
constexpr int BitsPerByte = 10; // start, 8 data bits, stop
} // namespace

std::chrono::milliseconds expected(int blocks, bool udp, qint32 baud)
{
    double perBlockMs = double(Tick.count());
    if (!udp) {
        const qint32 rate = baud > 0 ? baud : LineBaud;
        // At 115200 baud, 101 bytes are 1010 bits or about 8.77 ms; with the 2 ms tick, 100 blocks
        // come to 1077 ms.
        perBlockMs += 1000.0 * FirmwareFrames::BlockBytes * BitsPerByte / rate;
    }
    return std::chrono::milliseconds(qint64(std::ceil(blocks * perBlockMs)));
}

QString summary(int blocks, bool udp, qint32 baud)
{
    const qint64 ms = expected(blocks, udp, baud).count();
    QString time;
    if (ms < 1000)
        time = QStringLiteral("under 1 s");
    else if (ms < 120 * 1000)
        time = QStringLiteral("about %1 s").arg(qRound(ms / 1000.0));
    else
        time = QStringLiteral("about %1 min").arg(qRound(ms / 60000.0));
    const QString link =
        udp ? QStringLiteral("over UDP")
            : QStringLiteral("over the serial port at %1 baud").arg(baud > 0 ? baud : LineBaud);
    return QStringLiteral("firmware image: %1 %2 to send, expected time %3 %4")
        .arg(blocks)
        .arg(blocks == 1 ? QStringLiteral("block") : QStringLiteral("blocks"), time, link);
}

} // namespace TransferEstimate
