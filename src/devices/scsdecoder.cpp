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

const QString &caption(CommandRole role)
{
    return DeviceCaptions::command(role);
}

BusReading decodeCommand(const Scs::Frame &f, int row, DeviceTable &table, TelegramStore &rowTlg)
{
    table.setText(row, DeviceTable::LastCmd, HexTexts::pairBlank(f.value()));
    BusReading reading = BusReading::Nothing;
    switch (f.value()) {
    case Scs::on:
    case Scs::off: {
        const bool on = f.value() == Scs::on;
        table.setGrid(row, DeviceTable::Status, on ? CellColour::yellow : CellColour::white, false,
                      caption(on ? CommandRole::On : CommandRole::Off));
        if (table.kind(row) == DeviceKind::None)
            table.setKind(row, DeviceKind::Light);
        learn(rowTlg, row, on ? TelegramStore::SwitchOn : TelegramStore::SwitchOff,
              on ? TelegramStore::SwitchOff : TelegramStore::SwitchOn, f.bytes, Scs::switchMask);
        reading = on ? BusReading::On : BusReading::Off;
        break;
    }
    case Scs::dimUp:
    case Scs::dimDown: {
        const bool up = f.value() == Scs::dimUp;
        table.setText(row, DeviceTable::Status, caption(up ? CommandRole::More : CommandRole::Less));
        table.setKind(row, DeviceKind::Dimmer);
        table.setCommand(row, DeviceTable::Cmd3, CommandRole::More);
        table.setCommand(row, DeviceTable::Cmd4, CommandRole::Less);
        learn(rowTlg, row, up ? TelegramStore::DimUp : TelegramStore::DimDown,
              up ? TelegramStore::DimDown : TelegramStore::DimUp, f.bytes, Scs::dimMask);
        reading = up ? BusReading::DimUp : BusReading::DimDown;
        break;
    }
    default:
        break;
    }
    table.setCommand(row, DeviceTable::Cmd1, CommandRole::On);
    table.setCommand(row, DeviceTable::Cmd2, CommandRole::Off);
    return reading;
}

DecodedRow decodeStatus(const Scs::Frame &f, int row, DeviceTable &table)
{
    const quint8 state = f.value();
    DecodedRow found{row};
    if (state == Scs::on) {
        table.setGrid(row, DeviceTable::Status, CellColour::yellow, false, caption(CommandRole::On));
        found.reading = BusReading::On;
    }
    if (state == Scs::off) {
        table.setGrid(row, DeviceTable::Status, CellColour::white, false, caption(CommandRole::Off));
        found.reading = BusReading::Off;
    }
    if ((state & Scs::dimmerOnBits) == Scs::dimmerOnBits) {
        // The level is the high nibble; levels 0 to 9 show as their digit.
        found.reading = BusReading::Level;
        found.level = state >> 4;
        table.setGrid(row, DeviceTable::Status, CellColour::yellow, false,
                      u"ON   "_s + QChar(u'0' + found.level));
    }
    return found;
}

} // namespace

DecodedFrame decodeScsTlg(const QByteArray &frame, DeviceTable &table, TelegramStore &rowTlg)
{
    DecodedFrame found;
    const std::optional<Scs::Frame> f = Scs::parseFrame(frame);
    if (!f)
        return found;
    if (f->command) {
        const int row = table.findGridRow(BusKey{f->line(), f->commandAddress()});
        found.add({row, decodeCommand(*f, row, table, rowTlg)});
    }
    if (f->status)
        found.add(decodeStatus(*f, table.findGridRow(BusKey{f->line(), f->statusAddress()}), table));
    return found;
}
