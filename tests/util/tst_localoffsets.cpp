// The local time's offset, asked of the system only at the zone's transitions, is at every moment the one
// the local time of a QDateTime gives: through three years of zones with and without daylight-saving
// time, to the millisecond at each change, with the clock set back, and for TZ values that QTimeZone reads
// otherwise or not at all.

#include "liveclock.h"
#include "localoffsets.h"
#include "localzone.h"

#include <QTest>

#include <optional>

namespace {

int localOffsetAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

// The moments at which the local offset changes in [from, until), found from the local time alone: hour by
// hour, then to the millisecond.
QList<qint64> offsetChanges(qint64 from, qint64 until)
{
    constexpr qint64 hour = 3600 * 1000;
    QList<qint64> changes;
    for (qint64 t = from; t + hour < until; t += hour) {
        if (localOffsetAt(t) == localOffsetAt(t + hour))
            continue;
        qint64 low = t, high = t + hour; // offset(low) is the old one, offset(high) the new one
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            (localOffsetAt(middle) == localOffsetAt(t) ? low : high) = middle;
        }
        changes.append(high);
    }
    return changes;
}

qint64 utc(const char *text)
{
    return QDateTime::fromString(QLatin1StringView(text), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

class TestLocalOffsets : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_keeper.emplace(); }
    void cleanup() { m_keeper.reset(); }

    void sameAsLocalTime_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<int>("changesPerYear");
        QTest::newRow("Europe/Rome") << QByteArray("Europe/Rome") << 2;
        QTest::newRow("America/New_York") << QByteArray("America/New_York") << 2;
        // Half an hour of daylight-saving time; and the southern summer across the new year.
        QTest::newRow("Australia/Lord_Howe") << QByteArray("Australia/Lord_Howe") << 2;
        QTest::newRow("Pacific/Chatham +12:45") << QByteArray("Pacific/Chatham") << 2;
        QTest::newRow("Asia/Kolkata +05:30") << QByteArray("Asia/Kolkata") << 0;
        QTest::newRow("Etc/UTC") << QByteArray("Etc/UTC") << 0;
        QTest::newRow("a POSIX rule") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << 2;
        QTest::newRow("a POSIX fixed offset") << QByteArray("XYZ-3:30") << 0;
        QTest::newRow("a zone that does not exist") << QByteArray("Nowhere/Atlantis") << 0;
    }
    void sameAsLocalTime()
    {
        QFETCH(QByteArray, tz);
        QFETCH(int, changesPerYear);
        setLocalZone(tz);

        const qint64 from = utc("2025-01-01T00:00:00.000Z"), until = utc("2028-01-01T00:00:00.000Z");
        const QList<qint64> changes = offsetChanges(from, until);
        QCOMPARE(changes.size(), 3 * changesPerYear);
        QList<qint64> moments;
        for (qint64 t = from; t < until; t += 5 * 3600 * 1000 + 7)
            moments.append(t);
        for (const qint64 change : changes)
            moments.append({change - 1, change, change + 1});
        std::sort(moments.begin(), moments.end());

        // Why the offset at t is wrong; empty when it is right.
        const auto wrongAt = [](LocalOffsets &offsets, qint64 t) {
            const int expected = localOffsetAt(t), offset = offsets.offsetAt(t);
            if (offset == expected)
                return QString();
            return QStringLiteral("at %1: offset %2, the local time's %3")
                .arg(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODateWithMs))
                .arg(offset)
                .arg(expected);
        };
        // Forward, as a recording goes; then backward, a clock set back at every step.
        LocalOffsets forward;
        for (const qint64 t : std::as_const(moments)) {
            const QString wrong = wrongAt(forward, t);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        LocalOffsets backward;
        for (auto t = moments.crbegin(); t != moments.crend(); ++t) {
            const QString wrong = wrongAt(backward, *t);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        // The local time it gives is that moment's, with that offset.
        for (const qint64 change : changes) {
            const QDateTime time = forward.localTime(change);
            QCOMPARE(time.toMSecsSinceEpoch(), change);
            QCOMPARE(time.offsetFromUtc(), localOffsetAt(change));
        }
    }

    // The live view's clock tells the local time now as the local time of a QDateTime does, in a zone
    // with daylight-saving time and in one without.
    void liveClockTellsLocalTime_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("Europe/Rome") << QByteArray("Europe/Rome");
        QTest::newRow("Asia/Kolkata") << QByteArray("Asia/Kolkata");
    }
    void liveClockTellsLocalTime()
    {
        QFETCH(QByteArray, tz);
        setLocalZone(tz);
        const LiveClock clock;
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime now = clock.wallTime();
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(before <= now && now <= after);
        QCOMPARE(now.offsetFromUtc(), after.offsetFromUtc());
        // Read as the operator reads it, it is that moment's local time.
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        QCOMPARE(now.toString(format),
                 QDateTime::fromMSecsSinceEpoch(now.toMSecsSinceEpoch(), Qt::LocalTime).toString(format));
    }

private:
    std::optional<LocalZoneKeeper> m_keeper;
};

QTEST_GUILESS_MAIN(TestLocalOffsets)
#include "tst_localoffsets.moc"
