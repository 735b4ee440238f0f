#pragma once

#include "logsearch.h"

#include <QWidget>

class EventLog;
class LogView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The log's find bar. Typing finds the text from the current match on (or from the top line in sight);
// Next and Enter go on forwards, Previous and Shift+Enter backwards, from the current match, or with none
// from the lines in sight; both go round at either end of the log and say so. The match found is selected
// and brought into sight, and every match in sight is marked. Escape closes the bar. Its controls are made
// when it is first shown: most sessions never search, and the window starts lighter without them.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(const EventLog &log, LogView &view, QWidget *parent = nullptr);

    // Shows the bar with the focus in its text.
    void open();
    // Hides the bar, takes the marks away and gives the focus back to the log.
    void dismiss();
    void findNext();
    void findPrevious();

    // What the last search found: nothing, "No match", or that it went round the end of the log.
    QString status() const;

    void setVisible(bool visible) override;

signals:
    // The bar was shown or hidden; the window gives it room below the log.
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Direction { Forward, Backward };

    void build();
    LogSearch search() const;
    void textChanged();
    void find(qint64 origin, Direction direction);
    void showStatus(const QString &text, bool failed);
    qint64 topOfView() const;
    qint64 bottomOfView() const;

    const EventLog &m_log;
    LogView &m_view;
    QLineEdit *m_text = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_close = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QLabel *m_status = nullptr;
};
