#include "eventlog.h"

#include "hexstring.h"

#include <QDateTime>

#include <algorithm>

namespace {

// "hh:mm:ss.zzz " by hand: formatting through QTime::toString costs more than the rest of a log write.
QByteArray stampOf(QTime time)
{
    char stamp[] = "00:00:00.000 ";
    const auto put = [&stamp](int at, int value, int digits) {
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            stamp[i] = char('0' + value % 10);
    };
    put(0, time.hour(), 2);
    put(3, time.minute(), 2);
    put(6, time.second(), 2);
    put(9, time.msec(), 3);
    return QByteArray(stamp, sizeof stamp - 1);
}

// The local time of day. Finding the local time costs a few microseconds, more than a log write: it is
// done once a second, and the milliseconds are counted on from it.
class LocalTimeOfDay
{
public:
    QTime operator()()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
        if (second != m_second || !m_secondStart.isValid()) {
            m_second = second;
            m_secondStart = QDateTime::fromSecsSinceEpoch(second).time();
        }
        return m_secondStart.addMSecs(int(now - second * 1000));
    }

private:
    qint64 m_second = 0;
    QTime m_secondStart;
};

} // namespace

EventLog::EventLog(QObject *parent) : QObject(parent), m_clock(LocalTimeOfDay())
{
    m_runs.push_back({0, 0});
}

void EventLog::LogPrint(const QByteArray &text, quint32 colour)
{
    append(text + "\r\n", colour);
}

void EventLog::LogPrintCont(const QByteArray &text, quint32 colour)
{
    append(text, colour);
}

void EventLog::LogPrintHex(const QByteArray &text, quint32 colour)
{
    append(Hex::StringToHex(text).toLatin1() + "\r\n", colour, Write::Hex);
}

void EventLog::append(QByteArrayView bytes, quint32 colour, Write kind)
{
    if (bytes.isEmpty())
        return;
    // A CR alone already ends a line on screen.
    if (m_lastWrite == Write::Console && kind != Write::Console && !atLineStart() &&
        m_text.at(m_text.size() - 1) != '\r')
        m_consoleBreaks.push_back(m_text.size());
    m_lastWrite = kind;
    if (m_runs.back().colour != colour) {
        if (m_runs.back().start == m_text.size())
            m_runs.back().colour = colour;
        else
            m_runs.push_back({m_text.size(), colour});
    }
    if (m_timestamps)
        appendStamped(bytes);
    else
        m_text.append(bytes);
    emit appended();
}

void EventLog::appendStamped(QByteArrayView bytes)
{
    QByteArray stamp; // the time of this write, read once it starts a line
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (atLineStart()) {
            if (stamp.isEmpty())
                stamp = stampOf(m_stampTime ? *m_stampTime : m_clock());
            m_text.append(stamp);
        }
        const qsizetype lineFeed = bytes.indexOf('\n', done);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        m_text.append(bytes.sliced(done, end - done));
        done = end;
    }
}

bool EventLog::atLineStart() const
{
    return m_text.size() == 0 || m_text.at(m_text.size() - 1) == '\n';
}

std::vector<EventLog::ColourRun> EventLog::colourRuns(qint64 from, qint64 to) const
{
    auto first = std::upper_bound(m_runs.begin(), m_runs.end(), from,
                                  [](qint64 pos, const ColourRun &run) { return pos < run.start; });
    if (first != m_runs.begin())
        --first;
    std::vector<ColourRun> runs;
    for (auto it = first; it != m_runs.end() && it->start < std::max(to, from + 1); ++it)
        runs.push_back(*it);
    return runs;
}
