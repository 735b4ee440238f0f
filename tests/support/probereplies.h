#pragma once

#include "appstate.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What a gateway may answer to "@q", and what the probe makes of it: the table that the tests of the probe,
// of the query and of the tool against the simulator all run.
struct ProbeReply
{
    const char *name;
    // The whole reply; empty: the gateway sends nothing.
    QByteArray reply;
    // Sent in two halves, PieceGap apart.
    bool inTwoPieces;
    // The log lines the probe writes, after the channel's opening lines.
    QByteArray log;
    // The bus the probe takes from the version; nothing: busMode and the caption stay as they were.
    std::optional<BusMode> busMode;
    // The connect's result.
    qint16 result;

    // Well inside the probe's wait of 5 units of 100 ms, also on a busy machine.
    static constexpr std::chrono::milliseconds PieceGap{100};

    QList<QByteArray> pieces() const
    {
        if (reply.isEmpty())
            return {};
        if (!inTwoPieces)
            return {reply};
        return {reply.left(reply.size() / 2), reply.mid(reply.size() / 2)};
    }
    // The captions the probe shows.
    QList<QString> captions() const
    {
        if (!busMode)
            return {};
        return {*busMode == BusMode::Knx ? QStringLiteral("Ponteva - KNX MODE")
                                         : QStringLiteral("Ponteva - SCS MODE")};
    }
};

inline QList<ProbeReply> probeReplies()
{
    const QByteArray failed = "K.O. - communication failed...\r\n";
    return {
        {"qk and KNX 2.1", "qkKNX 2.1", false,
         "response: qkKNX 2.1\r\nOK!! - firmware version is KNX 2.1\r\n", BusMode::Knx, 0},
        {"qk and SCS 1.0", "qkSCS 1.0", false,
         "response: qkSCS 1.0\r\nOK!! - firmware version is SCS 1.0\r\n", BusMode::Scs, 0},
        {"qk and knx in lower case", "qkknx 9", false,
         "response: qkknx 9\r\nOK!! - firmware version is knx 9\r\n", BusMode::Scs, 0},
        {"qk alone", "qk", false, "response: qk\r\nOK!! \r\n", std::nullopt, 0},
        {"k and KNX", "kKNX", false, "response: kKNX\r\nOK!! - firmware version is KNX\r\n", BusMode::Knx, 0},
        {"k and a line end", "k\r\n", false, "response: k\r\n\r\nOK!! - firmware version is \r\n\r\n",
         BusMode::Scs, 0},
        {"q alone", "q", false, "response: q\r\n" + failed, std::nullopt, 1},
        {"upper-case K", "qKKNX", false, "response: qKKNX\r\n" + failed, std::nullopt, 1},
        {"blank before k", " kKNX", false, "response:  kKNX\r\n" + failed, std::nullopt, 1},
        {"nothing", "", false, "response: \r\n" + failed, std::nullopt, 1},
        {"in two pieces", "qkSCS 1.0", true, "response: qkSCS 1.0\r\nOK!! - firmware version is SCS 1.0\r\n",
         BusMode::Scs, 0},
    };
}
