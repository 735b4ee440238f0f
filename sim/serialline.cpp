/*
 * Computes what a UART reads when the other end sends with different line settings, and words such
 * settings for messages. Waveform turns the sent bytes into a line level per bit slot; transfer
 * samples that level at the receiver's own rate, as a UART does after a falling edge.
 * LineSettings::breaches lists what departs from the gateway's settings, and is empty when nothing
 * does.
 */
#include "serialline.h"

namespace {

struct ParityName
{
    LineSettings::Parity parity;
    char letter;
    const char *name;
};
constexpr ParityName Parities[] = {
    {LineSettings::Parity::None, 'N', "no parity"},     {LineSettings::Parity::Even, 'E', "even parity"},
    {LineSettings::Parity::Odd, 'O', "odd parity"},     {LineSettings::Parity::Mark, 'M', "mark parity"},
    {LineSettings::Parity::Space, 'S', "space parity"},
};

const ParityName &parityName(LineSettings::Parity parity)
{
    for (const ParityName &p : Parities)
        if (p.parity == parity)
            return p;
    // A value outside the table reads as no parity.
    return Parities[0];
}

// Only the data bits count. For 0x07, with three ones, even parity gives 1, making four; odd
// parity gives 0.
bool parityBit(quint8 value, int dataBits, LineSettings::Parity parity)
{
    const bool odd = qPopulationCount(quint32(value) & ((1u << dataBits) - 1)) % 2 != 0;
    switch (parity) {
    case LineSettings::Parity::Even:
        return odd;
    case LineSettings::Parity::Odd:
        return !odd;
    case LineSettings::Parity::Mark:
        return true;
    case LineSettings::Parity::None:
    case LineSettings::Parity::Space:
        return false;
    }
    return false;
}

// The sender's line level, bit slot by bit slot: idle (1) before the first and after the last character.
class Waveform
{
public:
    Waveform(QByteArrayView bytes, const LineSettings &s)
        : m_bytes(bytes), m_s(s),
          m_frameBits(1 + s.dataBits + (s.parity == LineSettings::Parity::None ? 0 : 1) + s.stopBits)
    {}

    qint64 bitCount() const { return qint64(m_bytes.size()) * m_frameBits; }

    bool level(qint64 slot) const
    {
        // Slot -1 counts as idle, which lets transfer see the first start bit as a falling edge.
        if (slot < 0 || slot >= bitCount())
            return true;
        const quint8 value = quint8(m_bytes[slot / m_frameBits]);
        // Slot 0 is the start bit, then the data bits, lowest first. In 8N1, slot 13 is byte 1, k
        // = 3, so bit 2 of the value.
        const int k = int(slot % m_frameBits);
        if (k == 0)
            return false;
        if (k <= m_s.dataBits)
            return (value >> (k - 1)) & 1;
        if (k == m_s.dataBits + 1 && m_s.parity != LineSettings::Parity::None)
            return parityBit(value, m_s.dataBits, m_s.parity);
        return true;
    }

private:
    QByteArrayView m_bytes;
    LineSettings m_s;
    int m_frameBits;
};

} // namespace

QString LineSettings::text() const
{
    QString t = QStringLiteral("%1 %2%3%4")
                    .arg(baud)
                    .arg(dataBits)
                    .arg(QLatin1Char(parityName(parity).letter))
                    .arg(stopBits);
    if (rtsCts)
        t += QStringLiteral(", RTS/CTS");
    if (xonXoff)
        t += QStringLiteral(", XON/XOFF");
    return t;
}

QStringList LineSettings::breaches() const
{
    const LineSettings g = gateway();
    QStringList out;
    if (baud != g.baud)
        out << QStringLiteral("%1 baud").arg(baud);
    if (dataBits != g.dataBits)
        out << QStringLiteral("%1 data bits").arg(dataBits);
    if (parity != g.parity)
        out << QLatin1String(parityName(parity).name);
    if (stopBits != g.stopBits)
        out << QStringLiteral("%1 stop bits").arg(stopBits);
    if (rtsCts)
        out << QStringLiteral("RTS/CTS flow control");
    if (xonXoff)
        out << QStringLiteral("XON/XOFF flow control");
    return out;
}

namespace SerialLine {

QByteArray transfer(QByteArrayView bytes, const LineSettings &sender, const LineSettings &receiver)
{
    // Stop bits are not compared: extra ones only lengthen the idle level between characters.
    if (sender.baud == receiver.baud && sender.dataBits == receiver.dataBits &&
        sender.parity == receiver.parity)
        return bytes.toByteArray();
    // A receiver rate of 0 would make senderBit 0, a divisor below; a sender rate of 0 would keep
    // t from advancing.
    if (sender.baud <= 0 || receiver.baud <= 0)
        return {};

    // Time in ticks of 1 / (2 * senderBaud * receiverBaud) s: a sender bit lasts 2 * receiverBaud ticks,
    // half a receiver bit senderBaud ticks, so every sampling instant is a whole number of ticks.
    const Waveform wave(bytes, sender);
    // From 9600 to 115200 baud a sender bit is 230400 ticks and half a receiver bit 9600. The
    // eight samples, at 28800 to 163200 ticks, all fall within the low start bit and read 0x00.
    // Sent as 8N1, 0x55 has five falling edges and so arrives as five 0x00 bytes.
    const qint64 senderBit = 2 * qint64(receiver.baud);
    const qint64 halfReceiverBit = qint64(sender.baud);
    const auto levelAt = [&](qint64 t) { return wave.level(t / senderBit); };
    const int slotsAfterStart =
        receiver.dataBits + (receiver.parity == LineSettings::Parity::None ? 0 : 1) + 1; // + one stop bit

    QByteArray out;
    qint64 t = 0;
    qint64 slot = 0;
    while (true) {
        // The next falling edge at or after t; edges lie on the sender's bit boundaries.
        slot = std::max(slot, (t + senderBit - 1) / senderBit);
        while (slot < wave.bitCount() && !(wave.level(slot - 1) && !wave.level(slot)))
            ++slot;
        if (slot >= wave.bitCount())
            break;
        const qint64 edge = slot * senderBit;
        // Half a receiver bit after the edge the line must still be low. A slow receiver thus
        // skips pulses shorter than that.
        if (levelAt(edge + halfReceiverBit)) {
            // A glitch, not a start bit: hunt on from there.
            t = edge + halfReceiverBit;
            ++slot;
            continue;
        }
        quint8 value = 0;
        // Bit i is sampled in its middle, 1.5 + i receiver bits after the edge, which is 3 + 2i
        // halves.
        for (int i = 0; i < receiver.dataBits; ++i)
            if (levelAt(edge + halfReceiverBit * (3 + 2 * i)))
                value |= quint8(1u << i);
        // Parity and stop level are not checked, so a misread character is still delivered.
        out.append(char(value));
        // Hunting resumes from the middle of the stop bit.
        t = edge + halfReceiverBit * (1 + 2 * slotsAfterStart);
    }
    return out;
}

} // namespace SerialLine
