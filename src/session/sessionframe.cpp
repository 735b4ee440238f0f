#include "sessionframe.h"

#include "devicetable.h"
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
    // The line ends with the hex pairs, three characters a byte, and CR LF.
    frame.logAt = log.text().size() - 3 * rxData.size() - 2;
    if (busMode == BusMode::Knx) {
        frame.decoded = decodeKnxTlg(rxData, table, rowTlg);
        frame.checkByte = CheckBytes::knx(rxData);
    } else if (busMode == BusMode::Scs) {
        frame.decoded = decodeScsTlg(rxData, table, rowTlg);
        frame.checkByte = CheckBytes::scs(rxData);
    }
    for (int i = 0; i < frame.decoded.size(); ++i) {
        const DecodedRow &row = frame.decoded.at(i);
        if (row.reading != BusReading::Nothing)
            frame.status[std::size_t(i)] = table.text(row.row, DeviceTable::Status);
    }
    return frame;
}
