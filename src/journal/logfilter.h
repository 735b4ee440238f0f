#pragma once

#include "framefilter.h"

#include <QObject>

#include <vector>

class FrameJournal;

// The frames of the journal that the log's filter lets through, in the order they came: found anew, in one
// pass over the journal, when the filter changes, and kept up as frames come, one test a frame. While no
// filter is set it holds nothing and the log shows every line.
class LogFilter : public QObject
{
    Q_OBJECT

public:
    explicit LogFilter(const FrameJournal &journal, QObject *parent = nullptr);

    // An empty filter clears it.
    void setFilter(const FrameFilter &filter);
    void clear() { setFilter({}); }
    bool isActive() const { return !m_filter.isEmpty(); }
    const FrameFilter &filter() const { return m_filter; }

    const FrameJournal &journal() const { return m_journal; }
    // Journal indices, ascending.
    const std::vector<quint32> &frames() const { return m_frames; }

signals:
    // The filter is about to change: frames() still holds what it let through so far.
    void aboutToChange();
    // The filter was set, changed or cleared: the frames it lets through were found anew.
    void changed();
    // A frame came that it lets through, appended to frames().
    void grew();

private:
    void frameAdded(qint64 index);

    const FrameJournal &m_journal;
    FrameFilter m_filter;
    std::vector<quint32> m_frames;
};
