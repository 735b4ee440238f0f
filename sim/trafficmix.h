#pragma once

#include "busmodel.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <optional>

// Which telegrams the installation's traffic is made of. Every event is drawn from the bus's seeded
// generator, so a seed gives the same traffic every time.
//   switching    push buttons only: KNX one-byte group writes under control byte 0xBC, SCS command frames
//                each followed by the actuator's status frame.
//   field        what a real installation shows: the push buttons under control bytes 0xBC, 0xB4 and
//                0xB8, repetitions (the 0x20 bit of the control byte cleared), the bus acknowledgements
//                (KNX CC, NAK 0C, BUSY C0; SCS A5), group reads and responses, sensor values with payloads
//                of 2 to 5 bytes, system-priority broadcasts (0xB0), individually addressed management
//                frames, extended frames; on SCS also frames of 6 and 9 bytes and seven-byte frames that
//                are neither command nor status.
//   undecodable  only what the tool's decoder must drop: the acknowledgements, repetitions,
//                system-priority and extended frames (KNX); the acknowledgements, frames of other lengths
//                and seven-byte frames of other kinds (SCS).
// All frames carry correct check bytes.
enum class TrafficKind { Switching, Field, Undecodable };

std::optional<TrafficKind> trafficKind(const QString &name);
QString trafficName(TrafficKind kind);

class TrafficMix
{
public:
    explicit TrafficMix(TrafficKind kind) : m_kind(kind) {}

    // One event: the telegrams the bus shows, in order; push-button actions are applied to the model.
    QList<QByteArray> next(BusModel &model, QRandomGenerator &random) const;

    TrafficKind kind() const { return m_kind; }

private:
    QList<QByteArray> knxField(BusModel &model, QRandomGenerator &random) const;
    QList<QByteArray> knxUndecodable(const BusModel &model, QRandomGenerator &random) const;
    QList<QByteArray> scsField(BusModel &model, QRandomGenerator &random) const;
    QList<QByteArray> scsUndecodable(const BusModel &model, QRandomGenerator &random) const;

    TrafficKind m_kind;
};

namespace KnxValues {
// A two-byte float as a KNX 9.xxx value (temperature in degrees, ...): the value times 100 as a 12-bit
// mantissa with a 4-bit exponent of 2, high byte first.
QByteArray float16(double value);
} // namespace KnxValues
