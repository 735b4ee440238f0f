#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The texts of the gateway's configuration link (TCP port 5045). Each message is sent as one write of its
// Latin-1 bytes, with no terminator. Device records look like
//   #putdevice {"device":"0B12","type":"1","maxp":"100","descr":"kitchen"}
// and are read by key, in any order.
namespace ConfigMessages {

constexpr quint16 gatewayPort = 5045;

inline const QByteArray getDevices = QByteArrayLiteral("#getdevices {}");
inline const QByteArray setup80 = QByteArrayLiteral(R"(#setup {"frequency":"80"})");
inline const QByteArray setup160 = QByteArrayLiteral(R"(#setup {"frequency":"160"})");
// Replies are recognised by their start.
inline const QByteArray endOfDevices = QByteArrayLiteral("#eof");
inline const QByteArray acknowledged = QByteArrayLiteral("#ok");

// Keys of a device record, each with its quotes.
inline const QByteArray deviceKey = QByteArrayLiteral(R"("device")");
inline const QByteArray typeKey = QByteArrayLiteral(R"("type")");
inline const QByteArray maxpKey = QByteArrayLiteral(R"("maxp")");
inline const QByteArray descrKey = QByteArrayLiteral(R"("descr")");

// The first message of an upload: it tells the gateway whether shutters are positioned in percent.
QByteArray uploadHeader(bool shuttersInPercent);

// One row of an upload. The values go in as given: see recordValue.
QByteArray rowRecord(QByteArrayView device, QByteArrayView type, QByteArrayView maxp, QByteArrayView descr);

// A cell's text as a record value: Latin-1, with each double quote sent as an apostrophe, since a quote
// would end the value early and leave the record unreadable.
QByteArray recordValue(const QString &cell);

// The value of a key (given with its quotes) in a received text: the first occurrence of the key, the
// first colon after it, then the text between the next two double quotes. Empty when any is missing; a
// value without quotes is not read as such (the next quoted text is taken instead).
QByteArray getKeyValue(QByteArrayView text, QByteArrayView key);

// The type code sent for the label of the "Tipo " column; any other label is sent as it is.
QString typeCode(const QString &label, bool shuttersInPercent);
// The label written for a received type code; empty for a code that leaves the cell as it is.
QString typeLabel(QByteArrayView code);
// Whether a received type code means shutters positioned in percent.
bool isPercentShutter(QByteArrayView code);

// A received device identifier as the device's Line and Adrs: four characters or more split after the
// second; a shorter one is the address on line 0B.
struct DeviceKey
{
    QString line;
    QString adrs;
};
DeviceKey splitDevice(const QString &device);

} // namespace ConfigMessages
