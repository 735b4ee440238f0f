#include "linkwatch.h"

#include "activitystate.h"
#include "appstate.h"
#include "eventlog.h"
#include "gatewaylink.h"
#include "liveclock.h"
#include "serialmonitor.h"
#include "sessioncontrol.h"

#include <QScopedValueRollback>

LinkWatch::LinkWatch(AppState &state, ActivityState &activity, GatewayLink &link, SessionControl &session,
                     EventLog &log, const LiveClock &clock, QObject *parent)
    : QObject(parent), m_state(state), m_activity(activity), m_link(link), m_session(session), m_log(log),
      m_clock(clock), m_ping(link.modComm())
{
    m_retry.setInterval(RetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &LinkWatch::attempt);
    connect(&m_ping, &GatewayPing::finished, this, &LinkWatch::pinged);
    connect(&m_link.serial(), &SerialChannel::portLost, this, [this] {
        // A port whose device is gone fails every read as fast as it is asked: the monitor ends too.
        if (m_state.linkMode == LinkMode::Monitor && m_monitor && !m_monitorLossPending) {
            m_monitorLossPending = true;
            QTimer::singleShot(0, this, &LinkWatch::endLostMonitor);
        }
        lost(QStringLiteral("%1 lost: the serial device is gone").arg(channelName()));
    });
    connect(&m_link.udp(), &UdpChannel::gatewayUnreachable, this, [this](const QString &why) {
        if (m_state.commPort == CommPort::Udp)
            lost(QStringLiteral("%1 lost: %2").arg(channelName(), why));
    });
}

QString LinkWatch::channelName() const
{
    if (m_state.commPort == CommPort::Udp)
        return QStringLiteral("UDP gateway %1").arg(m_link.udp().gatewayAddress());
    return QStringLiteral("COM%1 (%2)")
        .arg(m_state.commPort)
        .arg(m_link.modComm().devicePath(m_state.commPort));
}

void LinkWatch::setReconnect(bool on)
{
    m_reconnect = on;
    if (!on)
        stopRetrying();
}

void LinkWatch::stopRetrying()
{
    m_ping.cancel();
    if (!m_retry.isActive())
        return;
    m_retry.stop();
    if (m_activity.is(Activity::Reconnecting))
        m_activity.end();
    emit retryingChanged(false);
}

std::chrono::milliseconds LinkWatch::backedOff(std::chrono::milliseconds interval)
{
    // From 2000 ms the steps are 4000, 8000, 16000, 32000 and then 60000, since 64000 exceeds the
    // maximum.
    return std::min(2 * interval, MaxRetryInterval);
}

void LinkWatch::lost(const QString &why)
{
    // Only an open session is watched; the monitor and an update have their own ways to end.
    if (m_state.linkMode != LinkMode::Session || !m_lossPending.isEmpty())
        return;
    // A non-empty reason doubles as the pending flag: later reports are ignored until
    // closeLostSession() takes it, so the first reason is the one logged.
    m_lossPending = why;
    // Noticed inside a read: the session is closed once that read and the tick around it are done.
    QTimer::singleShot(0, this, &LinkWatch::closeLostSession);
}

void LinkWatch::closeLostSession()
{
    if (m_link.busy() || m_session.running()) {
        QTimer::singleShot(BusyRecheck, this, &LinkWatch::closeLostSession);
        return;
    }
    const QString why = std::exchange(m_lossPending, QString());
    if (m_state.linkMode != LinkMode::Session)
        return; // closed meanwhile
    m_log.LogPrint(why);
    m_session.closeClicked();
    if (!m_reconnect)
        return;
    if (!m_activity.start(Activity::Reconnecting))
        return;
    m_attempts = 0;
    m_attemptLogged = false;
    m_retry.start(RetryInterval);
    emit retryingChanged(true);
}

void LinkWatch::endLostMonitor()
{
    // serMonitorClicked() does nothing while an earlier click is still being handled, so the call
    // is put off until it would take effect.
    if (m_link.busy() || m_monitor->running()) {
        QTimer::singleShot(BusyRecheck, this, &LinkWatch::endLostMonitor);
        return;
    }
    m_monitorLossPending = false;
    if (m_state.linkMode != LinkMode::Monitor)
        return;
    m_log.LogPrint(QStringLiteral("%1 lost: the serial device is gone").arg(channelName()));
    // This click toggles the monitor, so the mode test above is what keeps it from switching one
    // on.
    m_monitor->serMonitorClicked();
}

void LinkWatch::attempt()
{
    if (m_reopening || m_ping.running())
        return;
    // Something else has taken the link meanwhile.
    if (!m_activity.is(Activity::Reconnecting) || m_session.running()) {
        stopRetrying();
        return;
    }
    ++m_attempts;
    const qint64 now = m_clock.steadyMs();
    if (!m_attemptLogged || now - m_lastAttemptLog >= AttemptLogInterval.count()) {
        m_log.LogPrint(QStringLiteral("reconnecting to %1: attempt %2").arg(channelName()).arg(m_attempts));
        m_lastAttemptLog = now;
        m_attemptLogged = true;
    }
    if (m_state.commPort == CommPort::Udp)
        m_ping.pingUdp(m_link.udp().gatewayAddress(), m_link.udp().ports());
    else
        m_ping.pingSerial(m_state.commPort, m_state.comBaud);
}

void LinkWatch::pinged(bool answered)
{
    if (!answered || !m_retry.isActive() || !m_activity.is(Activity::Reconnecting))
        return;
    const QScopedValueRollback<bool> reopening(m_reopening, true);
    m_session.openClicked();
    if (m_state.linkMode != LinkMode::Session) {
        // There, but not taking the opening (busy, or in another mode): each opening sent costs it, so
        // the next comes later.
        if (m_retry.isActive())
            m_retry.start(backedOff(m_retry.intervalAsDuration()));
        return;
    }
    m_log.LogPrint(QStringLiteral("link back after %1 attempt(s)").arg(m_attempts));
    stopRetrying();
}
