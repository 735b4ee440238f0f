/*
 * Parses a raw bus frame, finds or adds its device's row, then updates that row's cells and
 * telegram slots. decodeKnxTlg drops what parseTelegram rejects and branches on the group object:
 * firstObject handles switching and stop, secondObject dimming and shutter moves. The row's type
 * cell is the state carried between telegrams, since the same payload is read differently for a
 * TAP, a DIM or another row. RowUpdate does the writing and relies on the row lookup having run
 * first.
 */
#include "knxdecoder.h"

#include "devicetable.h"
#include "hexstring.h"
#include "hextexts.h"
#include "telegramstore.h"

using namespace Qt::Literals::StringLiterals;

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

    // setGrid writes to the table's current row, not to m_row, so this and command() need the
    // lookup in decodeKnxTlg to have made the row current.
    void status(const QColor &back, const QString &text)
    {
        m_table.setGrid(DeviceTable::Status, back, false, text);
    }
    // Addresses the row directly and passes no colour, unlike status().
    void statusText(const QString &text) { m_table.setText(m_row, DeviceTable::Status, text); }
    void type(const QString &text) { m_table.setText(m_row, DeviceTable::Tipo, text); }
    void command(int col, const QString &text) { m_table.setGrid(col, CellColour::green, true, text); }

    void switchCells()
    {
        command(DeviceTable::Cmd1, u"ON  "_s);
        command(DeviceTable::Cmd2, u"OFF "_s);
    }
    void shutterCells()
    {
        command(DeviceTable::Cmd1, u"UP  "_s);
        command(DeviceTable::Cmd2, u"DOWN"_s);
        command(DeviceTable::Cmd3, u"STOP"_s);
    }
    // An up or down telegram on a device's second object: it is a shutter.
    void shutterMove(const QString &text, int slot, int oppositeSlot)
    {
        statusText(text);
        type(u"TAP"_s);
        shutterCells();
        store(slot);
        derive(oppositeSlot);
    }
    void dimmerCells()
    {
        switchCells();
        command(DeviceTable::Cmd3, u"MORE"_s);
        command(DeviceTable::Cmd4, u"LESS"_s);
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

void firstObject(RowUpdate &u, const QString &type, int value)
{
    if (type == u"TAP"_s || type == u"TAP%"_s) {
        // Both values count as stop and overwrite the same slot, so the latest complete frame is
        // kept.
        if (value == Knx::write0 || value == Knx::write1) {
            u.status(CellColour::white, u"STOP"_s);
            u.store(TelegramStore::Stop);
        }
        return;
    }
    if (value == Knx::write0) {
        u.status(CellColour::white, u"OFF "_s);
        u.store(TelegramStore::SwitchOff);
        u.derive(TelegramStore::SwitchOn);
    } else if (value == Knx::write1) {
        u.status(CellColour::yellow, u"ON  "_s);
        u.store(TelegramStore::SwitchOn);
        u.derive(TelegramStore::SwitchOff);
    }
    // A row known as DIM keeps its type and its four command cells; other rows reaching this point
    // become LUCE, whatever the payload.
    if (type != u"DIM"_s) {
        u.type(u"LUCE"_s);
        u.switchCells();
    }
}

void secondObject(RowUpdate &u, const QString &type, int value)
{
    const bool dimmer = type == u"DIM"_s;
    switch (value) {
    case Knx::write0:
        if (dimmer) {
            u.status(CellColour::yellow, u"ON  "_s);
        } else {
            u.shutterMove(u"UP"_s, TelegramStore::Up, TelegramStore::Down);
        }
        break;
    case Knx::write1:
        if (dimmer) {
            u.statusText(u"LESS"_s);
            u.store(TelegramStore::DimDown);
        } else {
            u.shutterMove(u"DOWN"_s, TelegramStore::Down, TelegramStore::Up);
        }
        break;
    case Knx::write8:
        u.statusText(u"ON"_s);
        u.type(u"DIM"_s);
        u.dimmerCells();
        break;
    case Knx::write9:
        u.statusText(u"MORE"_s);
        u.type(u"DIM"_s);
        u.dimmerCells();
        // Nothing is derived here: flipping bit 0 of 89 gives 88, which this switch shows as ON,
        // not as LESS.
        u.store(TelegramStore::DimUp);
        break;
    default:
        break;
    }
}

} // namespace

void decodeKnxTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg)
{
    const std::optional<Knx::Telegram> t = Knx::parseTelegram(frame);
    if (!t)
        return;
    const int row = table.findGridRowBytes(t->line, t->object.base);
    // Only a telegram to the even address writes this cell; one to the odd address leaves it as it
    // was.
    if (t->object.sub == 1)
        table.setText(row, DeviceTable::Sub, HexTexts::pair(t->object.sub));
    table.setText(row, DeviceTable::LastCmd,
                  t->payload.size() == 1 ? HexTexts::pairBlank(quint8(t->payload.front()))
                                         : Hex::StringToHex(t->payload));
    // Read before any update, so the branches below judge the telegram by the type that earlier
    // ones left, even when they then change it.
    const QString type = table.text(row, DeviceTable::Tipo);
    // Payloads are compared whole with one-byte values; any other length matches none.
    const int value = t->payload.size() == 1 ? quint8(t->payload.front()) : -1;
    RowUpdate update(frame, *t, row, table, rowTlg);
    if (t->object.sub == 0)
        firstObject(update, type, value);
    else
        secondObject(update, type, value);
}
