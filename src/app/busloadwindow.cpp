/*
 * Shows a bus load series as a summary text above a chart, in a window of its own. A timer that
 * runs only while the window is shown reads the series anew, so a hidden window costs no
 * refreshes.
 */
#include "busloadwindow.h"

#include "busloadchart.h"
#include "busloadseries.h"

#include <QLabel>
#include <QVBoxLayout>

// The series is held by reference and must outlive the window.
BusLoadWindow::BusLoadWindow(const BusLoadSeries &series, QWidget *parent)
    : QWidget(parent, Qt::Window), m_series(series), m_summary(new QLabel(this)),
      m_chart(new BusLoadChart(this))
{
    setObjectName(QStringLiteral("BusLoad"));
    setWindowTitle(QStringLiteral("Bus load - Ponteva"));
    m_summary->setObjectName(QStringLiteral("BusLoadSummary"));
    m_summary->setWordWrap(true);
    m_chart->setObjectName(QStringLiteral("BusLoadChart"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_chart, 1);
    resize(800, 420);
    m_timer.setInterval(RefreshInterval);
    connect(&m_timer, &QTimer::timeout, this, &BusLoadWindow::refresh);
}

void BusLoadWindow::refresh()
{
    // One snapshot serves both, so text and chart agree.
    const BusLoadSeries::Snapshot shot = m_series.snapshot();
    m_summary->setText(BusLoadText::summary(shot));
    m_chart->setSnapshot(shot);
}

void BusLoadWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer first fires after a whole interval; without this call old content would show until
    // then.
    refresh();
    m_timer.start();
}

void BusLoadWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}
