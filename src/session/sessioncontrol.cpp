/*
 * Runs the operator's open, close and query actions as blocking sequences on the shared channel.
 * Open and query both pass mayStart() first and then hold m_running for their whole length. During
 * the opening linkMode doubles as the verdict: it is set to Session before the first command and
 * drops to Idle on a refusal. The receive loop starts only after a successful opening, and closing
 * stops it before the channel goes.
 */
#include "sessioncontrol.h"

#include "appstate.h"
#include "channeldispatch.h"
#include "eventlog.h"
#include "frontend.h"
#include "receiveloop.h"

#include <QScopedValueRollback>

SessionControl::SessionControl(AppState &state, ChannelDispatch &dispatch, EventLog &log, Frontend &frontend,
                               ReceiveLoop &loop)
    : m_state(state), m_dispatch(dispatch), m_log(log), m_frontend(frontend), m_loop(loop)
{}

bool SessionControl::mayStart() const
{
    // A firmware transfer runs from the idle window on the same channel and timer; a replay writes the same
    // log and table.
    return !m_running && m_state.linkMode == LinkMode::Idle && m_state.fwState == 0 && !m_state.replaying;
}

void SessionControl::openClicked()
{
    if (!mayStart())
        return;
    // The rollback puts m_running back to false on every return below, failures included.
    const QScopedValueRollback<bool> running(m_running, true);
    m_loop.stop();
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult != 0) {
        m_dispatch.CloseChannel();
        return;
    }

    m_state.linkMode = LinkMode::Session;
    // With step 1 refused, step 2 still goes out, but even its acknowledgement does not set the
    // mode back to Session, so the loop breaks before "@F0".
    for (const OpeningStep &step : OpeningSteps) {
        if (!step.always && m_state.linkMode != LinkMode::Session)
            break;
        for (QByteArrayView bytes : step.writes) {
            if (!bytes.isEmpty())
                m_dispatch.WriteBuf(bytes.toByteArray());
        }
        m_log.LogPrintContSer(step.echo.toByteArray());
        // Frames after the last acknowledgement stay received, for the receive loop once it starts.
        const QByteArray rxData = step.framesFollow ? m_dispatch.ReadReply(ReplyLength, ReplyTimeout)
                                                    : m_dispatch.ReadWait(ReplyLength, ReplyTimeout);
        m_log.LogPrint(rxData);
        // An empty reply does not begin with "k" either, so silence until the timeout counts as a
        // refusal.
        if (!isAcknowledgement(rxData))
            m_state.linkMode = LinkMode::Idle;
    }

    if (m_state.linkMode == LinkMode::Session) {
        m_frontend.showLinkMode(LinkMode::Session);
        m_log.LogPrint("START connection");
        m_loop.start();
        return;
    }
    m_log.LogPrint("K.O. - communication failed...");
    m_dispatch.Flush();
    m_dispatch.CloseChannel();
}

void SessionControl::closeClicked()
{
    if (m_running || m_state.linkMode != LinkMode::Session)
        return;
    m_loop.stop();
    m_dispatch.CloseChannel();
    m_state.linkMode = LinkMode::Idle;
    m_frontend.showLinkMode(LinkMode::Idle);
    m_log.LogPrint("END connection");
}

qint16 SessionControl::queryClicked()
{
    // Nonzero like a failed connect, so a caller testing for 0 takes a blocked query as no answer.
    if (!mayStart())
        return 1;
    const QScopedValueRollback<bool> running(m_running, true);
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult == 0)
        m_dispatch.Flush();
    m_dispatch.CloseChannel();
    return connectResult;
}
