#include "outputscheduler.h"

OutputScheduler::OutputScheduler(Sink sink, QObject *parent) : QObject(parent), m_sink(std::move(sink))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &OutputScheduler::flush);
}

void OutputScheduler::send(const QByteArray &bytes, std::chrono::milliseconds after)
{
    if (bytes.isEmpty())
        return;
    const qint64 now = m_clock.elapsed();
    if (after.count() <= 0 && m_queue.empty()) {
        m_sink(bytes);
        return;
    }
    const qint64 due = std::max(now + after.count(), m_queue.empty() ? now : m_queue.back().due);
    m_queue.push_back({bytes, due});
    if (!m_timer.isActive())
        m_timer.start(int(std::max<qint64>(0, m_queue.front().due - now)));
}

void OutputScheduler::flush()
{
    const qint64 now = m_clock.elapsed();
    while (!m_queue.empty() && m_queue.front().due <= now) {
        const QByteArray bytes = std::move(m_queue.front().bytes);
        m_queue.pop_front();
        m_sink(bytes);
    }
    if (!m_queue.empty())
        m_timer.start(int(m_queue.front().due - now));
}
