#pragma once

#include "displaylines.h"
#include "logsearch.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>

#include <array>

class EventLog;

// Shows the event log. Draws only the lines in sight, so a log of millions of lines costs no more to show
// than a short one. A CR alone ends a line here as on a terminal (the log itself keeps every byte). The
// operator can scroll, select and copy; the view keeps the end in sight unless the operator has scrolled away
// from it. Keys typed here are handed out (the serial monitor sends them).
class LogView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogView(const EventLog &log, QWidget *parent = nullptr);

    // Selection as positions in the log's bytes; anchor and position may come in either order.
    void setSelection(qint64 anchor, qint64 position);
    QByteArray selectedBytes() const;
    bool hasSelection() const { return m_anchor != m_position; }
    qint64 selectionStart() const { return qMin(m_anchor, m_position); }
    void selectAll();
    void copy() const;

    qint64 firstVisibleLine() const;
    // Lines as shown: the log's lines, split at each bare CR.
    const DisplayLines &lines() const { return m_lines; }
    int visibleLineCount() const;
    bool followsEnd() const { return m_followEnd; }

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
    enum class Paint { Now, Soon };
    void onAppended();
    // Brings the ranges and, when following the end, the scroll position up to date with the log, and
    // paints the lines that changed since the last time.
    void showNewText(Paint paint);
    void updateScrollRanges();
    void updateMetrics();
    qint64 positionAt(QPoint point) const;
    // Whether a glyph of the line reaches beyond its row into the row above or below.
    enum Reach : quint8 { ReachesAbove = 1, ReachesBelow = 2 };
    bool reaches(qint64 line, quint8 direction) const;
    void paintLine(QPainter &painter, qint64 line, int y);
    void paintTerminalLine(QPainter &painter, const QByteArray &bytes, qint64 start, qreal x0, int y);
    void paintMarks(QPainter &painter, qint64 start, qint64 end, qreal x0, int y);

    const EventLog &m_log;
    DisplayLines m_lines;
    int m_lineHeight = 1;
    int m_ascent = 0;
    qreal m_charWidth = 1;
    std::array<quint8, 256> m_reach{}; // Reach of each byte's glyph, as shown
    qint64 m_anchor = 0;
    qint64 m_position = 0;
    bool m_selecting = false;
    bool m_followEnd = true;
    bool m_keysToGateway = false;
    // The first line that may have changed since new text was last shown.
    qint64 m_changedFrom = 0;
    QTimer m_showLater;
    QElapsedTimer m_sincePaint;
    LogSearch m_marks;
};
