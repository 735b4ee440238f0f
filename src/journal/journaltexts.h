#pragma once

#include "appstate.h"
#include "decodedframe.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

class GroupValues;
struct JournalFrame;
struct JournalDevice;

// How a journalled frame reads in the history and the export: plain words and numbers, not the table's
// captions, so that a spreadsheet can sort and count them.
namespace JournalTexts {

// "on", "off", "up", "down", "stop", "dim up", "dim down", "level 5"; empty for a telegram the decoder
// knows no meaning of.
QString reading(BusReading reading, quint8 level);
// The readings a filter can ask for, in the order a list offers them.
QList<BusReading> readings();
// The word alone, for a list: "level" for every level.
QString readingName(BusReading reading);

// "2026-12-16 01:47:00.123": the local time the frame came at.
QString time(const JournalFrame &frame);
// "0B".
QString byte(quint8 value);
// "BC 11 01 0B 13 E1 00 81 2B": the bytes as the log shows them, without the last blank.
QString hexPairs(QByteArrayView bytes);
// The value the device's telegram carried, from the frame's payload: the bytes the table shows as "last
// cmd" (a KNX telegram's payload, an SCS frame's command or state byte), as hex pairs; empty for a device
// the frame did not speak to. A KNX group value whose data point type was imported (`groups`) reads as
// that type ("21.5 °C").
QString value(const JournalFrame &frame, const JournalDevice &device, QByteArrayView payload,
              const GroupValues *groups = nullptr);

} // namespace JournalTexts
