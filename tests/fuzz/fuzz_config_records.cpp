#include "configlink.h"
#include "configmessages.h"
#include "eventlog.h"
#include "fuzzharness.h"
#include "replysplitter.h"
#include "tappctflag.h"

// What the gateway sends on the configuration link. An input is a seed byte, then the bytes received; the
// seed cuts them into reads of 1 to 97 bytes, as TCP might deliver them. Every read goes through the
// splitter and every message it hands out is read as a device record into a laid-out table.
//
// Must hold: the messages, joined with what is left held, are exactly the bytes received; nothing is held
// beyond the splitter's limit; every value read lies between quotes of its message; and the table stays
// sound (the decoders' invariants).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using FuzzHarness::require;
    FuzzHarness::ensureApplication();
    if (size == 0)
        return 0;
    // A log costs a zeroed chunk of a MiB to start; one serves many inputs (what it holds changes nothing).
    static std::unique_ptr<EventLog> log;
    if (!log || log->text().size() > (qint64(4) << 20))
        log = std::make_unique<EventLog>();
    DeviceTable table;
    TelegramStore rowTlg;
    TapPctFlag box;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    layOut(table);
    ConfigLink link(*log, table, box);

    const QByteArray stream(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    quint32 cut = data[0] * 2654435761u + 1;
    ReplySplitter splitter;
    QByteArray joined;
    const auto readRecord = [&](const QByteArray &message) {
        require(!message.isEmpty(), "an empty message");
        joined += message;
        for (const QByteArray &key : {ConfigMessages::deviceKey, ConfigMessages::typeKey,
                                      ConfigMessages::maxpKey, ConfigMessages::descrKey}) {
            const QByteArray value = ConfigMessages::getKeyValue(message, key);
            require(!value.contains('"'), "a value holds a quote");
            require(value.isEmpty() || message.contains('"' + value + '"'), "a value is not in its message");
        }
        link.getRowDevice(message);
    };
    for (qsizetype at = 0; at < stream.size();) {
        cut = cut * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (cut >> 16) % 97, stream.size() - at);
        for (const QByteArray &message : splitter.take(QByteArrayView(stream).sliced(at, length)))
            readRecord(message);
        at += length;
    }
    const QByteArray held = splitter.flush();
    require(held.size() <= ReplySplitter::maxHeld + 97, "held beyond the limit");
    require(joined + held == stream, "bytes lost or changed by the splitter");
    if (!held.isEmpty())
        link.getRowDevice(held);

    table.flushChanges();
    FuzzHarness::checkInvariants(table, rowTlg, [](const QByteArray &, int) { return false; });
    return 0;
}
