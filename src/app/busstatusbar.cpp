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
      m_faults(addLabel(bar, "StatusFaults", true))
{
    m_timer.setInterval(RefreshInterval);
    connect(&m_timer, &QTimer::timeout, this, &BusStatusBar::refresh);
    m_timer.start();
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
    show(m_busMode, BusStatusText::busMode(m_state.busMode));
    show(m_linkState, BusStatusText::state(m_state.linkMode, m_watch && m_watch->retrying()));
    show(m_rate, BusStatusText::rate(m_health.telegramsPerSecond(), m_state.busMode));
    show(m_faults, BusStatusText::faults(m_health.cutFrames(), m_health.wrongCheckBytes()));
}
