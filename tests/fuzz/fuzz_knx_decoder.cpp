#include "fuzzharness.h"
#include "knxdecoder.h"

// Only whole group telegrams are learned: a decoded control byte, a paired group address, and every byte
// up to the check byte that the length nibble announces.
static bool wholeKnxTelegram(const QByteArray &t, int slot)
{
    if (slot == TelegramStore::Unused || t.size() < Knx::minimumSize)
        return false;
    const quint8 control = quint8(t.at(0));
    const qsizetype n = quint8(t.at(5)) & 0x0F;
    return (control == 0xB4 || control == 0xB8 || control == 0xBC) && t.at(4) != 0 &&
           t.size() >= Knx::payloadStart + n + 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzHarness::run(data, size, decodeKnxTlg, wholeKnxTelegram);
}
