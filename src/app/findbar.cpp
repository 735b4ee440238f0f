/*
 * Looks for the typed text in the log and shows the match as the view's selection. No search
 * position is kept: a search starts from the current selection or, without one, from the edge of
 * the visible lines, so selecting something else in the log also moves the search. Typing, keys
 * and buttons only choose an origin and a direction, and find() does the rest. The view's marks
 * are set apart from that, from the same search().
 */
#include "findbar.h"

#include "eventlog.h"
#include "logview.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Background of the text field while the last search found nothing.
const QColor failedBase(255, 204, 204);

QToolButton *makeButton(QWidget *parent, const char *name, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

FindBar::FindBar(const EventLog &log, LogView &view, QWidget *parent)
    : QWidget(parent), m_log(log), m_view(view)
{
    setObjectName(QStringLiteral("FindBar"));
    // The window's client area is black; the bar has the usual colours of a control.
    setAutoFillBackground(true);
    setPalette(QApplication::palette(this));
}

void FindBar::build()
{
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("FindText"));
    m_text->setPlaceholderText(QStringLiteral("Find in log"));
    m_text->setClearButtonEnabled(true);
    // Lets eventFilter() see Enter and Esc before the field does.
    m_text->installEventFilter(this);
    m_previous = makeButton(this, "FindPrevious", QStringLiteral("Previous"),
                            QStringLiteral("Previous match (Shift+Enter)"));
    m_previous->setArrowType(Qt::UpArrow);
    m_next = makeButton(this, "FindNext", QStringLiteral("Next"), QStringLiteral("Next match (Enter)"));
    m_next->setArrowType(Qt::DownArrow);
    m_close = makeButton(this, "FindClose", QStringLiteral("Close"), QStringLiteral("Close (Esc)"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_matchCase = new QCheckBox(QStringLiteral("Match case"), this);
    m_matchCase->setObjectName(QStringLiteral("FindMatchCase"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("FindStatus"));

    auto *top = new QHBoxLayout;
    top->setSpacing(2);
    top->addWidget(m_text, 1);
    top->addWidget(m_previous);
    top->addWidget(m_next);
    top->addWidget(m_close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_matchCase);
    bottom->addWidget(m_status, 1);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(3, 3, 3, 3);
    rows->setSpacing(2);
    rows->addLayout(top);
    rows->addLayout(bottom);

    connect(m_text, &QLineEdit::textChanged, this, &FindBar::textChanged);
    // A change of case searches again from the current match, just as a change of the text does.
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
    // open() uses the controls right after show(), so they have to be made by then.
    if (visible && !m_text)
        build();
    QWidget::setVisible(visible);
}

void FindBar::open()
{
    const bool wasOpen = !isHidden();
    show();
    m_text->setFocus(Qt::ShortcutFocusReason);
    // The text of the last use is still there; selected, it is replaced by the first key typed.
    m_text->selectAll();
    // dismiss() took the marks away, and unchanged text sends no textChanged, so they are set
    // again here.
    m_view.setMarks(search());
    if (!wasOpen)
        emit openChanged(true);
}

void FindBar::dismiss()
{
    // A second call would otherwise pull the focus into the log and report the closing again.
    if (isHidden())
        return;
    hide();
    m_view.setMarks({});
    m_view.setFocus(Qt::OtherFocusReason);
    emit openChanged(false);
}

// Reads the controls, so it may be called only after build().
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
        // Empty text is no failed search: the message and the failed colour go, and the selection
        // stays.
        showStatus({}, false);
        return;
    }
    // The match grows with the text typed: it is looked for from the current one on, itself included.
    find(m_view.hasSelection() ? m_view.selectionStart() : topOfView(), Direction::Forward);
}

void FindBar::findNext()
{
    // Before the bar is first shown there is no text field, and the call does nothing. From a
    // match at 100 the search goes on at 101, so that the same match is not found again; starting
    // at its end instead could step over a match that overlaps it.
    if (m_text && !m_text->text().isEmpty())
        find(m_view.hasSelection() ? m_view.selectionStart() + 1 : topOfView(), Direction::Forward);
}

void FindBar::findPrevious()
{
    // Without a selection the search goes up from below the visible lines, so that matches on
    // screen come before those above them.
    if (m_text && !m_text->text().isEmpty())
        find(m_view.hasSelection() ? m_view.selectionStart() : bottomOfView(), Direction::Backward);
}

void FindBar::find(qint64 origin, Direction direction)
{
    const LogSearch wanted = search();
    const auto found = direction == Direction::Forward ? wanted.next(m_log.text(), origin)
                                                       : wanted.previous(m_log.text(), origin);
    // The selection and the view stay as they are, so the next search has the same origin.
    if (!found) {
        showStatus(QStringLiteral("No match"), true);
        return;
    }
    // The match's length is that of the search: a text of three characters found at 100 gives the
    // range 100 to 103.
    const qint64 end = found->start + wanted.length();
    m_view.setSelection(found->start, end);
    m_view.showRange(found->start, end);
    // A match found past the log's end or start is still a match: the operator is told of the
    // jump, but the field keeps its usual colour.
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
    QPalette palette = m_text->palette();
    // The usual colour is taken from the application, since the field's own palette may still hold
    // the failed one.
    palette.setColor(QPalette::Base,
                     failed ? failedBase : QApplication::palette(m_text).color(QPalette::Base));
    m_text->setPalette(palette);
}

qint64 FindBar::topOfView() const
{
    const LogText &text = m_log.text();
    return text.lineStart(qBound<qint64>(0, m_view.firstVisibleLine(), text.lineCount() - 1));
}

qint64 FindBar::bottomOfView() const
{
    const LogText &text = m_log.text();
    const qint64 below = m_view.firstVisibleLine() + m_view.visibleLineCount();
    return below < text.lineCount() ? text.lineStart(below) : text.size();
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return is the key of the main block, Enter that of the number pad.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                findPrevious();
            else
                findNext();
            // The key is used up here, so the field does not act on it as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            dismiss();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
