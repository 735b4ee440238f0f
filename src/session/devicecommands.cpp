#include "devicecommands.h"

#include "appstate.h"
#include "channeldispatch.h"
#include "devicetable.h"
#include "eventlog.h"
#include "hexstring.h"
#include "telegramstore.h"

#include <QScopedValueRollback>

std::optional<DeviceCommands::Command> DeviceCommands::commandFor(CommandRole role)
{
    using Slot = TelegramStore::Slot;
    const QString &caption = DeviceCaptions::command(role);
    switch (role) {
    case CommandRole::On:
        return Command{Slot::SwitchOn, false, CellColour::yellow, caption};
    case CommandRole::Off:
        return Command{Slot::SwitchOff, false, CellColour::white, caption};
    case CommandRole::Up:
        return Command{Slot::Up, false, CellColour::white, caption};
    case CommandRole::Down:
        return Command{Slot::Down, false, CellColour::white, caption};
    case CommandRole::Stop:
        return Command{Slot::Stop, false, CellColour::white, caption};
    case CommandRole::More:
        return Command{Slot::DimUp, true, {}, {}};
    case CommandRole::Less:
        return Command{Slot::DimDown, true, {}, {}};
    case CommandRole::None:
        break;
    }
    return std::nullopt;
}

QByteArray DeviceCommands::writeCommand(QByteArrayView tlg)
{
    const QByteArrayView sent = tlg.first(std::min(tlg.size(), MaxTelegram));
    return QByteArrayLiteral("@W") + char(sent.size()) + sent.toByteArray();
}

QByteArray DeviceCommands::writeEcho(QByteArrayView tlg)
{
    const QByteArrayView sent = tlg.first(std::min(tlg.size(), MaxTelegram));
    const char n = char(sent.size());
    return QByteArrayLiteral("@W") + Hex::StringToHex(QByteArrayView(&n, 1)).toLatin1() +
           Hex::StringToHex(sent).toLatin1();
}

DeviceCommands::DeviceCommands(const AppState &state, ChannelDispatch &dispatch, EventLog &log,
                               DeviceTable &table, const TelegramStore &rowTlg)
    : m_state(state), m_dispatch(dispatch), m_log(log), m_table(table), m_rowTlg(rowTlg)
{}

void DeviceCommands::cellClicked(int row, int col)
{
    if (m_running || m_state.linkMode != LinkMode::Session)
        return;
    if (row <= 0 || row >= m_table.rows() || col < DeviceTable::Cmd1 || col > DeviceTable::Cmd4)
        return;
    const bool knx = m_state.busMode == BusMode::Knx;
    if (!knx && m_state.busMode != BusMode::Scs)
        return;
    const std::optional<Command> command = commandFor(m_table.role(row, col));
    if (!command)
        return;

    const QScopedValueRollback<bool> running(m_running, true);
    if (m_beforeSend)
        m_beforeSend();

    // An empty slot sends nothing: a write command without a telegram would switch nothing, and the
    // status cell shows only what went out.
    QByteArray telegram = m_rowTlg.slot(row, command->slot);
    if (knx && command->dims) {
        // The dimming telegram, then the switch-on one. The bus goes on during the long wait for the
        // dimming reply: the frames that came after it are handled before the next command goes out, as
        // those before the first were.
        if (!telegram.isEmpty()) {
            writeTlg(telegram);
            m_log.LogPrint(m_dispatch.ReadReply(DimReplyLength, DimReplyTimeout));
            if (m_beforeSend)
                m_beforeSend();
        }
        telegram = m_rowTlg.slot(row, TelegramStore::SwitchOn);
    }
    if (telegram.isEmpty())
        return;
    writeTlg(telegram);
    if (knx && !command->dims)
        m_table.setGrid(row, DeviceTable::Status, command->statusColour, false, command->statusText);
    readReply(ReplyLength, ReplyTimeout);
}

void DeviceCommands::writeTlg(const QByteArray &tlg)
{
    m_dispatch.WriteBuf(writeCommand(tlg));
    m_log.LogPrintContSer(writeEcho(tlg));
}

void DeviceCommands::readReply(qint64 length, int timeout)
{
    // A frame the gateway forwarded before its reply is no part of it: it stays for the receive loop.
    const QByteArray rxData = m_dispatch.ReadReplyAfterFrames(length, timeout);
    m_log.LogPrint(rxData);
}
