#pragma once

#include "devicetable.h"
#include "hexstring.h"
#include "tablefixture.h"
#include "telegramstore.h"

#include <QAbstractItemModelTester>
#include <QByteArray>
#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Shared by the decoder fuzz targets. An input is a stream of records, each starting with a byte L:
//   L below F0: a frame of the next L bytes (fewer at the end of the input), as the gateway frames its
//               telegrams; it goes to the decoder under test.
//   L from F0:  a table operation (L & 0F) with the next byte as its argument, so that the writes of the
//               window, the data file and the download mix with the decoder's.
// Each input starts from a laid-out table and an empty store. After every few records and at the end the
// harness checks what must always hold; a break aborts, which the fuzzer and the replay test report.
namespace FuzzHarness {

constexpr int checkEvery = 16;

inline void fail(const char *what, int row, int col)
{
    std::fprintf(stderr, "invariant broken: %s (row %d, col %d)\n", what, row, col);
    std::abort();
}

inline void require(bool holds, const char *what, int row = -1, int col = -1)
{
    if (!holds)
        fail(what, row, col);
}

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Key texts that meet the decoders' keys, near misses included.
inline QString keyText(quint8 arg)
{
    const QString hex = Hex::HexString(arg & 0x3F, 2);
    switch (arg >> 6) {
    case 0:
        return hex;
    case 1:
        return u' ' + hex;
    case 2:
        return hex.toLower();
    default:
        return QString();
    }
}

inline void operate(DeviceTable &table, int op, quint8 arg)
{
    static const QString types[] = {QString(),
                                    QStringLiteral("LUCE"),
                                    QStringLiteral("DIM"),
                                    QStringLiteral("TAP"),
                                    QStringLiteral("TAP%"),
                                    QStringLiteral("x")};
    const int row = table.rows() > 0 ? arg % (table.rows() + 1) : 0;
    switch (op) {
    case 0:
        // Small tables reach every path; large ones only slow the model checks down.
        table.setRows(arg & 0x1F);
        break;
    case 1:
        table.setCols(arg % 16);
        break;
    case 2:
        table.setText(row, DeviceTable::Line, keyText(arg));
        break;
    case 3:
        table.setText(row, DeviceTable::Adrs, keyText(arg));
        break;
    case 4:
        table.clearTexts();
        break;
    case 5:
        table.enterCell(arg >> 4, arg & 0x0F);
        break;
    case 6:
        table.typeKey(row, arg & 1 ? DeviceTable::DeviceName : DeviceTable::MaxP, arg);
        break;
    case 7: {
        QList<QStringList> texts;
        for (int r = 0; r < (arg & 7); ++r)
            texts.append({keyText(quint8(arg + r)), keyText(quint8(arg * 3 + r)), QString(), types[r % 6]});
        table.setAllTexts(arg & 7, DeviceTable::ColumnCount + (arg >> 7), texts);
        break;
    }
    case 8:
        table.setText(row, DeviceTable::Tipo, types[arg % 6]);
        break;
    case 9:
        table.findGridRow(keyText(arg), keyText(quint8(arg ^ 0x55)));
        break;
    case 10:
        table.setGrid(row, arg % 14, (arg & 0x40) ? CellColour::yellow : QColor(), arg & 0x80, keyText(arg));
        break;
    case 11:
        table.flushChanges();
        break;
    case 12:
        table.setCommand(row, DeviceTable::Cmd1 + (arg & 3) + (arg & 0x80 ? 4 : 0),
                         CommandRole((arg >> 2) & 7));
        break;
    case 13:
        table.setKind(row, DeviceKind(arg % 6));
        break;
    case 14:
        table.findGridRow(BusKey{arg, quint8(arg ^ 0x55)});
        break;
    default:
        break;
    }
}

// What must hold whatever the input: the index answers as a scan from row 0 would, for keys of text and
// keys from the bus; every kind and role is what its cell's text says; the model's shape follows the grid;
// and every learned telegram is a whole one.
template<typename SlotCheck>
void checkInvariants(const DeviceTable &table, const TelegramStore &rowTlg, SlotCheck slotIsWhole)
{
    QHash<std::pair<QString, QString>, int> first;
    for (int r = 0; r < table.rows(); ++r) {
        const std::pair key{table.text(r, DeviceTable::Line), table.text(r, DeviceTable::Adrs)};
        if (!first.contains(key))
            first.insert(key, r);
        require(table.rowOf(key.first, key.second) == first.value(key), "index disagrees with a scan", r);
        if (const auto busKey = BusKey::fromTexts(key.first, key.second))
            require(table.rowOf(*busKey) == first.value(key), "bus key index disagrees with a scan", r);
        require(table.kind(r) == DeviceCaptions::kindOf(table.text(r, DeviceTable::Tipo)),
                "a kind is not what its cell says", r);
        for (int c = DeviceTable::Cmd1; c <= DeviceTable::Cmd4; ++c)
            require(table.role(r, c) == DeviceCaptions::roleOf(table.text(r, c)),
                    "a role is not what its cell says", r, c);
    }
    require(table.rowCount() == std::max(table.rows() - 1, 0), "model row count", table.rows());
    require(table.columnCount() == table.cols(), "model column count", -1, table.cols());
    for (int r = 0; r < rowTlg.rowCount(); ++r) {
        for (int s = 0; s < TelegramStore::slotCount; ++s) {
            const QByteArray telegram = rowTlg.slot(r, s);
            if (!telegram.isEmpty())
                require(slotIsWhole(telegram, s), "a learned telegram is not a whole one", r, s);
        }
    }
}

template<typename Decode, typename SlotCheck>
int run(const uint8_t *data, size_t size, Decode decode, SlotCheck slotIsWhole)
{
    ensureApplication();
    DeviceTable table;
    TelegramStore rowTlg;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    layOut(table);
    // Frames live in buffers of their exact size, so a read past a frame's end is caught; the buffers
    // outlive the store, which may share them.
    std::vector<std::unique_ptr<char[]>> buffers;
    size_t pos = 0;
    for (int step = 1; pos < size; ++step) {
        const uint8_t lead = data[pos++];
        if (lead < 0xF0) {
            const size_t n = std::min<size_t>(lead, size - pos);
            buffers.push_back(std::make_unique<char[]>(n ? n : 1));
            std::memcpy(buffers.back().get(), data + pos, n);
            pos += n;
            const DecodedFrame found =
                decode(QByteArray::fromRawData(buffers.back().get(), qsizetype(n)), table, rowTlg);
            for (const DecodedRow &r : found)
                require(r.row >= 0 && r.row < table.rows(), "a decoded row outside the table", r.row);
        } else {
            const quint8 arg = pos < size ? data[pos++] : 0;
            operate(table, lead & 0x0F, arg);
        }
        if (step % checkEvery == 0) {
            table.flushChanges();
            checkInvariants(table, rowTlg, slotIsWhole);
        }
    }
    table.flushChanges();
    checkInvariants(table, rowTlg, slotIsWhole);
    return 0;
}

} // namespace FuzzHarness
