#pragma once

#include "installation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>

// A device record of the configuration link, as served by a download and stored by an upload:
//   #putdevice {"device":"0B13","type":"1","maxp":"100","descr":"kitchen"}
struct DeviceRecord
{
    QByteArray device;
    QByteArray type;
    QByteArray maxp;
    QByteArray descr;
    friend bool operator==(const DeviceRecord &, const DeviceRecord &) = default;
};

namespace ConfigRecords {

QByteArray format(const DeviceRecord &record);

// The value of "key" in a message: the first occurrence of the quoted key, then a colon, then the next
// double-quoted text. Empty when any of them is missing.
QByteArray keyValue(QByteArrayView message, QByteArrayView key);

// A record needs a non-empty "device" value; the other keys may be missing (empty).
std::optional<DeviceRecord> parse(QByteArrayView message);

QList<DeviceRecord> fromDevices(const QList<Device> &devices);

// What one TCP segment from the tool is, held to the messages of the protocol byte for byte:
//   #getdevices {}
//   #putdevice {}                                 upload header (shutters in percent)
//   #putdevice {"coverpct":"false"}               upload header
//   #putdevice {"device":"D","type":"T","maxp":"M","descr":"N"}   a row: these keys in this order, values
//                                                 without a double quote
//   #setup {"frequency":"80"}, #setup {"frequency":"160"}
// Anything else is a breach: a message with a terminator, two messages in one segment, a piece of one.
struct SegmentVerdict
{
    enum class Kind { Download, Header, Row, Setup, Invalid };
    Kind kind = Kind::Invalid;
    DeviceRecord record; // a row's values
    QString problem;     // why a segment is invalid
};
SegmentVerdict readSegment(QByteArrayView segment);

// Splits what a connection received into messages. The link has no terminator: a message is "#word"
// followed by anything up to a closing brace that ends the received data or is followed by the next "#".
// Bytes before a "#" come out at once as a piece of their own (no message). Returns the complete pieces
// and leaves the rest in `buffer`.
QList<QByteArray> takeMessages(QByteArray &buffer);

} // namespace ConfigRecords
