#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

struct AppState;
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

    void refresh();

private:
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
    QTimer m_timer;
};
