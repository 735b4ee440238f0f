/*
 * Turns SCS bus frames into cells of the device table and telegrams that can be replayed.
 * decodeScsTlg() has parseFrame() cut out the seven bytes and set the kind flags, then runs
 * decodeCommand(), decodeStatus() or both. A command also goes through learn(), which stores the
 * frame and, where the opposite slot is empty, a telegram computed by partner(). The row must be
 * found before its cells are written, as the setGrid calls pass no row number.
 */
#include "scsdecoder.h"

#include "devicetable.h"
#include "hextexts.h"
#include "telegramstore.h"

using namespace Qt::Literals::StringLiterals;

namespace Scs {

std::optional<Frame> parseFrame(const QByteArray &frame)
{
    // The length is tested first, so reading byte 0 here and the positions below stays within the
    // array.
    if (frame.size() < frameSize || quint8(frame.at(0)) == ignoredStart)
        return std::nullopt;
    Frame f;
    f.bytes = frame.size() == frameSize ? frame : frame.first(frameSize);
    if (f.at(1) != startByte || f.at(7) != endByte)
        return std::nullopt;
    f.command = f.at(3) == commandMark;
    f.status = f.at(2) == statusMark;
    if (!f.command && !f.status)
        return std::nullopt;
    return f;
}

std::optional<QByteArray> partner(QByteArrayView frame, quint8 mask)
{
    if (frame.size() != frameSize)
        return std::nullopt;
    QByteArray bytes = frame.toByteArray();
    // The check byte is an XOR over the value, so flipping the same bits in both keeps it
    // matching. With mask 07, dim up 03 becomes dim down 04, and the check byte changes by the
    // same 07.
    bytes[4] = char(quint8(bytes.at(4)) ^ mask);
    bytes[5] = char(quint8(bytes.at(5)) ^ mask);
    return bytes;
}

} // namespace Scs

namespace {

// A telegram seen on the bus always takes its slot; the derived opposite only fills an empty one, so that
// the real telegram, once seen, wins.
void learn(TelegramStore &rowTlg, int row, int slot, int partnerSlot, const QByteArray &frame, quint8 mask)
{
    // When "on" comes first, its slot takes the real frame and the "off" slot a derived one. A
    // real "off" later overwrites the derived frame and leaves the "on" slot alone.
    rowTlg.setSlot(row, slot, frame);
    if (rowTlg.isEmpty(row, partnerSlot)) {
        if (const auto derived = Scs::partner(frame, mask))
            rowTlg.setSlot(row, partnerSlot, *derived);
    }
}

void decodeCommand(const Scs::Frame &f, DeviceTable &table, TelegramStore &rowTlg)
{
    const int row = table.findGridRowBytes(f.line(), f.commandAddress());
    table.setText(row, DeviceTable::LastCmd, HexTexts::pairBlank(f.value()));
    switch (f.value()) {
    case Scs::on:
    case Scs::off: {
        const bool on = f.value() == Scs::on;
        table.setGrid(DeviceTable::Status, on ? CellColour::yellow : CellColour::white, false,
                      on ? u"ON  "_s : u"OFF "_s);
        // On and off do not tell a dimmer from a plain light, so a type already in the cell stays.
        // A dim command below does settle the type and overwrites it.
        if (table.text(row, DeviceTable::Tipo).isEmpty())
            table.setText(row, DeviceTable::Tipo, u"LUCE"_s);
        learn(rowTlg, row, on ? TelegramStore::SwitchOn : TelegramStore::SwitchOff,
              on ? TelegramStore::SwitchOff : TelegramStore::SwitchOn, f.bytes, Scs::switchMask);
        break;
    }
    case Scs::dimUp:
    case Scs::dimDown: {
        const bool up = f.value() == Scs::dimUp;
        table.setText(row, DeviceTable::Status, up ? u"MORE"_s : u"LESS"_s);
        table.setText(row, DeviceTable::Tipo, u"DIM"_s);
        table.setGrid(DeviceTable::Cmd3, CellColour::green, true, u"MORE"_s);
        table.setGrid(DeviceTable::Cmd4, CellColour::green, true, u"LESS"_s);
        learn(rowTlg, row, up ? TelegramStore::DimUp : TelegramStore::DimDown,
              up ? TelegramStore::DimDown : TelegramStore::DimUp, f.bytes, Scs::dimMask);
        break;
    }
    default:
        break;
    }
    table.setGrid(DeviceTable::Cmd1, CellColour::green, true, u"ON  "_s);
    table.setGrid(DeviceTable::Cmd2, CellColour::green, true, u"OFF "_s);
}

void decodeStatus(const Scs::Frame &f, DeviceTable &table)
{
    // Called to select the row; the returned number is not needed because the setGrid calls take
    // none.
    table.findGridRowBytes(f.line(), f.statusAddress());
    const quint8 state = f.value();
    if (state == Scs::on)
        table.setGrid(DeviceTable::Status, CellColour::yellow, false, u"ON  "_s);
    if (state == Scs::off)
        table.setGrid(DeviceTable::Status, CellColour::white, false, u"OFF "_s);
    // State 5D has all the bits of 0D set and shows as "ON   5". The values 00 and 01 fail this
    // test, so at most one of the three branches writes the cell, and other states leave it
    // unchanged.
    if ((state & Scs::dimmerOnBits) == Scs::dimmerOnBits) {
        // The level is the high nibble; levels 0 to 9 show as their digit.
        table.setGrid(DeviceTable::Status, CellColour::yellow, false,
                      u"ON   "_s + QChar(u'0' + (state >> 4)));
    }
}

} // namespace

void decodeScsTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg)
{
    const std::optional<Scs::Frame> f = Scs::parseFrame(frame);
    if (!f)
        return;
    if (f->command)
        decodeCommand(*f, table, rowTlg);
    if (f->status)
        decodeStatus(*f, table);
}
