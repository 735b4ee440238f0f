/*
 * Passes one payload to the log first and then to at most one decoder, keeping no state between
 * frames itself.
 */
#include "sessionframe.h"

#include "appstate.h"
#include "eventlog.h"
#include "knxdecoder.h"
#include "scsdecoder.h"

void handleSessionFrame(const QByteArray &rxData, BusMode busMode, EventLog &log, DeviceTable &table,
                        TelegramStore &rowTlg)
{
    log.LogPrintHex(rxData);
    if (busMode == BusMode::Knx)
        decodeKnxTlg(rxData, table, rowTlg);
    else if (busMode == BusMode::Scs)
        decodeScsTlg(rxData, table, rowTlg);
}
