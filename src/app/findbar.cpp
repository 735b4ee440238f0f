#include "findbar.h"

#include "eventlog.h"
#include "logbars.h"
#include "logview.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

// The view shows the log and says what of it is shown: the bar finds in that.
FindBar::FindBar(const EventLog &, LogView &view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("FindBar"));
    LogBars::setUp(*this);
}

void FindBar::build()
{
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setPlaceholderText(QStringLiteral("Find in log"));
    m_text->setClearButtonEnabled(true);
    m_text->installEventFilter(this);
    m_previous = LogBars::makeButton(this, "FindPrevious", QStringLiteral("Previous"),
                                     QStringLiteral("Previous match (Shift+Enter)"));
    m_previous->setArrowType(Qt::UpArrow);
    m_next =
        LogBars::makeButton(this, "FindNext", QStringLiteral("Next"), QStringLiteral("Next match (Enter)"));
    m_next->setArrowType(Qt::DownArrow);
    m_close = LogBars::makeButton(this, "FindClose", QStringLiteral("Close"), QStringLiteral("Close (Esc)"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_matchCase = new QCheckBox(QStringLiteral("Match case"), this);
    m_matchCase->setObjectName(QStringLiteral("FindMatchCase"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));

    LogBars::layOut(*this, {m_text, m_previous, m_next, m_close}, {m_matchCase, m_status});

    connect(m_text, &QLineEdit::textChanged, this, &FindBar::textChanged);
    connect(m_matchCase, &QCheckBox::toggled, this, &FindBar::textChanged);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_close, &QToolButton::clicked, this, &FindBar::dismiss);
    // F3 and Shift+F3 also while the log has the focus, as long as the bar is open.
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, &FindBar::findNext);
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this,
            &FindBar::findPrevious);
}

void FindBar::setVisible(bool visible)
{
    if (visible && !m_text)
        build();
    QWidget::setVisible(visible);
}

void FindBar::open()
{
    const bool wasOpen = !isHidden();
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
    m_view.setMarks(search());
    if (!wasOpen)
        emit openChanged(true);
}

void FindBar::dismiss()
{
    if (isHidden())
        return;
    hide();
    m_view.setMarks({});
    m_view.setFocus(Qt::OtherFocusReason);
    emit openChanged(false);
}

LogSearch FindBar::search() const
{
    return LogSearch::forText(m_text->text(),
                              m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

QString FindBar::status() const
{
    return m_status ? m_status->text() : QString();
}

void FindBar::textChanged()
{
    m_view.setMarks(search());
    if (m_text->text().isEmpty()) {
        showStatus({}, false);
        return;
    }
    // The match grows with the text typed: it is looked for from the current one on, itself included.
    find(m_view.hasSelection() ? m_view.selectionStart() : m_view.topOfView(), Direction::Forward);
}

void FindBar::findNext()
{
    if (m_text && !m_text->text().isEmpty())
        find(m_view.hasSelection() ? m_view.selectionStart() + 1 : m_view.topOfView(), Direction::Forward);
}

void FindBar::findPrevious()
{
    if (m_text && !m_text->text().isEmpty())
        find(m_view.hasSelection() ? m_view.selectionStart() : m_view.bottomOfView(), Direction::Backward);
}

void FindBar::find(qint64 origin, Direction direction)
{
    const LogSearch wanted = search();
    // Only what the view shows: a filter's frames, what had come when a pause began.
    const auto found = direction == Direction::Forward ? m_view.shown().next(wanted, origin)
                                                       : m_view.shown().previous(wanted, origin);
    if (!found) {
        showStatus(QStringLiteral("No match"), true);
        return;
    }
    const qint64 end = found->start + wanted.length();
    m_view.setSelection(found->start, end);
    m_view.showRange(found->start, end);
    if (!found->wrapped)
        showStatus({}, false);
    else
        showStatus(direction == Direction::Forward ? QStringLiteral("Continued from the top")
                                                   : QStringLiteral("Continued from the end"),
                   false);
}

void FindBar::showStatus(const QString &text, bool failed)
{
    m_status->setText(text);
    LogBars::markFailed(*m_text, failed);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
