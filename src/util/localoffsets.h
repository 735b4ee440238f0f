#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <limits>

// The local time's offset from UTC at a moment, as the C library's local time gives it (so every time
// written stays what it always was), but asked only when it can have changed: an offset holds from the
// zone's last transition before the moment until its next one, which QTimeZone knows. Each local time
// asked of a QDateTime is a look-up of its own, tens of microseconds when TZ is unset.
//
// The zone is the system's when the object is made; one made later follows a zone changed meanwhile.
class LocalOffsets
{
public:
    // Seconds east of UTC at the moment.
    int offsetAt(qint64 msecsSinceEpoch);
    // The local time at the moment, held as a time with that fixed offset from UTC.
    QDateTime localTime(qint64 msecsSinceEpoch)
    {
        return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC, offsetAt(msecsSinceEpoch));
    }

private:
    void learnSpan(qint64 msecsSinceEpoch);

    QTimeZone m_zone = QTimeZone::systemTimeZone();
    int m_offset = 0;
    // m_offset holds in [m_from, m_until); empty until the first question.
    qint64 m_from = 0;
    qint64 m_until = 0;
};
