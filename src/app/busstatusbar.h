#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class Core;
class QLabel;
class QStatusBar;

// The bus health in the window's status bar: channel, bus mode, what runs, telegrams a second, the fault
// counts and a recording, each in a label of its own. Refreshed every RefreshInterval on the window's next
// paint beat, never per telegram, and whenever what runs changes.
class BusStatusBar : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshInterval{250};

    BusStatusBar(QStatusBar &bar, const Core &core);

    void refresh();

private:
    QLabel *addLabel(QStatusBar &bar, const char *name, bool stretch = false);

    const Core &m_core;
    QLabel *m_channel;
    QLabel *m_busMode;
    QLabel *m_linkState;
    QLabel *m_rate;
    QLabel *m_faults;
    QLabel *m_recording;
    QTimer m_timer;
};
