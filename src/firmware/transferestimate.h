#pragma once

#include <QString>

#include <chrono>

// What a transfer of some blocks should take: the gateway answers a block within the next tick of the
// receive loop, and on a serial line each block's 101 bytes must first cross the wire.
namespace TransferEstimate {

constexpr std::chrono::milliseconds Tick{2};

std::chrono::milliseconds expected(int blocks, bool udp, qint32 baud);

// One line for the log: the blocks to send and the expected time on the link.
QString summary(int blocks, bool udp, qint32 baud);

} // namespace TransferEstimate
