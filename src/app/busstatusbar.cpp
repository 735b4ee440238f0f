/*
 * Shows the condition of the bus link as text in permanent status bar labels. Nothing is pushed
 * into it: a repeating timer calls refresh(), which reads the application state, the health
 * counters, the link and the optional activity callbacks. It keeps references and pointers to
 * these and owns none of them, so they must live as long as the timer runs.
 */
#include "busstatusbar.h"

#include "appstate.h"
#include "bushealth.h"
#include "gatewaylink.h"
#include "linkwatch.h"

#include <QLabel>
#include <QStatusBar>

BusStatusBar::BusStatusBar(QStatusBar &bar, const AppState &state, const BusHealth &health, GatewayLink &link,
                           const LinkWatch *watch)
    : QObject(&bar), m_state(state), m_health(health), m_link(link), m_watch(watch),
      m_channel(addLabel(bar, "StatusChannel")), m_busMode(addLabel(bar, "StatusBusMode")),
      m_linkState(addLabel(bar, "StatusLinkState")), m_rate(addLabel(bar, "StatusRate")),
      m_faults(addLabel(bar, "StatusFaults", true)), m_recording(addLabel(bar, "StatusRecording"))
{
    m_timer.setInterval(RefreshInterval);
    connect(&m_timer, &QTimer::timeout, this, &BusStatusBar::refresh);
    m_timer.start();
    // Fills the labels without waiting for the first tick. The activity callbacks are still empty
    // at this point, so each one is tested before it is called.
    refresh();
}

QLabel *BusStatusBar::addLabel(QStatusBar &bar, const char *name, bool stretch)
{
    auto *label = new QLabel(&bar);
    label->setObjectName(QLatin1String(name));
    bar.addPermanentWidget(label, stretch ? 1 : 0);
    return label;
}

void BusStatusBar::refresh()
{
    const auto show = [](QLabel *label, const QString &text) {
        if (label->text() != text)
            label->setText(text);
    };
    show(m_channel, BusStatusText::channel(m_state.commPort, m_link.modComm().devicePath(m_state.commPort),
                                           m_link.udp().gatewayAddress()));
    // Unknown never overwrites the remembered mode, so closing the channel leaves the last real
    // one for the label below and for lastBus().
    if (m_state.busMode != BusMode::Unknown)
        m_lastBus = m_state.busMode;
    show(m_busMode, m_state.busMode == BusMode::Unknown && m_lastBus != BusMode::Unknown
                        ? BusStatusText::busMode(m_lastBus) + QStringLiteral(" (last reported)")
                        : BusStatusText::busMode(m_state.busMode));
    show(m_linkState, stateText());
    const bool recording = m_activity.recording && m_activity.recording();
    show(m_recording, recording ? QStringLiteral("recording the bus") : QString());
    show(m_rate, BusStatusText::traffic(m_health, m_state.linkMode, m_state.busMode));
    show(m_faults, BusStatusText::faults(m_health.cutFrames(), m_health.wrongCheckBytes()));
}

QString BusStatusBar::stateText() const
{
    // An update and a replay run from the idle window: its link state alone would say "idle".
    if (m_activity.firmwareUpdate && m_activity.firmwareUpdate())
        return QStringLiteral("firmware update");
    // Tested after the firmware update, which therefore wins if both callbacks return true.
    if (m_activity.replaying && m_activity.replaying())
        return QStringLiteral("replaying a bus capture");
    return BusStatusText::state(m_state.linkMode, m_watch && m_watch->retrying());
}
