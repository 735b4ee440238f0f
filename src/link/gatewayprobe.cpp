/*
 * Sends "@q", reads for up to 5 wait units of 100 ms, and turns the reply into a Result. A
 * reported version also sets busMode and the caption.
 */
#include "gatewayprobe.h"

#include "appstate.h"
#include "channel.h"
#include "eventlog.h"
#include "frontend.h"

GatewayProbe::GatewayProbe(AppState &state, EventLog &log, Frontend &frontend)
    : m_state(state), m_log(log), m_frontend(frontend)
{}

GatewayProbe::Result GatewayProbe::run(Channel &channel, OnWriteFailure onWriteFailure)
{
    if (!channel.WriteBuf(QByteArrayLiteral("@q")) && onWriteFailure == OnWriteFailure::Stop)
        return Result::WriteFailed;
    // Far shorter than ReplyLength, so the read gathers whatever comes within its whole budget.
    QByteArray reply = channel.ReadWait(ReplyLength, ReplyTimeout);
    m_log.LogPrint(QByteArrayLiteral("response: ") + reply);

    // Brings both reply forms to one: "qkKNX" becomes "kKNX", whose version is "KNX".
    if (reply.startsWith("qk"))
        reply.remove(0, 1);
    if (!reply.startsWith('k')) {
        m_log.LogPrint("K.O. - communication failed...");
        // Bytes that came late must not be read as the reply to a later command.
        channel.Flush();
        if (reply.isEmpty())
            m_log.LogPrint(channel.silenceHint());
        return Result::NoAnswer;
    }
    // A bare "k" counts as answered too, but leaves busMode and the caption unchanged.
    if (reply.size() > 1) {
        const QByteArray version = reply.mid(1);
        m_version = version;
        m_log.LogPrint(QByteArrayLiteral("OK!! - firmware version is ") + version);
        const bool knx = version.startsWith("KNX");
        m_state.busMode = knx ? BusMode::Knx : BusMode::Scs;
        m_frontend.setCaption(knx ? Channel::KnxCaption : Channel::ScsCaption);
    } else {
        m_log.LogPrint("OK!! ");
    }
    return Result::Answered;
}
