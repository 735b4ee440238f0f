#include "fuzzharness.h"
#include "scsdecoder.h"

// Only whole command frames are learned: seven bytes from A8 to A3 with 00 as byte 3, in a switch or
// dimming slot.
static bool wholeScsTelegram(const QByteArray &t, int slot)
{
    const bool scsSlot = slot == TelegramStore::SwitchOn || slot == TelegramStore::SwitchOff ||
                         slot == TelegramStore::DimUp || slot == TelegramStore::DimDown;
    return scsSlot && t.size() == Scs::frameSize && quint8(t.at(0)) == Scs::startByte &&
           quint8(t.at(2)) == Scs::commandMark && quint8(t.at(6)) == Scs::endByte;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzHarness::run(data, size, decodeScsTlg, wholeScsTelegram);
}
