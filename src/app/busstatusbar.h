#pragma once

#include "appstate.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class BusHealth;
class GatewayLink;
class LinkWatch;
class QLabel;
class QStatusBar;

// The bus health in the window's status bar: channel, bus mode, session state, telegrams a second and
// the fault counts, each in a label of its own. Refreshed every RefreshInterval, never per telegram.
class BusStatusBar : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshInterval{250};

    // `watch` may be null: then the state never reads "reconnecting".
    BusStatusBar(QStatusBar &bar, const AppState &state, const BusHealth &health, GatewayLink &link,
                 const LinkWatch *watch);

    // What runs beside the link, which the link's state alone does not tell.
    struct Activity
    {
        std::function<bool()> firmwareUpdate;
        std::function<bool()> replaying;
        std::function<bool()> recording;
    };
    void setActivity(Activity activity) { m_activity = std::move(activity); }

    void refresh();
    // The bus the gateway serves, or the one it last reported once the channel has closed.
    BusMode lastBus() const { return m_lastBus; }

private:
    QString stateText() const;

    QLabel *addLabel(QStatusBar &bar, const char *name, bool stretch = false);

    const AppState &m_state;
    const BusHealth &m_health;
    GatewayLink &m_link;
    const LinkWatch *m_watch;
    QLabel *m_channel;
    QLabel *m_busMode;
    QLabel *m_linkState;
    QLabel *m_rate;
    QLabel *m_faults;
    QLabel *m_recording;
    QTimer m_timer;
    Activity m_activity;
    // The bus the gateway last said it serves: closing the channel forgets it, the operator still wants it.
    BusMode m_lastBus = BusMode::Unknown;
};
