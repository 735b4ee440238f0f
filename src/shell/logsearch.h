#pragma once

#include "logtext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// Finds a text in the log where it is stored, block after block, never in a copy of the log: a day on a
// busy bus makes a log of a gigabyte. Two bytes of the needle are looked for sixteen places at a time, and
// the needle compared only where both stand.
//
// The log is Latin-1, so the needle is Latin-1 too, and ignoring case folds the Latin-1 letters (A to Z,
// and À to Þ except ×) to their small forms. A match never spans a line end: the needle holds none.
class LogSearch
{
public:
    // Matches nothing.
    LogSearch() = default;
    LogSearch(QByteArrayView needle, Qt::CaseSensitivity cs);
    // A needle as the operator typed it. A character outside Latin-1 is in no log line: it matches nothing.
    static LogSearch forText(const QString &text, Qt::CaseSensitivity cs);

    bool matchesNothing() const { return m_needle.isEmpty(); }
    qint64 length() const { return m_needle.size(); }

    // The first and the last match that lies wholly inside [from, to).
    std::optional<qint64> firstIn(const LogText &text, qint64 from, qint64 to) const;
    std::optional<qint64> lastIn(const LogText &text, qint64 from, qint64 to) const;

    struct Found
    {
        qint64 start;
        bool wrapped; // found only by going round past the end (or the top) of the log
    };
    // The first match that starts at `from` or after it; else the first from the top of the log.
    std::optional<Found> next(const LogText &text, qint64 from) const;
    // The last match that starts before `before`; else the last of the log.
    std::optional<Found> previous(const LogText &text, qint64 before) const;

private:
    // The starts of the windows that lie wholly inside [from, to), first to last; nothing when none.
    struct Starts
    {
        qint64 first;
        qint64 last;
    };
    std::optional<Starts> startsIn(const LogText &text, qint64 from, qint64 to) const;
    bool matchesAt(const LogText &text, qint64 pos) const;
    bool matchesHere(const uchar *bytes) const;
    qsizetype forwardIn(const uchar *bytes, qsizetype first, qsizetype last) const;
    qsizetype backwardIn(const uchar *bytes, qsizetype first, qsizetype last) const;

    QByteArray m_needle; // folded when case is ignored
    const std::array<uchar, 256> *m_fold = nullptr;
    // Two cells of the needle that a window must hold before it is compared whole, each in both its forms
    // (the same twice when case matters or the byte has no other).
    qsizetype m_anchor = 0;
    qsizetype m_partner = 0;
    std::array<uchar, 2> m_anchorForms{};
    std::array<uchar, 2> m_partnerForms{};
};
