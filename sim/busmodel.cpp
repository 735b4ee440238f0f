/*
 * Keeps a State for each device and changes it as telegrams are decoded or made up. write() checks
 * a telegram from outside, finds the device by line and address and hands the command to
 * applyKnx() or applyScs(); randomEvent() picks a device, chooses a command that suits its present
 * state and applies it through the same two methods. m_devices and m_states run in parallel, so a
 * device is passed around as its index into both.
 */
#include "busmodel.h"

#include "telegrams.h"

namespace {
// The same byte means different things by object and device kind: 0x81 is on, the start of dimming
// down or a move down. A value can only be read together with the device it reaches.
constexpr quint8 KnxOff = 0x80;
constexpr quint8 KnxOn = 0x81;
constexpr quint8 KnxDimUp = 0x89;
constexpr quint8 KnxDimUpStop = 0x88;
constexpr quint8 KnxDimDown = 0x81;
constexpr quint8 KnxDimDownStop = 0x80;
constexpr quint8 KnxMoveUp = 0x80;
constexpr quint8 KnxMoveDown = 0x81;

constexpr quint8 ScsOn = 0x00;
constexpr quint8 ScsOff = 0x01;
constexpr quint8 ScsDimUp = 0x03;
constexpr quint8 ScsDimDown = 0x04;
constexpr quint8 ScsUp = 0x08;
constexpr quint8 ScsDown = 0x09;
constexpr quint8 ScsStop = 0x0A;
constexpr quint8 ScsCommandMark = 0x00;

constexpr int DimStep = 25;
constexpr int FullLevel = 100;
constexpr quint8 KnxSourceArea = 0x11; // push buttons sit at 1.1.x
} // namespace

// The state list is sized from m_devices because the parameter has been moved from by then. This
// relies on m_devices being declared before m_states.
BusModel::BusModel(BusKind bus, QList<Device> devices)
    : m_bus(bus), m_devices(std::move(devices)), m_states(m_devices.size())
{
    for (State &s : m_states)
        s.level = FullLevel;
}

int BusModel::findDevice(quint8 line, quint8 address) const
{
    for (qsizetype i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].line == line && m_devices[i].address == address)
            return int(i);
    return -1;
}

BusModel::WriteResult BusModel::write(QByteArrayView telegram)
{
    WriteResult result;
    result.lengthDisagrees = !Telegrams::sizeAgrees(telegram, m_bus == BusKind::Knx);
    if (m_bus == BusKind::Knx) {
        if (!Telegrams::isValidKnxFrame(telegram)) {
            result.reason = QStringLiteral("not a sound KNX frame (length or check byte)");
            return result;
        }
        result.accepted = true;
        result.telegrams.append(telegram.toByteArray());
        // Byte 5 holds the group flag in its top bit and the payload length in its low four bits:
        // 0xE1 is a group telegram of length 1.
        const bool groupDestination = quint8(telegram[5]) & 0x80;
        const int payloadLength = quint8(telegram[5]) & 0x0F;
        const quint8 low = quint8(telegram[4]);
        // Such a telegram is still accepted and shown but changes no device. Low byte 0 must stop
        // here, as low - 1 would wrap to 255 in the lookup.
        if (!groupDestination || payloadLength != 1 || low == 0)
            return result;
        // A device owns an odd address and the even one after it: 0x0B is the first object of the
        // device at 0x0B, 0x0C its second. The lookup therefore always asks for an odd address.
        const bool second = low % 2 == 0;
        const int device = findDevice(quint8(telegram[3]), second ? low - 1 : low);
        if (device >= 0)
            applyKnx(device, second, quint8(telegram[7]));
        return result;
    }

    if (!Telegrams::isValidScsFrame(telegram)) {
        result.reason = QStringLiteral("not a sound SCS frame (A8 ... A3, check byte)");
        return result;
    }
    result.accepted = true;
    result.telegrams.append(telegram.toByteArray());
    if (quint8(telegram[2]) != ScsCommandMark)
        return result;
    const int device = findDevice(quint8(telegram[3]), quint8(telegram[1]));
    if (device >= 0) {
        const quint8 status = applyScs(device, quint8(telegram[4]));
        result.telegrams.append(
            Telegrams::scsStatus(m_devices[device].line, m_devices[device].address, status));
    }
    return result;
}

// Values that fit no branch leave the state alone. The dimming stops 0x88 and 0x80 are among them:
// a dimming start is already a whole step of 25, so a stop has nothing left to do.
void BusModel::applyKnx(int device, bool secondObject, quint8 value)
{
    State &s = m_states[device];
    switch (m_devices[device].kind) {
    case DeviceKind::Light:
        if (!secondObject)
            s.on = value & 1;
        break;
    case DeviceKind::Dimmer:
        if (!secondObject) {
            s.on = value & 1;
            // Dimming down to 0 switches off and leaves level 0 behind; without this the next
            // switch-on would give a dimmer that is on at 0 percent.
            if (s.on && s.level == 0)
                s.level = FullLevel;
        } else if (value == KnxDimUp) {
            s.on = true;
            s.level = std::min(FullLevel, s.level + DimStep);
        } else if (value == KnxDimDown) {
            s.level = std::max(0, s.level - DimStep);
            s.on = s.level > 0;
        }
        break;
    case DeviceKind::Shutter:
    case DeviceKind::ShutterPercent:
        if (!secondObject) {
            s.motion = 0;
        } else if (value == KnxMoveUp || value == KnxMoveDown) {
            s.motion = value == KnxMoveUp ? -1 : 1;
            // There is no travel time: the position jumps to the end of the run at once, while
            // motion stays set until a stop.
            s.position = value == KnxMoveUp ? 0 : FullLevel;
        }
        break;
    }
}

// A command that does not suit the device kind, such as a dimming step for a light, changes
// nothing, but the status byte is still returned.
quint8 BusModel::applyScs(int device, quint8 command)
{
    State &s = m_states[device];
    const DeviceKind kind = m_devices[device].kind;
    if (kind == DeviceKind::Shutter || kind == DeviceKind::ShutterPercent) {
        if (command == ScsUp || command == ScsDown) {
            s.motion = command == ScsUp ? -1 : 1;
            s.position = command == ScsUp ? 0 : FullLevel;
        } else if (command == ScsStop) {
            s.motion = 0;
        }
        return scsStatus(device);
    }
    if (command == ScsOn) {
        s.on = true;
        if (s.level == 0)
            s.level = FullLevel;
    } else if (command == ScsOff) {
        s.on = false;
    } else if (kind == DeviceKind::Dimmer && command == ScsDimUp) {
        s.on = true;
        s.level = std::min(FullLevel, s.level + DimStep);
    } else if (kind == DeviceKind::Dimmer && command == ScsDimDown) {
        s.level = std::max(0, s.level - DimStep);
        s.on = s.level > 0;
    }
    return scsStatus(device);
}

quint8 BusModel::scsStatus(int device) const
{
    const State &s = m_states[device];
    const DeviceKind kind = m_devices[device].kind;
    if (kind == DeviceKind::Shutter || kind == DeviceKind::ShutterPercent)
        return s.motion < 0 ? ScsUp : s.motion > 0 ? ScsDown : ScsStop;
    if (!s.on)
        return ScsOff;
    // The tens of the level go into the high nibble, held to one digit: level 75 gives 0x7D, and
    // level 100 is capped from 10 to 9 and gives 0x9D.
    if (kind == DeviceKind::Dimmer)
        return quint8((std::min(9, s.level / 10) << 4) | 0x0D);
    return ScsOn;
}

QByteArray BusModel::knxTelegram(int device, bool secondObject, quint8 value)
{
    const Device &d = m_devices[device];
    // The source address comes from the device's index: device 0 sends from 0x1101, device 1 from
    // 0x1102. The mask keeps the number out of the area byte.
    const quint16 source = quint16(KnxSourceArea << 8) | quint16((device + 1) & 0xFF);
    return Telegrams::knxGroupWrite(source, d.line, quint8(d.address + (secondObject ? 1 : 0)), value);
}

QList<QByteArray> BusModel::randomEvent(QRandomGenerator &random)
{
    if (m_devices.isEmpty())
        return {};
    const int device = int(random.bounded(quint32(m_devices.size())));
    return m_bus == BusKind::Knx ? knxEvent(device, random) : scsEvent(device, random);
}

QList<QByteArray> BusModel::knxEvent(int device, QRandomGenerator &random)
{
    const State &s = m_states[device];
    QList<QByteArray> telegrams;
    // Building and applying go together here, so the state cannot drift from the telegrams handed
    // out.
    const auto send = [&](bool second, quint8 value) {
        telegrams.append(knxTelegram(device, second, value));
        applyKnx(device, second, value);
    };
    switch (m_devices[device].kind) {
    case DeviceKind::Light:
        send(false, s.on ? KnxOff : KnxOn);
        break;
    case DeviceKind::Dimmer: {
        // Drawn before s.on is looked at, so a dimmer makes the same draw whether it is on or off.
        const quint32 action = random.bounded(3u);
        if (action == 0 || !s.on) {
            send(false, s.on ? KnxOff : KnxOn);
        } else if (action == 1) {
            send(true, KnxDimUp);
            send(true, KnxDimUpStop);
        } else {
            send(true, KnxDimDown);
            send(true, KnxDimDownStop);
        }
        break;
    }
    case DeviceKind::Shutter:
    case DeviceKind::ShutterPercent:
        // A moving shutter is stopped, and applyKnx() ignores the value for that. A standing one
        // runs to the far end: up from 100, down from 0.
        if (s.motion != 0)
            send(false, KnxOn);
        else
            send(true, s.position > FullLevel / 2 ? KnxMoveUp : KnxMoveDown);
        break;
    }
    return telegrams;
}

QList<QByteArray> BusModel::scsEvent(int device, QRandomGenerator &random)
{
    const Device &d = m_devices[device];
    const State &s = m_states[device];
    quint8 command = ScsOn;
    switch (d.kind) {
    case DeviceKind::Light:
        command = s.on ? ScsOff : ScsOn;
        break;
    case DeviceKind::Dimmer: {
        const quint32 action = random.bounded(3u);
        if (action == 0 || !s.on)
            command = s.on ? ScsOff : ScsOn;
        else
            command = action == 1 ? ScsDimUp : ScsDimDown;
        break;
    }
    case DeviceKind::Shutter:
    case DeviceKind::ShutterPercent:
        command = s.motion != 0 ? ScsStop : s.position > FullLevel / 2 ? ScsUp : ScsDown;
        break;
    }
    // Applied before the frames are built, because the status frame reports the state after the
    // command.
    const quint8 status = applyScs(device, command);
    return {Telegrams::scsCommand(d.line, d.address, command),
            Telegrams::scsStatus(d.line, d.address, status)};
}

QStringList BusModel::describe() const
{
    QStringList lines;
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        const Device &d = m_devices[i];
        const State &s = m_states[i];
        QString state;
        switch (d.kind) {
        case DeviceKind::Light:
            state = s.on ? QStringLiteral("on") : QStringLiteral("off");
            break;
        case DeviceKind::Dimmer:
            state = s.on ? QStringLiteral("on %1%").arg(s.level) : QStringLiteral("off");
            break;
        case DeviceKind::Shutter:
        case DeviceKind::ShutterPercent:
            state = s.motion < 0   ? QStringLiteral("moving up")
                    : s.motion > 0 ? QStringLiteral("moving down")
                                   : QStringLiteral("stopped at %1% closed").arg(s.position);
            break;
        }
        // toUpper() runs when only the two hex fields are filled in, so the address reads 01/0B
        // while kind and device names keep their case. Negative widths pad on the right to line up
        // the columns.
        lines.append(QStringLiteral("%1/%2 %3 %4 %5")
                         .arg(d.line, 2, 16, QLatin1Char('0'))
                         .arg(d.address, 2, 16, QLatin1Char('0'))
                         .toUpper()
                         .arg(QString::fromLatin1(Installation::kindName(d.kind)), -9)
                         .arg(QString::fromLatin1(d.name), -16)
                         .arg(state));
    }
    return lines;
}
