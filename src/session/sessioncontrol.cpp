#include "sessioncontrol.h"

#include "activitystate.h"
#include "appstate.h"
#include "channeldispatch.h"
#include "eventlog.h"
#include "receiveloop.h"

#include <QScopedValueRollback>

SessionControl::SessionControl(AppState &state, ActivityState &activity, ChannelDispatch &dispatch,
                               EventLog &log, ReceiveLoop &loop)
    : m_state(state), m_activity(activity), m_dispatch(dispatch), m_log(log), m_loop(loop)
{}

SessionControl::Opening SessionControl::openClicked()
{
    const Activity before = m_activity.current();
    if (m_running || !m_activity.start(Activity::Opening))
        return Opening::NotStarted;
    const QScopedValueRollback<bool> running(m_running, true);
    m_loop.stop();
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult != 0) {
        m_dispatch.CloseChannel();
        m_activity.become(before);
        return Opening::NotReached;
    }

    m_state.linkMode = LinkMode::Session;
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
        if (!isAcknowledgement(rxData))
            m_state.linkMode = LinkMode::Idle;
    }

    if (m_state.linkMode == LinkMode::Session) {
        m_activity.become(Activity::Session);
        m_log.LogPrint("START connection");
        m_loop.start();
        return Opening::Opened;
    }
    m_log.LogPrint("K.O. - communication failed...");
    m_dispatch.Flush();
    m_dispatch.CloseChannel();
    m_activity.become(before);
    return Opening::Refused;
}

void SessionControl::closeClicked()
{
    if (m_running || m_state.linkMode != LinkMode::Session)
        return;
    m_loop.stop();
    m_dispatch.CloseChannel();
    m_state.linkMode = LinkMode::Idle;
    m_activity.end();
    m_log.LogPrint("END connection");
}

qint16 SessionControl::queryClicked()
{
    if (m_running || !m_activity.start(Activity::Query))
        return 1;
    const QScopedValueRollback<bool> running(m_running, true);
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult == 0)
        m_dispatch.Flush();
    m_dispatch.CloseChannel();
    m_activity.end();
    return connectResult;
}
