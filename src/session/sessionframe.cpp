#include "sessionframe.h"

#include "eventlog.h"
#include "knxdecoder.h"
#include "scsdecoder.h"

HandledFrame handleSessionFrame(const QByteArray &rxData, qint64 announced, BusMode busMode, EventLog &log,
                                DeviceTable &table, TelegramStore &rowTlg)
{
    HandledFrame frame;
    frame.payload = rxData;
    frame.busMode = busMode;
    frame.announced = announced;
    if (rxData.isEmpty())
        return frame;
    log.LogPrintHex(rxData);
    if (busMode == BusMode::Knx) {
        frame.decoded = decodeKnxTlg(rxData, table, rowTlg);
        frame.checkByte = CheckBytes::knx(rxData);
    } else if (busMode == BusMode::Scs) {
        frame.decoded = decodeScsTlg(rxData, table, rowTlg);
        frame.checkByte = CheckBytes::scs(rxData);
    }
    return frame;
}
