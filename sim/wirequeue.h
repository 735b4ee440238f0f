#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One direction of a serial line: bytes wait in the sender's UART and cross one after the other, each
// taking the time of its start bit, data bits, parity and stop bits at the line's rate. The rate is the one
// in force when the bytes are taken, so bytes still queued when the sender's settings change cross at the
// new ones. Pure: time (in nanoseconds of any steady clock) comes in from the caller.
class WireQueue
{
public:
    // The time one character takes on a line of `baud` with `frameBits` bits a character (10 for 8N1).
    static qint64 nsPerByte(int baud, int frameBits);

    void push(QByteArrayView bytes, qint64 nowNs);
    // The bytes whose last bit has crossed by nowNs; the rest keep their place.
    QByteArray take(qint64 nowNs, qint64 nsPerByte);
    QByteArray takeAll();
    void clear() { m_bytes.clear(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    qint64 m_startNs = 0; // when the first byte queued began to cross (or the last one ended)
};
