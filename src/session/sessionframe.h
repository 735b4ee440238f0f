#pragma once

#include <QByteArray>

enum class BusMode : quint8;
class DeviceTable;
class EventLog;
class TelegramStore;

// What becomes of one session frame's payload (the bytes after the length byte): a hex line in the log,
// then the decoder of the bus. With the bus not known the frame is only logged. Shared by the receive loop
// and the replay of a recorded bus, so that both show a frame alike.
void handleSessionFrame(const QByteArray &rxData, BusMode busMode, EventLog &log, DeviceTable &table,
                        TelegramStore &rowTlg);
