#pragma once

#include "linkrig.h"
#include "sessionparts.h"
#include "tablefixture.h"

// A session's parts on a fake gateway of the given kind, the device table laid out as at start-up.
struct SessionRig : LinkRig, SessionParts
{
    explicit SessionRig(FakeGateway::Kind kind) : LinkRig(kind), SessionParts(state, link, log, frontend)
    {
        layOut(table);
    }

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
        if (channel().TryConnect(state.comBaud) != 0)
            return false;
        state.linkMode = LinkMode::Session;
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
};
