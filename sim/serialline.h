#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The serial line between the tool and the gateway, as the wire sees it: what a receiver reads when the
// two ends do not agree on the line settings. Pure.
struct LineSettings
{
    enum class Parity { None, Even, Odd, Mark, Space };

    int baud = 115200;
    int dataBits = 8;
    Parity parity = Parity::None;
    int stopBits = 1;
    bool rtsCts = false;
    bool xonXoff = false;

    // The gateway's own line: 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control.
    static LineSettings gateway() { return {}; }

    // Start bit, data bits, parity bit if any, stop bits.
    int frameBits() const { return 1 + dataBits + (parity == Parity::None ? 0 : 1) + stopBits; }

    // "115200 8N1", "1200 7E2, RTS/CTS", "9600 8N1, XON/XOFF"
    QString text() const;
    // What differs from the gateway's line, one item each ("1200 baud", "2 stop bits", "RTS/CTS").
    QStringList breaches() const;

    friend bool operator==(const LineSettings &, const LineSettings &) = default;
};

namespace SerialLine {

// The bytes a UART set to `receiver` reads while a UART set to `sender` sends `bytes` back to back, bit by
// bit: each character is a start bit, the data bits (lowest first), a parity bit if any and the stop bits.
// The receiver waits for a falling edge, checks the start bit in its middle, samples every further bit in
// its middle at its own rate and checks one stop bit, as a 16550 does. A character whose stop bit is not
// there (a framing error) is still delivered as sampled. With the same rate, data bits and parity on both
// sides the bytes pass unchanged; the number of stop bits alone changes nothing.
QByteArray transfer(QByteArrayView bytes, const LineSettings &sender, const LineSettings &receiver);

} // namespace SerialLine
