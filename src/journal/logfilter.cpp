#include "logfilter.h"

#include "framejournal.h"

LogFilter::LogFilter(const FrameJournal &journal, QObject *parent) : QObject(parent), m_journal(journal)
{
    connect(&journal, &FrameJournal::added, this, &LogFilter::frameAdded);
}

void LogFilter::setFilter(const FrameFilter &filter)
{
    if (filter == m_filter)
        return;
    emit aboutToChange();
    m_filter = filter;
    m_frames.clear();
    if (isActive()) {
        const qint64 size = m_journal.size();
        for (qint64 i = 0; i < size; ++i) {
            if (m_filter.matches(m_journal, i))
                m_frames.push_back(quint32(i));
        }
    }
    // What a wide filter on a long run took is not kept once it is narrowed or cleared.
    m_frames.shrink_to_fit();
    emit changed();
}

void LogFilter::frameAdded(qint64 index)
{
    if (isActive() && m_filter.matches(m_journal, index)) {
        m_frames.push_back(quint32(index));
        emit grew();
    }
}
