// Cost of decoding one telegram into device tables of 10, 1,000 and 32,768 rows: the row lookup, the cell
// writes, the learned telegrams, and the change announcement a view receives at the end of each turn.
// per_telegram is the figure to read; announcements counts the dataChanged signals per telegram.
#include "devicetable.h"
#include "knxdecoder.h"
#include "scsdecoder.h"
#include "telegramstore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr std::size_t streamLength = 65536; // a power of two

void layOut(DeviceTable &table)
{
    table.setCols(DeviceTable::ColumnCount);
    table.setRows(1);
    table.setText(0, DeviceTable::Line, QStringLiteral("Line"));
    table.setText(0, DeviceTable::Adrs, QStringLiteral("Adrs"));
}

QByteArray knxFrame(quint8 high, quint8 low, quint8 value)
{
    const quint8 bytes[8] = {0xBC, 0x11, 0x01, high, low, 0xE1, 0x00, value};
    QByteArray frame(9, Qt::Uninitialized);
    quint8 check = 0;
    for (int i = 0; i < 8; ++i) {
        frame[i] = char(bytes[i]);
        check ^= bytes[i];
    }
    frame[8] = char(~check);
    return frame;
}

QByteArray scsFrame(quint8 b2, quint8 b3, quint8 line, quint8 value)
{
    const quint8 bytes[7] = {0xA8, b2, b3, line, value, quint8(b2 ^ b3 ^ line ^ value), 0xA3};
    return QByteArray(reinterpret_cast<const char *>(bytes), 7);
}

// Device i of the KNX installation: 128 odd group addresses per line, so 32,768 devices fill lines 0 to FF.
std::pair<quint8, quint8> knxDevice(int i)
{
    return {quint8(i / 128), quint8(2 * (i % 128) + 1)};
}

// Device i of the SCS installation: addresses 01 to FF except B8, which marks a status frame.
std::pair<quint8, quint8> scsDevice(int i)
{
    int address = 1 + i % 254;
    if (address >= 0xB8)
        ++address;
    return {quint8(i / 254), quint8(address)};
}

// The stream picks devices at random; each device steps through its own cycle of telegrams, so every
// telegram changes what its row shows, whatever the table's size. Each telegram is built fresh, as the
// receive loop reads each one into a new byte string.
struct Stream
{
    std::vector<int> order; // devices in the order they send, streamLength of them
    int cycle = 0;
    QByteArray (*telegram)(int device, int step) = nullptr;
};

template<typename Decode>
void run(benchmark::State &state, Decode decode, const std::vector<QByteArray> &fill, const Stream &stream)
{
    DeviceTable table;
    TelegramStore rowTlg;
    layOut(table);
    qint64 announcements = 0;
    QObject::connect(&table, &DeviceTable::dataChanged, [&] { ++announcements; });
    for (const QByteArray &frame : fill)
        decode(frame, table, rowTlg);
    table.flushChanges();
    if (table.rows() != int(fill.size()) + 1)
        state.SkipWithError("the installation did not fill one row per device");
    announcements = 0;

    std::vector<quint8> step(fill.size(), 0);
    std::size_t i = 0;
    for (auto _ : state) {
        const int device = stream.order[i++ & (streamLength - 1)];
        quint8 &k = step[std::size_t(device)];
        k = quint8((k + 1) % stream.cycle);
        decode(stream.telegram(device, k), table, rowTlg);
        // One telegram per event-loop turn, as the receive tick reads them: the costliest case. This is what
        // the turn's end runs; the loop's own iteration is not the decoder's cost.
        table.flushChanges();
    }
    if (table.rows() != int(fill.size()) + 1)
        state.SkipWithError("a telegram of the stream added a row");
    state.counters["per_telegram"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["announcements"] =
        benchmark::Counter(double(announcements), benchmark::Counter::kAvgIterations);
}

// `active` of the table's devices, spread evenly over its rows, send in random order.
std::vector<int> randomOrder(int devices, int active)
{
    std::mt19937 random(7);
    std::vector<int> order(streamLength);
    for (int &d : order)
        d = int(random() % unsigned(active)) * (devices / active);
    return order;
}

// Switching, shutter moves and dimming on both objects of a device.
QByteArray knxTelegram(int device, int step)
{
    constexpr std::pair<int, quint8> cycle[] = {{0, 0x80}, {0, 0x81}, {1, 0x80},
                                                {1, 0x81}, {1, 0x88}, {1, 0x89}};
    const auto [line, base] = knxDevice(device);
    const auto [sub, value] = cycle[step];
    return knxFrame(line, quint8(base + sub), value);
}

// Commands and the states that answer them, alternating.
QByteArray scsTelegram(int device, int step)
{
    constexpr quint8 commands[] = {0x01, 0x03, 0x04, 0x00};
    constexpr quint8 states[] = {0x00, 0x5D, 0x01, 0x1D};
    const auto [line, address] = scsDevice(device);
    if (step % 2 == 0)
        return scsFrame(address, 0x00, line, commands[step / 2]);
    return scsFrame(0xB8, address, line, states[step / 2]);
}

void decodeKnx(benchmark::State &state)
{
    const int devices = int(state.range(0));
    std::vector<QByteArray> fill;
    for (int d = 0; d < devices; ++d) {
        const auto [line, base] = knxDevice(d);
        fill.push_back(knxFrame(line, base, 0x81));
    }
    run(state, decodeKnxTlg, fill, Stream{randomOrder(devices, int(state.range(1))), 6, knxTelegram});
}

void decodeScs(benchmark::State &state)
{
    const int devices = int(state.range(0));
    std::vector<QByteArray> fill;
    for (int d = 0; d < devices; ++d) {
        const auto [line, address] = scsDevice(d);
        fill.push_back(scsFrame(address, 0x00, line, 0x00));
    }
    run(state, decodeScsTlg, fill, Stream{randomOrder(devices, int(state.range(1))), 8, scsTelegram});
}

} // namespace

// Arguments: device rows, devices sending. With every device sending, a telegram lands on a row that is
// seldom in the processor's caches; with ten sending, the figures show what the table's size alone costs.
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"rows", "sending"});
    for (int rows : {10, 1000, 32768})
        b->Args({rows, rows});
    for (int rows : {1000, 32768})
        b->Args({rows, 10});
}
BENCHMARK(decodeKnx)->Apply(sizes);
BENCHMARK(decodeScs)->Apply(sizes);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
