#pragma once

#include "coreparts.h"
#include "linkrig.h"
#include "tablefixture.h"

// The tool's core on a fake gateway of the given kind.
struct CoreOnGateway
{
    // The firmware image goes to `imageFile` (the working folder's "temp.bin" by default).
    explicit CoreOnGateway(FakeGateway::Kind kind, const QString &imageFile = {})
        : gateway(kind), core(frontend, options(gateway, imageFile))
    {}

    static Core::Options options(const FakeGateway &gateway, const QString &imageFile)
    {
        Core::Options options;
        options.udpPorts = UdpPorts{0, gateway.udpPort()};
        if (!imageFile.isEmpty())
            options.firmwareImage = imageFile;
        return options;
    }

    FakeGateway gateway;
    RecordingFrontend frontend;
    Core core;
};

// A session's parts on a fake gateway of the given kind, the device table as at start-up.
struct SessionRig : CoreOnGateway, CoreParts, LinkDriver
{
    explicit SessionRig(FakeGateway::Kind kind, const QString &imageFile = {})
        : CoreOnGateway(kind, imageFile), CoreParts(core), LinkDriver(gateway, state, log, link),
          activities(core.activity())
    {}

    // The gateway acknowledges the probe with `probeReply` and each opening command with its reply.
    void answerOpening(const QByteArray &probeReply = "qkKNX 2.1", const QList<QByteArray> &replies = {})
    {
        gateway.answer("@q", {probeReply});
        for (qsizetype i = 0; i < qsizetype(SessionControl::OpeningSteps.size()); ++i) {
            const auto &step = SessionControl::OpeningSteps[std::size_t(i)];
            const QByteArray command = step.writes[0].toByteArray() + step.writes[1].toByteArray();
            const QByteArray reply = i < replies.size() ? replies[i] : QByteArray("k");
            gateway.answer(command, reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply});
        }
    }

    // A session as "Open channel" leaves it, but opened without the opening's waits: connected and
    // identified as `probeReply` says, linkMode 2, the receive loop stopped so that a test ticks it by hand.
    [[nodiscard]] bool sessionOn(const QByteArray &probeReply = "qkKNX 2.1")
    {
        gateway.answer("@q", {probeReply});
        if (!core.activity().start(Activity::Opening))
            return false;
        if (channel().TryConnect(state.comBaud) != 0) {
            core.activity().end();
            return false;
        }
        state.linkMode = LinkMode::Session;
        core.activity().become(Activity::Session);
        mark = log.text().size();
        return true;
    }

    // Frames as the gateway forwards them: a length byte before each.
    static QByteArray framed(const QList<QByteArray> &payloads)
    {
        QByteArray bytes;
        for (const QByteArray &payload : payloads)
            bytes += char(payload.size()) + payload;
        return bytes;
    }

    ActivityRecorder activities;
};
