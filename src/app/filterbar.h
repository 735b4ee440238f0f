#pragma once

#include "devicetable.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class LogFilter;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The log's filter bar, below the log beside the find bar. The log shows only the frames of the devices
// typed as line/address patterns (several, OR-ed: "0B/13, 0C/*"; "Selected rows" types those of the rows
// selected in the table), or of a decoded command, or both; the log keeps every line, the filter only
// hides. A pattern that is no line/address is shown as such and leaves the filter as it was. The bar also
// carries the log's Pause. Closing it (Esc) clears the filter: the whole log shows again at the same place.
// Its controls are made when it is first shown, as the find bar's are: the window starts lighter.
class FilterBar : public QWidget
{
    Q_OBJECT

public:
    using SelectedKeys = std::function<QList<BusKey>()>;

    FilterBar(LogFilter &filter, QAction &pause, QWidget *parent = nullptr);

    // Where "Selected rows" takes its devices from.
    void setSelectedKeys(SelectedKeys keys) { m_selectedKeys = std::move(keys); }

    // Shows the bar with the focus in its patterns, and filters by what the bar holds.
    void open();
    // Clears the filter and hides the bar.
    void dismiss();
    // Filters to these devices: their patterns replace the text, and the bar opens.
    void showDevices(const QList<BusKey> &keys);

    // "12 of 340 frames", or why the patterns are not taken.
    QString status() const;

    void setVisible(bool visible) override;

signals:
    // The bar was shown or hidden; the window gives it room below the log.
    void openChanged(bool open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void apply();
    void showCount();
    void showProblem(const QString &problem);

    LogFilter &m_filter;
    QAction &m_pauseAction;
    SelectedKeys m_selectedKeys;
    QLineEdit *m_patterns = nullptr;
    QToolButton *m_selected = nullptr;
    QComboBox *m_command = nullptr;
    QToolButton *m_pause = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_status = nullptr;
    QTimer m_countTimer;
    bool m_problem = false;
};
