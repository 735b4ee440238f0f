#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The value a KNX group telegram carries, and how a data point type reads it.
namespace Knx {

// A group value written or answered on the bus. Values of up to six bits travel inside the protocol byte
// (`isShort`, `data` its six low bits); longer ones follow it, `data` holding them.
struct GroupValue
{
    quint16 address = 0; // the group address, high byte first
    QByteArray data;
    bool isShort = false;

    friend bool operator==(const GroupValue &, const GroupValue &) = default;
};

// The group value of a whole frame as the gateway forwards it: a group write or response under control
// byte B4, B8 or BC to a group address, long enough for the length it announces. Nothing for any other
// frame (reads included).
std::optional<GroupValue> groupValue(QByteArrayView frame);

// The 2-byte float of the bus: sign, four bits of exponent, eleven of mantissa, value (0.01 * mantissa) *
// 2^exponent with the mantissa in two's complement. Nothing for 7FFF, which means "no valid value".
std::optional<double> float16(quint16 word);

} // namespace Knx

// A KNX data point type as project tools export it: its main number and, when given, its subtype
// ("DPST-9-1", "DPT-9", "9.001").
struct DatapointType
{
    int main = 0;
    int sub = -1; // none given

    // The texts "DPST-M-S", "DPT-M", "M.SSS" (and "M" or "M.S", each part a number), any case, blanks
    // around; nothing for another text.
    static std::optional<DatapointType> parse(QStringView text);
    // "9.001", or "9" without a subtype.
    QString text() const;

    friend bool operator==(const DatapointType &, const DatapointType &) = default;
};

// A value as its type reads it: a switch as "on" or "off" (1.x), a percentage (5.001, "45 %"), a 2-byte
// float with the unit of its subtype (9.x, "21.5 °C"); a value of any other type, or one that does not fit
// its type, as its bytes in hex ("0C 1A").
QString datapointValueText(const DatapointType &type, const Knx::GroupValue &value);
