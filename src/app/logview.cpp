#include "logview.h"

#include "eventlog.h"
#include "logdisplay.h"
#include "logfilter.h"
#include "paintbeat.h"
#include "steadyscrollbar.h"
#include "windowbeat.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Pixels left of the first column. Painting, the horizontal range and positionAt() all count it,
// so that a click lands on the character drawn there.
constexpr int textMargin = 3;
const QColor markColour(255, 226, 84);

} // namespace

LogView::LogView(const EventLog &log, QWidget *parent)
    : LogView(log, QFontDatabase::systemFont(QFontDatabase::FixedFont), parent)
{}

LogView::LogView(const EventLog &log, const QFont &font, QWidget *parent)
    : QAbstractScrollArea(parent), m_log(log), m_lines(log.text()), m_shown(log.text(), m_lines)
{
    m_lines.update(m_log.consoleBreaks());
    setFont(font);
    setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, this));
    // The area lays its scroll bars out anew on every change of a range, and so repaints both: the vertical
    // range changes with every line, and the vertical bar, always on, never comes or goes with it.
    disconnect(verticalScrollBar(), SIGNAL(rangeChanged(int, int)), this, SLOT(_q_showOrHideScrollBars()));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    updateMetrics();
    connect(&m_log, &EventLog::appended, this, &LogView::onAppended);
}

void LogView::updateMetrics()
{
    const QFontMetricsF metrics(font());
    m_lineHeight = qMax(1, qCeil(metrics.lineSpacing()));
    m_ascent = qCeil(metrics.ascent());
    m_charWidth = LogDisplay::cellWidth(metrics);
    // A pixel of slack each way: hinting and antialiasing can spread a glyph a little beyond its outline.
    const qreal below = m_lineHeight - m_ascent;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QRectF ink = metrics.boundingRect(LogDisplay::cellText(QByteArrayView(&byte, 1)).front());
        m_reach[std::size_t(b)] = quint8((ink.top() - 1 < -m_ascent ? ReachesAbove : 0) |
                                         (ink.bottom() + 1 > below ? ReachesBelow : 0));
    }
    updateScrollRanges();
}

int LogView::visibleLineCount() const
{
    // Whole lines only: 100 pixels at 15 a line give 6. A pane lower than one line still counts as
    // one.
    return qMax(1, viewport()->height() / m_lineHeight);
}

qint64 LogView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void LogView::updateScrollRanges()
{
    const qint64 lines = m_shown.count();
    const int page = visibleLineCount();
    QScrollBar *vbar = verticalScrollBar();
    vbar->setRange(0, int(qMin<qint64>(INT_MAX, qMax<qint64>(0, lines - page))));
    vbar->setPageStep(page);
    vbar->setSingleStep(1);

    const int width = qCeil(qreal(m_log.text().longestLine()) * m_charWidth) + 2 * textMargin;
    QScrollBar *hbar = horizontalScrollBar();
    hbar->setRange(0, qMax(0, width - viewport()->width()));
    hbar->setPageStep(viewport()->width());
    hbar->setSingleStep(qCeil(m_charWidth));
}

void LogView::onAppended()
{
    m_lines.update(m_log.consoleBreaks());
    // Paused, nothing new is shown; filtered, only the filter's frames, when it grows.
    if (!m_shown.isPaused() && !m_shown.isFiltered())
        showSoon();
}

void LogView::showSoon()
{
    windowBeat(*this, m_beat).ask(this, [this] { showNewText(); });
}

void LogView::showNewText()
{
    updateScrollRanges();
    if (m_followEnd && !m_selecting)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // The scrolling above moved what was painted; only the lines that changed are painted anew.
    const qint64 first = firstVisibleLine();
    const qint64 from = qMax(m_changedFrom, first);
    m_changedFrom = qMax<qint64>(0, m_shown.count() - 1);
    if (from > first + visibleLineCount())
        return;
    const QRect changed(0, int(from - first) * m_lineHeight, viewport()->width(), viewport()->height());
    viewport()->update(changed);
}

void LogView::setFilter(const LogFilter *filter)
{
    if (m_filter)
        disconnect(m_filter, nullptr, this, nullptr);
    const std::optional<qint64> place = currentPlace();
    m_filter = filter;
    m_shown.setFilter(filter);
    keepPlace(place);
    if (!filter)
        return;
    // The place is taken while the view still shows what the filter let through before.
    connect(filter, &LogFilter::aboutToChange, this, [this] { m_place = currentPlace(); });
    connect(filter, &LogFilter::changed, this, [this] { keepPlace(m_place); });
    connect(filter, &LogFilter::grew, this, [this] {
        if (!m_shown.isPaused())
            showSoon();
    });
}

void LogView::setPaused(bool paused)
{
    if (paused == m_shown.isPaused())
        return;
    if (paused) {
        m_lines.update(m_log.consoleBreaks());
        m_shown.pause();
    } else {
        const std::optional<qint64> place = currentPlace();
        m_shown.resume();
        keepPlace(place);
    }
    emit pausedChanged(paused);
}

std::optional<qint64> LogView::currentPlace() const
{
    if (m_followEnd)
        return std::nullopt;
    return m_shown.count() > 0 ? m_shown.displayLine(firstVisibleLine()) : 0;
}

void LogView::keepPlace(std::optional<qint64> line)
{
    updateScrollRanges();
    QScrollBar *vbar = verticalScrollBar();
    // Not with the bar's signals blocked: the area would not learn of the new offset and would scroll the
    // next move by the difference from the old one.
    vbar->setValue(line ? int(qMin<qint64>(m_shown.atOrAfter(*line), vbar->maximum())) : vbar->maximum());
    m_followEnd = vbar->value() >= vbar->maximum();
    // Other lines are shown now: all of them are painted, and what changes next is at their end.
    m_changedFrom = qMax<qint64>(0, m_shown.count() - 1);
    viewport()->update();
}

qint64 LogView::topOfView() const
{
    return m_shown.count() > 0 ? m_shown.start(qMin(firstVisibleLine(), m_shown.count() - 1)) : 0;
}

qint64 LogView::bottomOfView() const
{
    const qint64 count = m_shown.count();
    const qint64 below = firstVisibleLine() + visibleLineCount();
    if (below < count)
        return m_shown.start(below);
    return count > 0 ? m_shown.end(count - 1) : 0;
}

void LogView::scrollContentsBy(int dx, int dy)
{
    QScrollBar *vbar = verticalScrollBar();
    m_followEnd = vbar->value() >= vbar->maximum();
    // A scroll by a few lines moves what is painted and paints only the lines it brings into sight.
    if (dx == 0 && qAbs(dy) < visibleLineCount())
        viewport()->scroll(0, dy * m_lineHeight);
    else
        viewport()->update();
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Taken before the ranges change: a smaller maximum can move the bar, and scrollContentsBy()
    // would then set m_followEnd anew.
    const bool follow = m_followEnd;
    updateScrollRanges();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateMetrics();
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void LogView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    // Only the lines in the region asked for (after a scroll, the few brought into sight), and a line next
    // to it whose glyphs reach into it: the region is filled afresh.
    const QRect area = event->rect();
    const qint64 top = firstVisibleLine();
    qint64 first = top + qMax(0, area.top()) / m_lineHeight;
    qint64 last = qMin(m_shown.count() - 1, top + qMax(0, area.bottom()) / m_lineHeight);
    if (first > top && reaches(first - 1, ReachesBelow))
        --first;
    if (last + 1 < m_shown.count() && reaches(last + 1, ReachesAbove))
        ++last;
    for (qint64 line = first; line <= last; ++line)
        paintLine(painter, line, int(line - top) * m_lineHeight);
}

bool LogView::reaches(qint64 line, quint8 direction) const
{
    const QByteArray bytes = m_log.text().mid(m_shown.start(line), m_shown.end(line) - m_shown.start(line));
    return std::any_of(bytes.begin(), bytes.end(),
                       [this, direction](char c) { return m_reach[quint8(c)] & direction; });
}

void LogView::paintLine(QPainter &painter, qint64 line, int y)
{
    const LogText &text = m_log.text();
    const qint64 start = m_shown.start(line);
    const qint64 end = m_shown.end(line);
    const qreal x0 = textMargin - horizontalScrollBar()->value();
    const QByteArray bytes = text.mid(start, end - start);
    if (bytes.contains('\b')) {
        paintTerminalLine(painter, bytes, start, x0, y);
        return;
    }
    QString shown = LogDisplay::cellText(bytes);
    // A CR left in a line (one of several in a row, or one at the very end that waits for the next byte)
    // shows as a blank: on screen a CR ends or returns a line, it is no character.
    for (qsizetype i = bytes.indexOf('\r'); i >= 0; i = bytes.indexOf('\r', i + 1))
        shown[i] = u' ';

    const qint64 selFrom = qMin(m_anchor, m_position);
    const qint64 selTo = qMax(m_anchor, m_position);
    const qint64 lineSelFrom = qBound(start, selFrom, end);
    const qint64 lineSelTo = qBound(start, selTo, end);
    // A selection that runs on past this line's end marks the line end too.
    const bool selectsLineEnd = selFrom <= end && selTo > end;
    paintMarks(painter, start, end, x0, y);
    if (lineSelTo > lineSelFrom || selectsLineEnd) {
        const qreal left = x0 + qreal(lineSelFrom - start) * m_charWidth;
        const qreal right = x0 + qreal(lineSelTo - start) * m_charWidth + (selectsLineEnd ? m_charWidth : 0);
        painter.fillRect(QRectF(left, y, right - left, m_lineHeight), palette().highlight());
    }

    const auto runs = m_log.colourRuns(start, end);
    const int baseline = y + m_ascent;
    for (size_t i = 0; i < runs.size(); ++i) {
        const qint64 from = qMax(start, runs[i].start);
        const qint64 to = i + 1 < runs.size() ? qMin(end, runs[i + 1].start) : end;
        // Split the run where the selection begins and ends, so selected text takes the highlight colour.
        qint64 cuts[] = {from, qBound(from, lineSelFrom, to), qBound(from, lineSelTo, to), to};
        for (int k = 0; k < 3; ++k) {
            if (cuts[k + 1] <= cuts[k])
                continue;
            const bool selected =
                cuts[k] >= lineSelFrom && cuts[k + 1] <= lineSelTo && lineSelTo > lineSelFrom;
            painter.setPen(selected ? palette().highlightedText().color()
                                    : LogDisplay::colour(runs[i].colour));
            painter.drawText(QPointF(x0 + qreal(cuts[k] - start) * m_charWidth, baseline),
                             shown.mid(cuts[k] - start, cuts[k + 1] - cuts[k]));
        }
    }
}

void LogView::paintTerminalLine(QPainter &painter, const QByteArray &bytes, qint64 start, qreal x0, int y)
{
    // A console's line with backspaces in it, shown as the console's own screen shows it; the selection
    // follows the cells its bytes went to.
    std::vector<int> cellOf;
    QString shown = LogDisplay::terminalText(bytes, &cellOf);
    shown.replace(u'\r', u' ');
    const qint64 end = start + bytes.size();
    const qint64 selFrom = qBound(start, qMin(m_anchor, m_position), end);
    const qint64 selTo = qBound(start, qMax(m_anchor, m_position), end);
    if (selTo > selFrom) {
        // The fill runs from the cell of the first selected byte to just past the cell of the last
        // one. Backspaces can put the last byte's cell further left: cells 5 and 2 give a right
        // edge of 3, and nothing is filled.
        const int left = cellOf[std::size_t(selFrom - start)];
        const int right = cellOf[std::size_t(selTo - start - 1)] + 1;
        if (right > left)
            painter.fillRect(QRectF(x0 + left * m_charWidth, y, (right - left) * m_charWidth, m_lineHeight),
                             palette().highlight());
    }
    // The whole line takes the colour of its first run, since runs are byte ranges and do not
    // match cells here. This needs colourRuns() to return at least one run.
    painter.setPen(LogDisplay::colour(m_log.colourRuns(start, end).front().colour));
    painter.drawText(QPointF(x0, y + m_ascent), shown);
}

void LogView::paintMarks(QPainter &painter, qint64 start, qint64 end, qreal x0, int y)
{
    if (m_marks.matchesNothing())
        return;
    // Only the columns in sight: a line of monitor output can be long.
    const qint64 n = m_marks.length();
    const auto firstColumn = qint64(horizontalScrollBar()->value() / m_charWidth);
    const auto columns = qint64(viewport()->width() / m_charWidth) + 2;
    // Widened by a match length on both sides, so that a match cut by either edge is found. With
    // column 200 leftmost, 82 columns and a match length of 5, the search covers columns 195 to
    // 287.
    const qint64 from = qMax(start, start + firstColumn - n);
    const qint64 to = qMin(end, start + firstColumn + columns + n);
    const qreal width = qreal(n) * m_charWidth;
    for (auto at = m_marks.firstIn(m_log.text(), from, to); at;
         at = m_marks.firstIn(m_log.text(), *at + 1, to))
        painter.fillRect(QRectF(x0 + qreal(*at - start) * m_charWidth, y, width, m_lineHeight), markColour);
}

void LogView::setMarks(const LogSearch &search)
{
    m_marks = search;
    viewport()->update();
}

void LogView::showRange(qint64 from, qint64 to)
{
    updateScrollRanges();
    const qint64 line = m_shown.lineAt(from);
    QScrollBar *vbar = verticalScrollBar();
    const qint64 first = firstVisibleLine();
    if (line < first || line >= first + visibleLineCount())
        vbar->setValue(int(qBound<qint64>(0, line - visibleLineCount() / 2, qint64(vbar->maximum()))));

    QScrollBar *hbar = horizontalScrollBar();
    const qreal left = qreal(from - m_shown.start(line)) * m_charWidth;
    const qreal right = qreal(to - m_shown.start(line)) * m_charWidth + 2 * textMargin;
    const int width = viewport()->width();
    if (left < hbar->value())
        hbar->setValue(qFloor(left));
    else if (right > hbar->value() + width)
        hbar->setValue(qMin(qFloor(left), qCeil(right) - width));
    // After the scrolling, which judges anew whether the view is at the end.
    m_followEnd = false;
    viewport()->update();
}

qint64 LogView::positionAt(QPoint point) const
{
    if (m_shown.count() == 0)
        return 0;
    const qint64 line = qBound<qint64>(0, firstVisibleLine() + point.y() / m_lineHeight, m_shown.count() - 1);
    const qreal x = point.x() - textMargin + horizontalScrollBar()->value();
    const qint64 column = qMax<qint64>(0, qRound64(x / m_charWidth));
    return qMin(m_shown.start(line) + column, m_shown.end(line));
}

void LogView::setSelection(qint64 anchor, qint64 position)
{
    const qint64 size = m_log.text().size();
    // The anchor stays put while the position follows the mouse, so either may be the larger;
    // readers of the selection take the minimum and maximum.
    m_anchor = qBound<qint64>(0, anchor, size);
    m_position = qBound<qint64>(0, position, size);
    viewport()->update();
}

QByteArray LogView::selectedBytes() const
{
    const qint64 from = qMin(m_anchor, m_position);
    const qint64 to = qMax(m_anchor, m_position);
    const LogText &text = m_log.text();
    if (!m_shown.isFiltered())
        return text.mid(from, qMin(to, m_shown.count() > 0 ? m_shown.end(m_shown.count() - 1) : 0) - from);
    // The selected parts of the lines shown, each with its line end, and none of the lines hidden.
    QByteArray bytes;
    const qint64 count = m_shown.count();
    for (qint64 line = m_shown.lineAt(from); line < count && m_shown.start(line) < to; ++line) {
        const qint64 start = qMax(from, m_shown.start(line));
        const qint64 end = m_shown.end(line);
        if (start > end)
            continue;
        bytes += text.mid(start, qMin(to, end) - start);
        if (to > end)
            bytes += "\r\n";
    }
    return bytes;
}

void LogView::selectAll()
{
    setSelection(0, m_log.text().size());
}

void LogView::copy() const
{
    if (!hasSelection())
        return;
    QString text = QString::fromLatin1(selectedBytes());
#ifndef Q_OS_WIN
    // Outside Windows a line break on the clipboard is a lone LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
#endif
    QGuiApplication::clipboard()->setText(text);
}

QByteArray LogView::terminalBytes(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    // Ctrl with a key from @ to _ gives the control codes 0 to 31: Ctrl+A is 0x41 - 0x40 = 1. With
    // Alt held as well the test fails and the key's own text is used, which keeps characters typed
    // with AltGr.
    if (mods == Qt::ControlModifier && event.key() >= Qt::Key_At && event.key() <= Qt::Key_Underscore)
        return QByteArray(1, char(event.key() - Qt::Key_At));
    QByteArray bytes;
    for (QChar c : event.text()) {
        if (c.unicode() <= 0xFF)
            bytes.append(char(c.unicode()));
    }
    return bytes;
}

bool LogView::event(QEvent *event)
{
    if (m_keysToGateway && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // With a selection the copy key copies; without one it goes out as a byte like other keys.
        const bool copying = key->matches(QKeySequence::Copy) && hasSelection();
        if (!copying && !terminalBytes(*key).isEmpty()) {
            if (event->type() == QEvent::ShortcutOverride) {
                // Taken here, the key comes back as a key press instead of triggering a shortcut.
                event->accept();
                return true;
            }
            // Tab and Backtab too, which would otherwise move the focus.
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *vbar = verticalScrollBar();
    // The same exception for copying as in event(), so both agree on which keys are sent. Keys
    // that give no bytes, such as the arrows, go on to the scrolling below.
    if (m_keysToGateway && !(event->matches(QKeySequence::Copy) && hasSelection())) {
        const QByteArray bytes = terminalBytes(*event);
        if (!bytes.isEmpty()) {
            for (char c : bytes)
                emit keyTyped(c);
            return;
        }
    }
    // The shortcuts come before the branch that emits text, because Ctrl+C and Ctrl+A can carry a
    // control character as their text and would otherwise be sent as typed.
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument) {
        vbar->setValue(0);
    } else if (event == QKeySequence::MoveToEndOfDocument) {
        vbar->setValue(vbar->maximum());
    } else if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown ||
               event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Left ||
               event->key() == Qt::Key_Right) {
        QAbstractScrollArea::keyPressEvent(event);
    } else if (!event->text().isEmpty()) {
        for (QChar c : event->text()) {
            if (c.unicode() <= 0xFF)
                emit keyTyped(char(c.unicode()));
        }
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons leave the selection alone, so that it is still there for Copy in the context
    // menu.
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 pos = positionAt(event->position().toPoint());
    // Shift keeps the old anchor and extends the selection; a plain click puts both ends at the
    // pointer, which clears it.
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(m_anchor, pos);
    else
        setSelection(pos, pos);
    m_selecting = true;
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return;
    const QPoint point = event->position().toPoint();
    QScrollBar *vbar = verticalScrollBar();
    // Each move outside the pane scrolls by one line. This happens before positionAt(), which
    // reckons from the first visible line.
    if (point.y() < 0)
        vbar->setValue(vbar->value() - 1);
    else if (point.y() > viewport()->height())
        vbar->setValue(vbar->value() + 1);
    setSelection(m_anchor, positionAt(point));
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    // Lets showNewText() follow the end again with the next text, if the view is still there.
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const qint64 pos = positionAt(event->position().toPoint());
    const LogText &text = m_log.text();
    const qint64 line = m_shown.lineAt(pos);
    const auto isWord = [&](qint64 p) {
        return p >= 0 && p < text.size() && !QChar::isSpace(uchar(text.at(p)));
    };
    qint64 from = pos;
    qint64 to = pos;
    while (m_shown.count() > 0 && from > m_shown.start(line) && isWord(from - 1))
        --from;
    while (m_shown.count() > 0 && to < m_shown.end(line) && isWord(to))
        ++to;
    setSelection(from, to);
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &LogView::copy);
    copyAction->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, &LogView::selectAll);
    menu.exec(event->globalPos());
}
