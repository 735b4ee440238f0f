#pragma once

#include <QTimer>
#include <QWidget>

#include <chrono>

class BusLoadChart;
class BusLoadSeries;
class QLabel;

// View > "Bus load": a window of its own beside the main one with the bus load chart and a line that sums
// it up, refreshed every RefreshInterval while it is shown.
class BusLoadWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshInterval{1000};

    BusLoadWindow(const BusLoadSeries &series, QWidget *parent);

    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    const BusLoadSeries &m_series;
    QLabel *m_summary;
    BusLoadChart *m_chart;
    QTimer m_timer;
};
