/*
 * Turns the typed patterns and the chosen command into a FrameFilter for the log and shows how
 * many frames pass it. The controls exist only once build() has run, from the first show or from
 * showDevices(), so code that can run earlier tests for them. Edits lead to apply(), which either
 * hands over a new filter or shows what is wrong with the text. The count follows the filter's
 * changed signal and a timer that open() starts and dismiss() stops.
 */
#include "filterbar.h"

#include "framejournal.h"
#include "journaltexts.h"
#include "logbars.h"
#include "logfilter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The count of frames shown is refreshed at this pace while the bus writes, not per frame.
constexpr auto countInterval = 250ms;

} // namespace

FilterBar::FilterBar(LogFilter &filter, QAction &pause, QWidget *parent)
    : QWidget(parent), m_filter(filter), m_pauseAction(pause)
{
    setObjectName(QStringLiteral("FilterBar"));
    LogBars::setUp(*this);
    connect(&m_filter, &LogFilter::changed, this, &FilterBar::showCount);
    m_countTimer.setInterval(countInterval);
    connect(&m_countTimer, &QTimer::timeout, this, &FilterBar::showCount);
}

void FilterBar::build()
{
    m_patterns = new QLineEdit(this);
    m_patterns->setObjectName(QStringLiteral("FilterPatterns"));
    m_patterns->setPlaceholderText(QStringLiteral("Line/address, e.g. 0B/13, 0C/*"));
    m_patterns->setToolTip(QStringLiteral("Devices whose frames the log shows: line/address in hex, "
                                          "* for any, several separated by commas"));
    m_patterns->setClearButtonEnabled(true);
    m_patterns->installEventFilter(this);
    m_selected = LogBars::makeButton(this, "FilterSelectedRows", QStringLiteral("Selected rows"),
                                     QStringLiteral("Show the frames of the rows selected in the table"));
    m_command = new QComboBox(this);
    m_command->setObjectName(QStringLiteral("FilterCommand"));
    m_command->setToolTip(QStringLiteral("Show only the frames whose decoder read this"));
    // This item carries no data, which apply() takes as no restriction by command.
    m_command->addItem(QStringLiteral("any command"));
    for (const BusReading reading : JournalTexts::readings())
        m_command->addItem(JournalTexts::readingName(reading), int(reading));
    m_pause = LogBars::makeButton(this, "FilterPause", m_pauseAction.text(), m_pauseAction.toolTip());
    m_pause->setDefaultAction(&m_pauseAction);
    m_close = LogBars::makeButton(this, "FilterClose", QStringLiteral("Close"),
                                  QStringLiteral("Close and show the whole log (Esc)"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FilterStatus"));

    LogBars::layOut(*this, {m_patterns, m_selected, m_close}, {m_command, m_pause, m_status});

    // Connected only after the items are in: the first item added to an empty combo box becomes
    // current, which already emits currentIndexChanged.
    connect(m_patterns, &QLineEdit::textChanged, this, &FilterBar::apply);
    connect(m_command, &QComboBox::currentIndexChanged, this, &FilterBar::apply);
    connect(m_selected, &QToolButton::clicked, this, [this] {
        if (m_selectedKeys)
            showDevices(m_selectedKeys());
    });
    connect(m_close, &QToolButton::clicked, this, &FilterBar::dismiss);
}

// show() and hide() both come through here, so the controls are there however the bar is first
// shown.
void FilterBar::setVisible(bool visible)
{
    if (visible && !m_patterns)
        build();
    QWidget::setVisible(visible);
}

void FilterBar::open()
{
    // isHidden() asks about the bar itself, so it is right even while the window around it is not
    // on screen.
    const bool wasOpen = !isHidden();
    show();
    m_patterns->setFocus(Qt::ShortcutFocusReason);
    // Has to follow show(), as apply() does nothing for a hidden bar. The text and command of the
    // last use are still there and take effect again.
    apply();
    m_countTimer.start();
    if (!wasOpen)
        emit openChanged(true);
}

void FilterBar::dismiss()
{
    // Comes before the test for a hidden bar, so that the filter is dropped in either case.
    m_filter.clear();
    m_countTimer.stop();
    if (isHidden())
        return;
    hide();
    emit openChanged(false);
}

void FilterBar::showDevices(const QList<BusKey> &keys)
{
    QList<AddressPattern> patterns;
    for (const BusKey key : keys)
        patterns.append(AddressPattern::of(key));
    if (!m_patterns)
        build();
    // On an open bar a changed text already runs apply() through textChanged; on a hidden one that
    // call returns at once and open() applies the text.
    m_patterns->setText(FrameFilter::patternsText(patterns));
    open();
}

void FilterBar::apply()
{
    if (isHidden())
        return;
    const auto parsed = FrameFilter::parsePatterns(m_patterns->text());
    if (const auto *problem = std::get_if<QString>(&parsed)) {
        showProblem(*problem);
        return;
    }
    FrameFilter filter;
    filter.patterns = std::get<QList<AddressPattern>>(parsed);
    // An invalid QVariant is the "any command" item; the filter's reading then keeps its default.
    if (const QVariant reading = m_command->currentData(); reading.isValid())
        filter.reading = BusReading(reading.toInt());
    // The problem is cleared before the filter is set, because showCount(), which the filter's
    // changed signal runs, leaves the label alone while a problem stands.
    showProblem({});
    m_filter.setFilter(filter);
    showCount();
}

// An empty text ends the problem state but leaves the old message in the label, which the caller
// replaces through showCount().
void FilterBar::showProblem(const QString &problem)
{
    m_problem = !problem.isEmpty();
    LogBars::markFailed(*m_patterns, m_problem);
    if (m_problem)
        m_status->setText(problem);
}

void FilterBar::showCount()
{
    // The timer goes on while a pattern is wrong, and without this test its next tick would write
    // the count over the message. The label is null until build() has run.
    if (m_problem || !m_status)
        return;
    const qint64 all = m_filter.journal().size();
    const QString text =
        m_filter.isActive() ? QStringLiteral("%1 of %2 frames").arg(qint64(m_filter.frames().size())).arg(all)
                            : QStringLiteral("every line (%1 frames)").arg(all);
    if (m_status->text() != text)
        m_status->setText(text);
}

QString FilterBar::status() const
{
    return m_status ? m_status->text() : QString();
}

bool FilterBar::eventFilter(QObject *watched, QEvent *event)
{
    // The bar filters the events of the pattern field, so Esc closes the bar while the focus is
    // there; returning true keeps the key from the field itself.
    if (watched == m_patterns && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
