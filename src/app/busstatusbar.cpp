/*
 * Shows the core's bus state as short texts in a window's status bar. The constructor makes the
 * labels and starts a repeating timer; a timeout does not refresh by itself but asks the window's
 * beat for a turn, and refresh() then reads the core afresh. No state is copied here: the texts in
 * the labels are all that stays from one refresh to the next.
 */
#include "busstatusbar.h"

#include "core.h"
#include "paintbeat.h"
#include "windowbeat.h"

#include <QLabel>
#include <QStatusBar>

// The labels join the bar while the members are initialised, so the order of their declarations in
// the class is their order in the bar.
BusStatusBar::BusStatusBar(QStatusBar &bar, const Core &core)
    : QObject(&bar), m_core(core), m_channel(addLabel(bar, "StatusChannel")),
      m_busMode(addLabel(bar, "StatusBusMode")), m_linkState(addLabel(bar, "StatusLinkState")),
      m_rate(addLabel(bar, "StatusRate")), m_faults(addLabel(bar, "StatusFaults", true)),
      m_recording(addLabel(bar, "StatusRecording"))
{
    m_timer.setInterval(RefreshInterval);
    // On the window's paint beat, so that the labels are painted in the same pass as the live views.
    connect(&m_timer, &QTimer::timeout, this,
            [this, &bar] { windowBeat(bar).ask(this, [this] { refresh(); }); });
    m_timer.start();
    // Fills the labels at once instead of leaving them blank until the first timeout.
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
    const AppState &state = m_core.state();
    const BusMode lastBus = m_core.lastBus();
    show(m_channel, BusStatusText::channel(state.commPort, m_core.serialDevice(state.commPort),
                                           m_core.gatewayAddress()));
    // The last reported mode stands in only while the current one is Unknown; plain Unknown shows
    // when there is no earlier report either.
    show(m_busMode, state.busMode == BusMode::Unknown && lastBus != BusMode::Unknown
                        ? BusStatusText::busMode(lastBus) + QStringLiteral(" (last reported)")
                        : BusStatusText::busMode(state.busMode));
    show(m_linkState, ActivityState::text(m_core.activity().current()));
    show(m_recording, m_core.recording() ? QStringLiteral("recording the bus") : QString());
    show(m_rate, BusStatusText::traffic(m_core.busHealth(), state.linkMode, state.busMode));
    show(m_faults,
         BusStatusText::faults(m_core.busHealth().cutFrames(), m_core.busHealth().wrongCheckBytes()));
}
