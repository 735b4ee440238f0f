/*
 * Builds one bus event per call, as the list of telegrams and acknowledgement bytes in the order
 * the bus shows them. TrafficMix::next() picks a generator by traffic kind and bus; that generator
 * draws a number, and fixed thresholds on it decide which frames come out, mostly built by the
 * small helpers through Telegrams. Push-button events come from the model's randomEvent(), while
 * the other frames read the model at most. All draws come from the one generator passed in, so
 * adding, removing or reordering a draw changes the traffic that follows for a given seed.
 */
#include "trafficmix.h"

#include "telegrams.h"

#include <QtEndian>
#include <cmath>

namespace {

// KNX control bytes: a first sending under low, normal-or-urgent and system priority; 0x20 cleared marks a
// repetition.
constexpr quint8 KnxLow = 0xBC;
constexpr quint8 KnxMiddle = 0xB4;
constexpr quint8 KnxHigh = 0xB8;
constexpr quint8 KnxSystem = 0xB0;
constexpr quint8 KnxRepeatBit = 0x20;
// The top bit cleared marks an extended frame; the remaining bits are those of 0xBC and 0xB4.
constexpr quint8 KnxExtended = 0x3C;
constexpr quint8 KnxExtendedHigh = 0x34;
// Acknowledgement frames of the KNX bus, one byte each.
constexpr char KnxAck = char(0xCC);
constexpr char KnxNak = char(0x0C);
constexpr char KnxBusy = char(0xC0);
// The SCS bus's acknowledgement.
constexpr char ScsAck = char(0xA5);

// Who else sends on the KNX bus: a visualisation at 1.1.250, sensors at 1.2.x, actuators at 1.1.x.
constexpr quint16 Visualisation = 0x11FA;
constexpr quint16 WeatherStation = 0x1201;
constexpr quint16 Meter = 0x1204;
constexpr quint16 ActuatorArea = 0x1100;
// Sensor values go to group addresses on line 0D.
constexpr quint16 TemperatureGroup = 0x0D01;
constexpr quint16 BrightnessGroup = 0x0D02;
constexpr quint16 WindGroup = 0x0D03;
constexpr quint16 TimeGroup = 0x0D05;
constexpr quint16 EnergyGroup = 0x0D07;
constexpr quint16 TextGroup = 0x0D09;

// First protocol byte and APCI of the group services; the data of a short value sits in the APCI byte.
constexpr quint8 GroupRead = 0x00;
constexpr quint8 GroupResponse = 0x40;
constexpr quint8 GroupWrite = 0x80;
// Transport services of a management connection.
constexpr quint8 TConnect = 0x80;
constexpr quint8 TDisconnect = 0x81;

// Takes ints so that constants, casts and expressions such as GroupResponse | value can stand in
// one list without narrowing errors; only the low eight bits of each are kept.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

bool chance(QRandomGenerator &random, quint32 percent)
{
    // The draw is 0 to 99, so 0 percent never hits and 100 percent always does.
    return random.bounded(100u) < percent;
}

quint16 deviceGroup(const Device &d)
{
    return quint16(d.line << 8 | d.address);
}

quint16 actuatorOf(int device)
{
    // Device index 0 becomes 0x1101 and index 9 becomes 0x110A. The mask keeps a large index from
    // spilling into the area and line byte; index 255 wraps to 0x1100.
    return quint16(ActuatorArea | ((device + 1) & 0xFF));
}

QByteArray groupValue(quint8 control, quint16 source, quint16 group, const QByteArray &data)
{
    // The data follows the APCI byte instead of sharing it, as a value of a full byte or more
    // requires. One-bit values are merged into the APCI byte by their callers.
    return Telegrams::knxFrame(control, source, group, true, bytes({0x00, GroupWrite}) + data);
}

// A sensor's value with a payload longer than one byte.
QList<QByteArray> sensorValue(QRandomGenerator &random)
{
    switch (random.bounded(5u)) {
    case 0:
        // Draws 15.0 to 29.9 degrees in steps of 0.1.
        return {groupValue(KnxLow, WeatherStation, TemperatureGroup,
                           KnxValues::float16(15.0 + random.bounded(150u) / 10.0))};
    case 1:
        return {groupValue(KnxLow, WeatherStation, BrightnessGroup, bytes({int(random.bounded(256u))}))};
    case 2:
        return {
            groupValue(KnxLow, WeatherStation, WindGroup, KnxValues::float16(random.bounded(200u) / 10.0))};
    case 3: {
        const int day = 1 + int(random.bounded(7u)), hour = int(random.bounded(24u));
        // The weekday, 1 to 7, fills the top three bits and the hour the lower five: day 3 at 14
        // hours is 0x6E. Elements of a braced list are evaluated left to right, so the minute is
        // drawn before the second on every compiler.
        return {groupValue(KnxLow, Visualisation, TimeGroup,
                           bytes({day << 5 | hour, int(random.bounded(60u)), int(random.bounded(60u))}))};
    }
    default: {
        QByteArray energy(4, '\0');
        // Writes four bytes straight into the array, which must therefore already have that size.
        // The value lies between 1000.0 and 9999.9.
        qToBigEndian(float(1000.0 + random.bounded(90000u) / 10.0), energy.data());
        return {groupValue(KnxLow, Meter, EnergyGroup, energy)};
    }
    }
}

QList<QByteArray> systemBroadcast()
{
    // Individual address read, to everybody.
    return {Telegrams::knxFrame(KnxSystem, Visualisation, 0x0000, true, bytes({0x01, 0x00})),
            QByteArray(1, KnxAck)};
}

QList<QByteArray> management(int device)
{
    // A connection to one actuator: connect, device descriptor read, disconnect, each acknowledged.
    const quint16 to = actuatorOf(device);
    const QByteArray ack(1, KnxAck);
    // 0x43 joins a numbered data packet with sequence number 0, the first of this connection, to
    // the upper bits of the service code. The device index serves just to form the address, so
    // this works for index 0 even when the model has no devices.
    return {Telegrams::knxFrame(KnxSystem, Visualisation, to, false, bytes({TConnect})),    ack,
            Telegrams::knxFrame(KnxSystem, Visualisation, to, false, bytes({0x43, 0x00})),  ack,
            Telegrams::knxFrame(KnxSystem, Visualisation, to, false, bytes({TDisconnect})), ack};
}

QList<QByteArray> extendedFrame(QRandomGenerator &random)
{
    const quint8 control = chance(random, 50) ? KnxExtended : KnxExtendedHigh;
    // Two protocol bytes and 20 characters make 22 bytes, more than the 16 a standard frame can
    // hold, so the text needs the extended format.
    return {Telegrams::knxExtendedFrame(control, WeatherStation, TextGroup, true,
                                        bytes({0x00, GroupWrite}) + QByteArray("wind from north-west")),
            QByteArray(1, KnxAck)};
}

// A group write as a sender repeats it when no acknowledgement came, without touching the devices.
QList<QByteArray> repetition(const BusModel &model, QRandomGenerator &random)
{
    const QList<Device> &devices = model.devices();
    // bounded() needs a range above zero to pick a device, so an empty model yields a lone NAK
    // instead.
    if (devices.isEmpty())
        return {QByteArray(1, KnxNak)};
    const int d = int(random.bounded(quint32(devices.size())));
    const quint8 controls[] = {KnxLow, KnxMiddle, KnxHigh, KnxSystem};
    // Clearing 0x20 turns 0xBC into 0x9C and 0xB0 into 0x90; the priority bits stay as drawn.
    const quint8 control = controls[random.bounded(4u)] & quint8(~KnxRepeatBit);
    const bool second = chance(random, 50);
    // The write goes to the device's own address or the one above it, with a value of 0 or 1. It
    // is built directly rather than through randomEvent(), so the model keeps its state.
    const QByteArray write = Telegrams::knxGroupWrite(actuatorOf(d), devices[d].line,
                                                      quint8(devices[d].address + (second ? 1 : 0)),
                                                      quint8(GroupWrite | random.bounded(2u)));
    return {Telegrams::withKnxControl(write, control)};
}

} // namespace

namespace KnxValues {

QByteArray float16(double value)
{
    long mantissa = std::lround(value * 100);
    int exponent = 0;
    // Halves the mantissa until it fits, dropping the remainder towards zero. 21.5 starts as 2150,
    // becomes 1075 with exponent 1 and is sent as 0C 33. The exponent has four bits, so values
    // must stay within about -671088 to 670760.
    while ((mantissa < -2048 || mantissa > 2047) && exponent < 15) {
        mantissa /= 2;
        ++exponent;
    }
    // Keeps the low 11 bits of the two's complement mantissa; its sign goes separately into the
    // top bit. -5.0 has mantissa -500, which leaves 0x60C here and gives 86 0C in all.
    const quint16 m = quint16(mantissa) & 0x7FF;
    const quint16 sign = mantissa < 0 ? 0x8000 : 0;
    const quint16 word = quint16(sign | quint16(exponent) << 11 | m);
    return bytes({word >> 8, word & 0xFF});
}

} // namespace KnxValues

std::optional<TrafficKind> trafficKind(const QString &name)
{
    // Looks the name up through trafficName(), so the spellings exist in one place and parsing
    // cannot drift from printing. A new kind must also join this list to be found. The match is
    // exact, including case.
    for (TrafficKind k : {TrafficKind::Switching, TrafficKind::Field, TrafficKind::Undecodable})
        if (trafficName(k) == name)
            return k;
    return std::nullopt;
}

QString trafficName(TrafficKind kind)
{
    // Without a default label a compiler can warn when a new kind has no name here.
    switch (kind) {
    case TrafficKind::Switching:
        return QStringLiteral("switching");
    case TrafficKind::Field:
        return QStringLiteral("field");
    case TrafficKind::Undecodable:
        return QStringLiteral("undecodable");
    }
    return {};
}

QList<QByteArray> TrafficMix::next(BusModel &model, QRandomGenerator &random) const
{
    const bool knx = model.bus() == BusKind::Knx;
    switch (m_kind) {
    case TrafficKind::Switching:
        // The switching mix needs no bus distinction here, since the model knows its own bus.
        return model.randomEvent(random);
    case TrafficKind::Field:
        return knx ? knxField(model, random) : scsField(model, random);
    case TrafficKind::Undecodable:
        return knx ? knxUndecodable(model, random) : scsUndecodable(model, random);
    }
    return {};
}

QList<QByteArray> TrafficMix::knxField(BusModel &model, QRandomGenerator &random) const
{
    // One roll decides the event: 50 percent push buttons, 12 a read with its answer, 20 sensor
    // values, 6 each for broadcast, management and extended frame. Without devices the branches
    // that need one are passed over: rolls below 82 then all give a sensor value and rolls from 88
    // an extended frame.
    const quint32 roll = random.bounded(100u);
    const QList<Device> &devices = model.devices();
    if (roll < 50 && !devices.isEmpty()) {
        // Push buttons under the control bytes real senders use, sometimes repeated, mostly acknowledged.
        QList<QByteArray> out;
        for (const QByteArray &telegram : model.randomEvent(random)) {
            const quint32 pick = random.bounded(100u);
            // 70 percent go out as 0xBC and 15 percent each as 0xB4 and 0xB8.
            const quint8 control = pick < 70 ? KnxLow : pick < 85 ? KnxMiddle : KnxHigh;
            const QByteArray sent = Telegrams::withKnxControl(telegram, control);
            // Made from the frame just sent, so the repetition carries the same priority and data
            // and differs by its repeat bit: 0xBC becomes 0x9C.
            const QByteArray repeated = Telegrams::withKnxControl(sent, control & quint8(~KnxRepeatBit));
            out << sent;
            // 8 percent are refused with BUSY or NAK, repeated and then acknowledged; 10 percent
            // are repeated after silence; 42 percent are acknowledged at once. The remaining 40
            // percent show no acknowledgement.
            const quint32 fate = random.bounded(100u);
            if (fate < 8)
                out << QByteArray(1, chance(random, 50) ? KnxBusy : KnxNak) << repeated
                    << QByteArray(1, KnxAck);
            else if (fate < 18)
                out << repeated << QByteArray(1, KnxAck);
            else if (fate < 60)
                out << QByteArray(1, KnxAck);
        }
        return out;
    }
    if (roll < 62 && !devices.isEmpty()) {
        // A visualisation reads a device's switch object; the actuator answers.
        const int d = int(random.bounded(quint32(devices.size())));
        const BusModel::State &s = model.state(d);
        // The answer reflects the model's present state, so it agrees with earlier push-button
        // events. Lights and dimmers report on or off; the other kinds report whether they are
        // moving.
        const bool value = devices[d].kind == DeviceKind::Light || devices[d].kind == DeviceKind::Dimmer
                               ? s.on
                               : s.motion != 0;
        const quint16 group = deviceGroup(devices[d]);
        // Question and answer use the same group address and differ in source and service. The
        // value sits in the lowest bit of the APCI byte, giving 0x40 or 0x41.
        return {Telegrams::knxFrame(KnxLow, Visualisation, group, true, bytes({0x00, GroupRead})),
                QByteArray(1, KnxAck),
                Telegrams::knxFrame(KnxLow, actuatorOf(d), group, true, bytes({0x00, GroupResponse | value})),
                QByteArray(1, KnxAck)};
    }
    if (roll < 82)
        return sensorValue(random);
    if (roll < 88)
        return systemBroadcast();
    if (roll < 94 && !devices.isEmpty())
        return management(int(random.bounded(quint32(devices.size()))));
    return extendedFrame(random);
}

QList<QByteArray> TrafficMix::knxUndecodable(const BusModel &model, QRandomGenerator &random) const
{
    // Six equally likely cases, none of which changes the model. An event may hold several
    // telegrams: broadcast and extended frame bring their acknowledgement along, and management
    // yields six entries.
    switch (random.bounded(6u)) {
    case 0:
        return {QByteArray(1, KnxAck)};
    case 1:
        return {QByteArray(1, chance(random, 50) ? KnxBusy : KnxNak)};
    case 2:
        return repetition(model, random);
    case 3:
        return systemBroadcast();
    case 4:
        // Index 0 stands in when there are no devices, because bounded() needs a range above zero.
        return management(model.devices().isEmpty() ? 0
                                                    : int(random.bounded(quint32(model.devices().size()))));
    default:
        return extendedFrame(random);
    }
}

namespace {

// SCS frames that are neither the command nor the status frames the tool decodes.
QByteArray scsExtended(const Device &d, quint8 level)
{
    // Six bytes of content make a frame of nine on the bus, a length that is neither a command nor
    // a status.
    return Telegrams::scsFrame(bytes({0xEC, d.address, d.line, 0x03, level, 0x00}));
}

QByteArray scsShort(const Device &d)
{
    return Telegrams::scsFrame(bytes({0xB0, d.line, 0x12}));
}

QByteArray scsOtherKind(const Device &d)
{
    // Four bytes of content make seven on the bus, the same length as commands and statuses, so a
    // decoder has to look at the content to drop it.
    return Telegrams::scsFrame(bytes({0xB1, 0x01, d.line, 0x01}));
}

} // namespace

QList<QByteArray> TrafficMix::scsField(BusModel &model, QRandomGenerator &random) const
{
    const QList<Device> &devices = model.devices();
    // Returns before the roll, so an empty model uses no draw here.
    if (devices.isEmpty())
        return {QByteArray(1, ScsAck)};
    const quint32 roll = random.bounded(100u);
    if (roll < 55) {
        // A command, often acknowledged, then the actuator's status.
        QList<QByteArray> out = model.randomEvent(random);
        // Two telegrams are a command and its status, and the acknowledgement belongs between
        // them. For another count no chance is drawn and the list stays as it is.
        if (out.size() == 2 && chance(random, 60))
            out.insert(1, QByteArray(1, ScsAck));
        return out;
    }
    const int d = int(random.bounded(quint32(devices.size())));
    // A status nobody asked for: it repeats the device's present state and changes nothing.
    if (roll < 65)
        return {Telegrams::scsStatus(devices[d].line, devices[d].address, model.scsStatus(d))};
    if (roll < 75)
        return {scsExtended(devices[d], quint8(random.bounded(10u)))};
    if (roll < 85)
        return {scsShort(devices[d])};
    if (roll < 93)
        return {QByteArray(1, ScsAck)};
    return {scsOtherKind(devices[d])};
}

QList<QByteArray> TrafficMix::scsUndecodable(const BusModel &model, QRandomGenerator &random) const
{
    const QList<Device> &devices = model.devices();
    // Drawn before the check for devices, so an empty model still uses one draw per event.
    const quint32 kind = random.bounded(4u);
    if (devices.isEmpty() || kind == 0)
        return {QByteArray(1, ScsAck)};
    const Device &d = devices[int(random.bounded(quint32(devices.size())))];
    if (kind == 1)
        return {scsExtended(d, quint8(random.bounded(10u)))};
    if (kind == 2)
        return {scsShort(d)};
    return {scsOtherKind(d)};
}
