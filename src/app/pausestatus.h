#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class LogView;
class QLabel;
class QStatusBar;

// "paused: N new lines" in the status bar while the log's view is paused: the lines that came since, and
// that the view will show once it goes on. Refreshed every RefreshInterval on the window's next paint beat,
// never per line; hidden while the view is not paused.
class PauseStatus : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshInterval{250};

    PauseStatus(QStatusBar &bar, const LogView &view);

    void refresh();

private:
    const LogView &m_view;
    QLabel *m_label;
    QTimer m_timer;
};
