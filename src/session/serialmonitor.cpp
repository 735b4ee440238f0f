#include "serialmonitor.h"

#include "activitystate.h"
#include "appstate.h"
#include "channeldispatch.h"
#include "eventlog.h"
#include "receiveloop.h"

#include <QScopedValueRollback>

SerialMonitor::SerialMonitor(AppState &state, ActivityState &activity, ChannelDispatch &dispatch,
                             EventLog &log, ReceiveLoop &loop)
    : m_state(state), m_activity(activity), m_dispatch(dispatch), m_log(log), m_loop(loop)
{}

void SerialMonitor::serMonitorClicked()
{
    if (m_running)
        return;
    const QScopedValueRollback<bool> running(m_running, true);
    // A session is ended with its own button; a firmware transfer holds the channel and the timer.
    if (m_activity.is(Activity::Monitor))
        monitorOff();
    else if (m_activity.start(Activity::Monitor))
        monitorOn();
}

void SerialMonitor::monitorOn()
{
    m_loop.stop();
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult != 0) {
        m_dispatch.Flush();
        m_dispatch.CloseChannel();
        m_activity.end();
        return;
    }
    m_state.linkMode = LinkMode::Monitor;
    m_log.LogPrint("START serial ascii monitor mode");
    m_dispatch.WriteBuf(QByteArrayLiteral("@MA"));
    m_log.LogPrintContSer("@MA");
    // Whatever the gateway answers, even nothing, the monitor runs.
    const QByteArray rxData = m_dispatch.ReadWait(ReplyLength, ReplyTimeout);
    m_log.LogPrint(rxData);
    m_loop.start();
}

void SerialMonitor::monitorOff()
{
    m_loop.stop();
    m_dispatch.CloseChannel();
    m_state.linkMode = LinkMode::Idle;
    m_activity.end();
    m_log.LogPrint("END serial monitor mode");
}

void SerialMonitor::keyTyped(char code)
{
    // Outside monitor mode keys are dropped, so they cannot mix with a session's or an update's
    // bytes.
    if (m_state.linkMode == LinkMode::Monitor)
        m_dispatch.WriteBuf(QByteArray(1, code));
}
