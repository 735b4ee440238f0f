#include "rowactivity.h"

#include "liveclock.h"

#include <algorithm>

void RowActivity::telegram(int row)
{
    if (row <= 0)
        return;
    if (std::size_t(row) >= m_rows.size())
        m_rows.resize(std::size_t(row) + 1);
    Row &r = m_rows[std::size_t(row)];
    ++r.count;
    r.litAt = m_clock.steadyMs();
    if (!m_lit.contains(row))
        m_lit.append(row);
}

const RowActivity::Row *RowActivity::find(int row) const
{
    return row > 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
}

qint64 RowActivity::count(int row) const
{
    const Row *r = find(row);
    return r ? r->count : 0;
}

QDateTime RowActivity::lastTelegram(int row) const
{
    const Row *r = find(row);
    if (!r || r->count == 0)
        return QDateTime();
    // Steps back from the present wall time by the telegram's age: lit at 4000 with the steady
    // clock now at 4500 gives the wall time less 500 ms.
    return m_clock.wallTime().addMSecs(r->litAt - m_clock.steadyMs());
}

qreal RowActivity::glow(int row) const
{
    const Row *r = find(row);
    if (!r || r->count == 0)
        return 0;
    const qint64 age = m_clock.steadyMs() - r->litAt;
    if (age >= FadeTime.count())
        return 0;
    // An age of 750 ms gives 1 - 750/3000 = 0.75. A negative age counts as 0, so the result never
    // exceeds 1.
    return 1.0 - qreal(std::max<qint64>(age, 0)) / qreal(FadeTime.count());
}

QList<int> RowActivity::glowingRows()
{
    m_lit.removeIf([this](int row) { return glow(row) <= 0; });
    return m_lit;
}

QString RowActivity::toolTip(int row) const
{
    const Row *r = find(row);
    if (!r || r->count == 0)
        return {};
    return QStringLiteral("%1 %2, the last at %3")
        .arg(r->count)
        .arg(r->count == 1 ? QStringLiteral("telegram") : QStringLiteral("telegrams"),
             lastTelegram(row).toString(QStringLiteral("HH:mm:ss.zzz")));
}

void RowActivity::clear()
{
    m_rows.clear();
    m_lit.clear();
}

void RowActivity::removeFrom(int first)
{
    if (first < 1)
        first = 1;
    // Entry 0 is kept, because grid rows count from 1 and index the vector directly.
    if (std::size_t(first) < m_rows.size())
        m_rows.resize(std::size_t(first));
    m_lit.removeIf([first](int row) { return row >= first; });
}
