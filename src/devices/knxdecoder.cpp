#include "knxdecoder.h"

#include "devicetable.h"
#include "hexstring.h"
#include "hextexts.h"
#include "telegramstore.h"

namespace Knx {

std::optional<GroupObject> pairAddress(quint8 low)
{
    if (low == 0)
        return std::nullopt;
    if (low & 1)
        return GroupObject{low, 0};
    // Address 16 hex gives base 15 hex and sub 1, the same row as address 15 hex itself.
    return GroupObject{quint8(low - 1), 1};
}

std::optional<Telegram> parseTelegram(QByteArrayView frame)
{
    if (frame.size() < minimumSize)
        return std::nullopt;
    const quint8 control = quint8(frame.at(0));
    if (control != 0xB4 && control != 0xB8 && control != 0xBC)
        return std::nullopt;
    const std::optional<GroupObject> object = pairAddress(quint8(frame.at(4)));
    if (!object)
        return std::nullopt;
    const qsizetype n = quint8(frame.at(5)) & 0x0F;
    Telegram t;
    t.line = quint8(frame.at(3));
    t.object = *object;
    // The size check above leaves at least one byte here, so the count cannot go negative. With n
    // = 3, a 9-byte frame yields two payload bytes and is incomplete, as 7 + 3 + 1 = 11 are
    // needed.
    t.payload = frame.sliced(payloadStart, std::min(n, frame.size() - payloadStart));
    t.complete = frame.size() >= payloadStart + n + 1;
    return t;
}

std::optional<QByteArray> partner(QByteArrayView frame)
{
    constexpr qsizetype size = payloadStart + 2;
    if (frame.size() < size || (quint8(frame.at(5)) & 0x0F) != 1)
        return std::nullopt;
    QByteArray bytes = frame.first(size).toByteArray();
    // The check byte is an inverted XOR, so flipping a bit of the value flips the same bit there:
    // 81 becomes 80 and the check still matches without being recomputed.
    bytes[payloadStart] = char(quint8(bytes.at(payloadStart)) ^ partnerMask);
    bytes[payloadStart + 1] = char(quint8(bytes.at(payloadStart + 1)) ^ partnerMask);
    return bytes;
}

} // namespace Knx

namespace {

// Writes one decoded telegram into its row. Only a complete frame is learned; the derived opposite only
// fills an empty slot, so that the real telegram, once seen, wins.
class RowUpdate
{
public:
    RowUpdate(const QByteArray &frame, const Knx::Telegram &t, int row, DeviceTable &table,
              TelegramStore &rowTlg)
        : m_frame(frame), m_complete(t.complete), m_row(row), m_table(table), m_rowTlg(rowTlg)
    {}

    void status(const QColor &back, const QString &text)
    {
        m_table.setGrid(m_row, DeviceTable::Status, back, false, text);
    }
    void statusText(const QString &text) { m_table.setText(m_row, DeviceTable::Status, text); }
    void kind(DeviceKind kind) { m_table.setKind(m_row, kind); }
    void command(int col, CommandRole role) { m_table.setCommand(m_row, col, role); }

    void switchCells()
    {
        command(DeviceTable::Cmd1, CommandRole::On);
        command(DeviceTable::Cmd2, CommandRole::Off);
    }
    void shutterCells()
    {
        command(DeviceTable::Cmd1, CommandRole::Up);
        command(DeviceTable::Cmd2, CommandRole::Down);
        command(DeviceTable::Cmd3, CommandRole::Stop);
    }
    // An up or down telegram on a device's second object: it is a shutter.
    void shutterMove(const QString &text, int slot, int oppositeSlot)
    {
        statusText(text);
        kind(DeviceKind::Shutter);
        shutterCells();
        store(slot);
        derive(oppositeSlot);
    }
    void dimmerCells()
    {
        switchCells();
        command(DeviceTable::Cmd3, CommandRole::More);
        command(DeviceTable::Cmd4, CommandRole::Less);
    }

    void store(int slot)
    {
        if (m_complete)
            m_rowTlg.setSlot(m_row, slot, m_frame);
    }
    void derive(int slot)
    {
        if (!m_complete || !m_rowTlg.isEmpty(m_row, slot))
            return;
        if (const auto derived = Knx::partner(m_frame))
            m_rowTlg.setSlot(m_row, slot, *derived);
    }

private:
    const QByteArray &m_frame;
    bool m_complete;
    int m_row;
    DeviceTable &m_table;
    TelegramStore &m_rowTlg;
};

const QString &caption(CommandRole role)
{
    return DeviceCaptions::command(role);
}

// The status texts a telegram writes alone, without the blanks of the command captions.
const QString upText = QStringLiteral("UP");
const QString onText = QStringLiteral("ON");

BusReading firstObject(RowUpdate &u, DeviceKind kind, int value)
{
    if (kind == DeviceKind::Shutter || kind == DeviceKind::ShutterPercent) {
        if (value != Knx::write0 && value != Knx::write1)
            return BusReading::Nothing;
        u.status(CellColour::white, caption(CommandRole::Stop));
        u.store(TelegramStore::Stop);
        return BusReading::Stop;
    }
    BusReading reading = BusReading::Nothing;
    if (value == Knx::write0) {
        u.status(CellColour::white, caption(CommandRole::Off));
        u.store(TelegramStore::SwitchOff);
        u.derive(TelegramStore::SwitchOn);
        reading = BusReading::Off;
    } else if (value == Knx::write1) {
        u.status(CellColour::yellow, caption(CommandRole::On));
        u.store(TelegramStore::SwitchOn);
        u.derive(TelegramStore::SwitchOff);
        reading = BusReading::On;
    }
    if (kind != DeviceKind::Dimmer) {
        u.kind(DeviceKind::Light);
        u.switchCells();
    }
    return reading;
}

BusReading secondObject(RowUpdate &u, DeviceKind kind, int value)
{
    const bool dimmer = kind == DeviceKind::Dimmer;
    switch (value) {
    case Knx::write0:
        if (dimmer) {
            u.status(CellColour::yellow, caption(CommandRole::On));
            return BusReading::On;
        }
        u.shutterMove(upText, TelegramStore::Up, TelegramStore::Down);
        return BusReading::Up;
    case Knx::write1:
        if (dimmer) {
            u.statusText(caption(CommandRole::Less));
            u.store(TelegramStore::DimDown);
            return BusReading::DimDown;
        }
        u.shutterMove(caption(CommandRole::Down), TelegramStore::Down, TelegramStore::Up);
        return BusReading::Down;
    case Knx::write8:
        u.statusText(onText);
        u.kind(DeviceKind::Dimmer);
        u.dimmerCells();
        return BusReading::On;
    case Knx::write9:
        u.statusText(caption(CommandRole::More));
        u.kind(DeviceKind::Dimmer);
        u.dimmerCells();
        u.store(TelegramStore::DimUp);
        return BusReading::DimUp;
    default:
        return BusReading::Nothing;
    }
}

} // namespace

DecodedFrame decodeKnxTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg)
{
    DecodedFrame found;
    const std::optional<Knx::Telegram> t = Knx::parseTelegram(frame);
    if (!t)
        return found;
    const int row = table.findGridRow(BusKey{t->line, t->object.base});
    if (t->object.sub == 1)
        table.setText(row, DeviceTable::Sub, HexTexts::pair(t->object.sub));
    table.setText(row, DeviceTable::LastCmd,
                  t->payload.size() == 1 ? HexTexts::pairBlank(quint8(t->payload.front()))
                                         : Hex::StringToHex(t->payload));
    const DeviceKind kind = table.kind(row);
    // Payloads are compared whole with one-byte values; any other length matches none.
    const int value = t->payload.size() == 1 ? quint8(t->payload.front()) : -1;
    RowUpdate update(frame, *t, row, table, rowTlg);
    found.add(
        {row, t->object.sub == 0 ? firstObject(update, kind, value) : secondObject(update, kind, value)});
    return found;
}
