/*
 * Keeps a permanent label in the status bar that counts the lines arriving during a pause. The
 * view's pausedChanged signal starts and stops a timer, whose ticks ask the window's paint beat
 * for a refresh. Each refresh reads the view afresh instead of keeping a count here.
 */
#include "pausestatus.h"

#include "logview.h"
#include "paintbeat.h"
#include "windowbeat.h"

#include <QLabel>
#include <QStatusBar>

PauseStatus::PauseStatus(QStatusBar &bar, const LogView &view)
    : QObject(&bar), m_view(view), m_label(new QLabel(&bar))
{
    m_label->setObjectName(QStringLiteral("StatusPaused"));
    bar.insertPermanentWidget(0, m_label);
    m_label->hide();
    m_timer.setInterval(RefreshInterval);
    // On the window's paint beat, so that the label is painted in the same pass as the live views.
    connect(&m_timer, &QTimer::timeout, this,
            [this] { windowBeat(*m_label).ask(this, [this] { refresh(); }); });
    connect(&view, &LogView::pausedChanged, this, [this](bool paused) {
        if (paused)
            m_timer.start();
        else
            m_timer.stop();
        refresh();
    });
}

void PauseStatus::refresh()
{
    const bool paused = m_view.isPaused();
    if (paused) {
        const QString text = QStringLiteral("paused: %1 new lines").arg(m_view.shown().newWhilePaused());
        if (m_label->text() != text)
            m_label->setText(text);
    }
    // A refresh already asked for when the pause ends does no harm: it finds the view running and
    // hides the label.
    m_label->setVisible(paused);
}
