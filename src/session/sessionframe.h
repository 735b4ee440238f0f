#pragma once

#include "appstate.h"
#include "checkbytes.h"
#include "decodedframe.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>

class DeviceTable;
class EventLog;
class TelegramStore;

// One session frame as it was handled, read once and passed on to whatever reacts to it (the bus health,
// the rows that light up, the recorder), so that none reads the bytes again.
struct HandledFrame
{
    QByteArray payload;                 // the bytes after the length byte, as many as came
    BusMode busMode = BusMode::Unknown; // the bus it was decoded for
    qint64 announced = 0;               // what its length byte announced
    CheckBytes::Verdict checkByte = CheckBytes::Verdict::None;
    DecodedFrame decoded; // the rows it updated and what it said to each
    // The Status text each decoded row shows after it (decoded.at(i)); empty where the frame set none.
    std::array<QString, DecodedFrame::MaxRows> status;
    // Where its hex pairs begin in the log; -1 when nothing of it came, and nothing was logged.
    qint64 logAt = -1;
    QDateTime recorded;   // a replayed frame's time in its capture; none for a frame read now
    QString recordedLink; // and the link it was recorded on

    // It ended before the length its length byte announced (what came of it was handled as it is).
    bool isCut() const { return payload.size() < announced; }
};

// What becomes of one session frame's payload (the bytes after the length byte): a hex line in the log,
// then the decoder of the bus, and the verdict on its check byte. With the bus not known the frame is only
// logged; an empty payload is neither logged nor decoded. Shared by the receive loop and the replay of a
// recorded bus, so that both show and report a frame alike.
HandledFrame handleSessionFrame(const QByteArray &rxData, qint64 announced, BusMode busMode, EventLog &log,
                                DeviceTable &table, TelegramStore &rowTlg);
