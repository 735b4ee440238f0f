#include "logsearch.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::array<uchar, 256> makeFold(bool ignoreCase)
{
    std::array<uchar, 256> fold{};
    for (int c = 0; c < 256; ++c) {
        const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        fold[size_t(c)] = uchar(ignoreCase && upper ? c + 0x20 : c);
    }
    return fold;
}

constexpr std::array<uchar, 256> sameCase = makeFold(false);
constexpr std::array<uchar, 256> smallCase = makeFold(true);

// The capital of a small Latin-1 letter; any other byte stays.
uchar capital(uchar c)
{
    const bool small = (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
    return small ? uchar(c - 0x20) : c;
}

// How often a byte turns up in a log, roughly: blanks fill a third of the hex of the telegrams; hex digits,
// line ends and the digits of timestamps are common; so are the frequent small letters in the rest.
int frequency(uchar c)
{
    if (c == ' ')
        return 3;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '\r' || c == '\n' || c == ':' || c == '.')
        return 2;
    return c != 0 && std::strchr("etaoinsrhl", c) ? 1 : 0;
}

#if defined(__GNUC__)
// Sixteen bytes side by side in the compiler's vector types (SSE2 on x86-64, NEON on ARM).
using Lanes = uchar __attribute__((vector_size(16)));
using LaneMask = signed char __attribute__((vector_size(16)));

Lanes lanesOf(uchar c)
{
    return Lanes{} + c;
}

// The lanes of the sixteen bytes from `at` that hold either form.
LaneMask lanesHolding(const uchar *at, Lanes form0, Lanes form1)
{
    Lanes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return (bytes == form0) | (bytes == form1);
}

bool anyLane(LaneMask mask)
{
    quint64 words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}
#endif

} // namespace

LogSearch::LogSearch(QByteArrayView needle, Qt::CaseSensitivity cs)
    : m_fold(cs == Qt::CaseSensitive ? &sameCase : &smallCase)
{
    m_needle.resize(needle.size());
    for (qsizetype i = 0; i < needle.size(); ++i)
        m_needle[i] = char((*m_fold)[uchar(needle[i])]);
    if (m_needle.isEmpty())
        return;

    // Two of the needle's bytes are checked sixteen window starts at a time: its rarest (by a rough guess)
    // and the end of the needle farthest from it; only where both stand is the whole needle compared.
    const auto formsOf = [&](qsizetype i) {
        const auto small = uchar(m_needle[i]);
        return std::array<uchar, 2>{small, cs == Qt::CaseSensitive ? small : capital(small)};
    };
    int rarest = INT_MAX;
    for (qsizetype i = 0; i < m_needle.size(); ++i) {
        const std::array<uchar, 2> forms = formsOf(i);
        const int often = std::max(frequency(forms[0]), frequency(forms[1])) + (forms[0] != forms[1]);
        if (often < rarest) {
            rarest = often;
            m_anchor = i;
        }
    }
    m_partner = m_anchor < m_needle.size() / 2 ? m_needle.size() - 1 : 0;
    m_anchorForms = formsOf(m_anchor);
    m_partnerForms = formsOf(m_partner);
}

LogSearch LogSearch::forText(const QString &text, Qt::CaseSensitivity cs)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return {};
    }
    return LogSearch(text.toLatin1(), cs);
}

bool LogSearch::matchesAt(const LogText &text, qint64 pos) const
{
    for (qsizetype i = 0; i < m_needle.size(); ++i) {
        if ((*m_fold)[uchar(text.at(pos + i))] != uchar(m_needle[i]))
            return false;
    }
    return true;
}

// The needle against the bytes from `bytes` on.
bool LogSearch::matchesHere(const uchar *bytes) const
{
    const std::array<uchar, 256> &fold = *m_fold;
    const auto *folded = reinterpret_cast<const uchar *>(m_needle.constData());
    for (qsizetype i = 0; i < m_needle.size(); ++i) {
        if (fold[bytes[i]] != folded[i])
            return false;
    }
    return true;
}

// The first window start in [first, last] that matches, in contiguous bytes; -1 for none.
qsizetype LogSearch::forwardIn(const uchar *bytes, qsizetype first, qsizetype last) const
{
    qsizetype s = first;
#if defined(__GNUC__)
    const Lanes anchor0 = lanesOf(m_anchorForms[0]), anchor1 = lanesOf(m_anchorForms[1]);
    const Lanes partner0 = lanesOf(m_partnerForms[0]), partner1 = lanesOf(m_partnerForms[1]);
    for (; last - s + 1 >= 16; s += 16) {
        const LaneMask hits = lanesHolding(bytes + s + m_anchor, anchor0, anchor1) &
                              lanesHolding(bytes + s + m_partner, partner0, partner1);
        if (!anyLane(hits))
            continue;
        for (int i = 0; i < 16; ++i) {
            if (hits[i] && matchesHere(bytes + s + i))
                return s + i;
        }
    }
#endif
    for (; s <= last; ++s) {
        if (matchesHere(bytes + s))
            return s;
    }
    return -1;
}

// The last window start in [first, last] that matches; -1 for none.
qsizetype LogSearch::backwardIn(const uchar *bytes, qsizetype first, qsizetype last) const
{
    qsizetype s = last;
#if defined(__GNUC__)
    const Lanes anchor0 = lanesOf(m_anchorForms[0]), anchor1 = lanesOf(m_anchorForms[1]);
    const Lanes partner0 = lanesOf(m_partnerForms[0]), partner1 = lanesOf(m_partnerForms[1]);
    for (; s - first + 1 >= 16; s -= 16) {
        const qsizetype base = s - 15;
        const LaneMask hits = lanesHolding(bytes + base + m_anchor, anchor0, anchor1) &
                              lanesHolding(bytes + base + m_partner, partner0, partner1);
        if (!anyLane(hits))
            continue;
        for (int i = 15; i >= 0; --i) {
            if (hits[i] && matchesHere(bytes + base + i))
                return base + i;
        }
    }
#endif
    for (; s >= first; --s) {
        if (matchesHere(bytes + s))
            return s;
    }
    return -1;
}

std::optional<LogSearch::Starts> LogSearch::startsIn(const LogText &text, qint64 from, qint64 to) const
{
    from = std::max<qint64>(0, from);
    to = std::min(to, text.size());
    if (m_needle.isEmpty() || to - from < m_needle.size())
        return std::nullopt;
    return Starts{from, to - m_needle.size()};
}

std::optional<qint64> LogSearch::firstIn(const LogText &text, qint64 from, qint64 to) const
{
    const auto starts = startsIn(text, from, to);
    if (!starts)
        return std::nullopt;
    const qint64 n = m_needle.size();
    const qint64 lastStart = starts->last;
    for (qint64 pos = starts->first; pos <= lastStart;) {
        const LogText::Block block = text.blockAt(pos);
        const qint64 blockEnd = block.start + block.bytes.size();
        const auto *bytes = reinterpret_cast<const uchar *>(block.bytes.data());
        // Windows wholly inside the block, in place.
        const qint64 insideLast = std::min(lastStart, blockEnd - n);
        if (insideLast >= pos) {
            const qsizetype hit = forwardIn(bytes, pos - block.start, insideLast - block.start);
            if (hit >= 0)
                return block.start + hit;
        }
        // Windows that run on into the next block.
        for (qint64 s = std::max(pos, blockEnd - n + 1); s <= std::min(lastStart, blockEnd - 1); ++s) {
            if (matchesAt(text, s))
                return s;
        }
        pos = blockEnd;
    }
    return std::nullopt;
}

std::optional<qint64> LogSearch::lastIn(const LogText &text, qint64 from, qint64 to) const
{
    const auto starts = startsIn(text, from, to);
    if (!starts)
        return std::nullopt;
    const qint64 n = m_needle.size();
    from = starts->first;
    for (qint64 high = starts->last; high >= from;) {
        const LogText::Block block = text.blockAt(high);
        const qint64 blockEnd = block.start + block.bytes.size();
        const auto *bytes = reinterpret_cast<const uchar *>(block.bytes.data());
        // Windows that run on into the next block come last in this block.
        const qint64 straddleLow = std::max({from, block.start, blockEnd - n + 1});
        for (qint64 s = high; s >= straddleLow; --s) {
            if (matchesAt(text, s))
                return s;
        }
        const qint64 insideHigh = std::min(high, blockEnd - n);
        const qint64 insideLow = std::max(from, block.start);
        if (insideHigh >= insideLow) {
            const qsizetype hit = backwardIn(bytes, insideLow - block.start, insideHigh - block.start);
            if (hit >= 0)
                return block.start + hit;
        }
        high = block.start - 1;
    }
    return std::nullopt;
}

std::optional<LogSearch::Found> LogSearch::next(const LogText &text, qint64 from) const
{
    from = std::clamp<qint64>(from, 0, text.size());
    if (const auto hit = firstIn(text, from, text.size()))
        return Found{*hit, false};
    if (const auto hit = firstIn(text, 0, from + length() - 1))
        return Found{*hit, true};
    return std::nullopt;
}

std::optional<LogSearch::Found> LogSearch::previous(const LogText &text, qint64 before) const
{
    before = std::clamp<qint64>(before, 0, text.size());
    if (const auto hit = lastIn(text, 0, before + length() - 1))
        return Found{*hit, false};
    if (const auto hit = lastIn(text, before, text.size()))
        return Found{*hit, true};
    return std::nullopt;
}
