#pragma once

#include "displaylines.h"
#include "logsearch.h"
#include "shownlines.h"

#include <QAbstractScrollArea>
#include <QPointer>

#include <array>

class EventLog;
class LogFilter;
class PaintBeat;

// Shows the event log. Draws only the lines in sight, so a log of millions of lines costs no more to show
// than a short one. A CR alone ends a line here as on a terminal (the log itself keeps every byte). The
// operator can scroll, select and copy; the view keeps the end in sight unless the operator has scrolled away
// from it. A filter shows only the frames it lets through, and a pause freezes what is shown while the log
// goes on (ShownLines); lines are numbered as shown. Keys typed here are handed out (the serial monitor
// sends them).
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // In the system's fixed font, or in `font`: a font set afterwards would load the first for nothing.
    explicit LogView(const EventLog &log, QWidget *parent = nullptr);
    LogView(const EventLog &log, const QFont &font, QWidget *parent = nullptr);

    // Selection as positions in the log's bytes; anchor and position may come in either order.
    void setSelection(qint64 anchor, qint64 position);
    QByteArray selectedBytes() const;
    bool hasSelection() const { return m_anchor != m_position; }
    qint64 selectionStart() const { return qMin(m_anchor, m_position); }
    void selectAll();
    void copy() const;

    qint64 firstVisibleLine() const;
    // The log's lines, split at each bare CR.
    const DisplayLines &lines() const { return m_lines; }
    // The lines shown: all of them, or those a filter lets through, up to where a pause began.
    const ShownLines &shown() const { return m_shown; }
    int visibleLineCount() const;
    bool followsEnd() const { return m_followEnd; }
    // Byte positions: the start of the first line in sight, and the end of the last (or of what is shown).
    qint64 topOfView() const;
    qint64 bottomOfView() const;

    // Shows only the lines of the filter's frames while it is active, kept where the view stood: the line
    // at the top stays at the top (or the first shown after it), and a view that followed the end goes on
    // following it. Null shows every line.
    void setFilter(const LogFilter *filter);
    // Freezes what is shown while the log goes on; unpaused, the view shows everything that came and, if it
    // followed the end, follows it again.
    void setPaused(bool paused);
    bool isPaused() const { return m_shown.isPaused(); }

    // Marks every match of the search in the lines shown; a search that matches nothing marks nothing.
    void setMarks(const LogSearch &search);
    // Brings the bytes [from, to) of one line into sight (a line out of sight comes to the middle) and
    // stops following the end, so that new lines do not carry them away.
    void showRange(qint64 from, qint64 to);

    // While the serial monitor runs the pane is a terminal: every key that has a character code goes out
    // as typed, control keys (Ctrl+F is 06, Tab 09) included, before any shortcut of the window can take
    // it. Ctrl+C still copies while text is selected; the arrows and page keys still scroll.
    void setKeysToGateway(bool on) { m_keysToGateway = on; }
    bool keysToGateway() const { return m_keysToGateway; }
    // The byte a key sends to a terminal: the key's text, or for Ctrl with @, A to Z, [, \, ], ^ or _ the
    // control code 00 to 1F. Nothing for keys that type no character.
    static QByteArray terminalBytes(const QKeyEvent &event);

signals:
    // A character typed while the pane has the focus, as its Latin-1 code (Enter 13, Backspace 8).
    void keyTyped(char code);
    // The view was paused or went on.
    void pausedChanged(bool paused);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onAppended();
    // Shows new text on the window's next paint beat.
    void showSoon();
    // Where the view stands: the display line at its top, or nothing while it follows the end.
    std::optional<qint64> currentPlace() const;
    // Puts display line `line` (or the first shown after it) at the top, or follows the end for nothing.
    void keepPlace(std::optional<qint64> line);
    // Brings the ranges and, when following the end, the scroll position up to date with the lines shown,
    // and paints the lines that changed since the last time.
    void showNewText();
    void updateScrollRanges();
    void updateMetrics();
    qint64 positionAt(QPoint point) const;
    // Whether a glyph of the shown line reaches beyond its row into the row above or below.
    enum Reach : quint8 { ReachesAbove = 1, ReachesBelow = 2 };
    bool reaches(qint64 line, quint8 direction) const;
    void paintLine(QPainter &painter, qint64 line, int y);
    void paintTerminalLine(QPainter &painter, const QByteArray &bytes, qint64 start, qreal x0, int y);
    void paintMarks(QPainter &painter, qint64 start, qint64 end, qreal x0, int y);

    const EventLog &m_log;
    DisplayLines m_lines;
    ShownLines m_shown;
    const LogFilter *m_filter = nullptr;
    std::optional<qint64> m_place; // taken before the filter changes
    int m_lineHeight = 1;
    int m_ascent = 0;
    qreal m_charWidth = 1;
    std::array<quint8, 256> m_reach{}; // Reach of each byte's glyph, as shown
    qint64 m_anchor = 0;
    qint64 m_position = 0;
    bool m_selecting = false;
    bool m_followEnd = true;
    bool m_keysToGateway = false;
    // The first shown line that may have changed since new text was last shown: the lines only grow at
    // the end, so the last one shown then.
    qint64 m_changedFrom = 0;
    LogSearch m_marks;
    QPointer<PaintBeat> m_beat; // the window's (windowBeat)
};
