/*
 * Cuts a byte stream into length-prefixed frames and drives a small block state machine with them.
 * Feeding appends to a buffer and passes each complete frame on; a header opens a block, data
 * frames fill it, and a trailer has it judged and then reset. The first thing wrong with a block
 * is remembered as text, and that text being non-empty is what turns the verdict into a refusal.
 * Only a block that passes reaches the image.
 */
#include "firmwarereceiver.h"

namespace {
constexpr quint8 Mark1 = 0x0A;
constexpr quint8 Mark2 = 0x07;
constexpr quint8 HeaderType = 0x01;
constexpr quint8 TrailerType = 0x02;
constexpr quint8 EndType = 0x80;
constexpr int HeaderLength = 6;  // 0A 07 01 aL aH 40
constexpr int DataLength = 10;   // 0A 07 + 8 bytes
constexpr int TrailerLength = 5; // 0A 07 02 sL sH
constexpr int EndLength = 3;     // 0A 07 80
constexpr int MinLength = EndLength;
constexpr int MaxLength = DataLength;

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

// The image has its full size from the start, and whatever no accepted block covers stays FF.
FirmwareReceiver::FirmwareReceiver(Requests requests)
    : m_requests(std::move(requests)), m_image(ImageSize, char(0xFF))
{}

QByteArray FirmwareReceiver::acceptFrame()
{
    return QByteArray::fromHex("050020002020");
}

QByteArray FirmwareReceiver::refuseFrame()
{
    return QByteArray::fromHex("050020F02020");
}

// The upper bound of the random draw is exclusive, so accepting gives 0 to 239 and refusing 240 to
// 255. About one acceptance in eight is cut to 0, 1 or 2 body bytes instead, and the leading
// length byte follows the cut: a body of 00 20 leaves as 02 00 20.
QByteArray FirmwareReceiver::replyFrame(bool accept, QRandomGenerator &random)
{
    constexpr quint32 FirstRefusal = 240;
    constexpr quint32 ShortBodyOneIn = 8;
    QByteArray body = QByteArray::fromHex("0020002020");
    if (accept && random.bounded(ShortBodyOneIn) == 0)
        body.truncate(random.bounded(3u));
    else
        body[2] = char(accept ? random.bounded(FirstRefusal) : random.bounded(FirstRefusal, 256u));
    return char(body.size()) + body;
}

QByteArray FirmwareReceiver::takeRest()
{
    QByteArray rest;
    rest.swap(m_buffer);
    return rest;
}

// The first reason wins, since later ones are often only its consequences. Callers may therefore
// report every breach without checking for an earlier one.
void FirmwareReceiver::spoil(const QString &reason)
{
    if (m_spoiled.isEmpty())
        m_spoiled = reason;
}

void FirmwareReceiver::resetBlock()
{
    m_inBlock = false;
    m_offset = -1;
    m_dataFrames = 0;
    m_data.clear();
    m_spoiled.clear();
}

QList<FirmwareReceiver::Outcome> FirmwareReceiver::feed(QByteArrayView bytes, bool stopAtVerdict)
{
    QList<Outcome> outcomes;
    // After the end frame nothing is parsed; bytes are only kept for takeRest().
    if (m_finished) {
        m_buffer.append(bytes);
        return outcomes;
    }
    m_buffer.append(bytes);
    qsizetype pos = 0;
    while (!m_finished && pos < m_buffer.size()) {
        const int length = quint8(m_buffer[pos]);
        const qsizetype available = m_buffer.size() - pos;
        const bool badLength = length < MinLength || length > MaxLength;
        // Each mark is tested only once it has arrived, so a frame prefix split between two calls
        // is kept and not taken for garbage.
        const bool badMark1 = available >= 2 && quint8(m_buffer[pos + 1]) != Mark1;
        const bool badMark2 = available >= 3 && quint8(m_buffer[pos + 2]) != Mark2;
        if (badLength || badMark1 || badMark2) {
            const QString reason = QStringLiteral("stray byte %1").arg(hexByte(length));
            // Inside a block the block's verdict carries the reason.
            if (!m_inStrayRun && !m_inBlock)
                outcomes.append({Outcome::Kind::Stray, -1, reason});
            m_inStrayRun = true;
            spoil(reason);
            // Skipping a single byte, not the announced length, lets a real frame that starts
            // right behind the garbage be found.
            ++pos;
            continue;
        }
        if (available < 1 + length)
            break;
        m_inStrayRun = false;
        // The payload is a view into the buffer, so handling a frame must not change the buffer;
        // consumed bytes are removed after the loop. For 06 0A 07 01 40 01 40 the payload is the
        // four bytes 01 40 01 40, and the position moves on by 7.
        handleFrame(QByteArrayView(m_buffer).sliced(pos + 3, length - 2), outcomes);
        pos += 1 + length;
        if (stopAtVerdict && !outcomes.isEmpty() && isVerdict(outcomes.last().kind))
            break;
    }
    m_buffer.remove(0, pos);
    return outcomes;
}

void FirmwareReceiver::handleFrame(QByteArrayView payload, QList<Outcome> &outcomes)
{
    const int length = int(payload.size()) + 2;
    const quint8 type = payload.isEmpty() ? 0 : quint8(payload[0]);

    if (length == EndLength && type == EndType) {
        if (m_inBlock)
            outcomes.append({Outcome::Kind::Stray, m_offset, QStringLiteral("end frame inside a block")});
        resetBlock();
        m_finished = true;
        outcomes.append({Outcome::Kind::Finished, -1, {}});
        return;
    }
    if (length == HeaderLength && type == HeaderType) {
        // A new header while a block is open means the rest of that block was lost; the sender is still
        // waiting for a verdict on it only if its trailer came, so the open block is dropped.
        if (m_inBlock)
            outcomes.append(
                {Outcome::Kind::Stray, m_offset, QStringLiteral("block cut short by a new header")});
        resetBlock();
        m_inBlock = true;
        // Low byte first: 40 01 gives 0x0140 = 320, which is block 5. The highest offset that
        // passes the checks below is 63488 - 64 = 63424.
        m_offset = quint8(payload[1]) | (quint8(payload[2]) << 8);
        if (quint8(payload[3]) != BlockSize)
            spoil(QStringLiteral("block length %1 instead of 64").arg(quint8(payload[3])));
        else if (m_offset + BlockSize > ImageSize)
            spoil(QStringLiteral("offset %1 outside the image").arg(m_offset));
        else if (m_offset % BlockSize != 0)
            spoil(QStringLiteral("offset %1 not a multiple of 64").arg(m_offset));
        return;
    }
    // Data frames are known by their length alone, because their first payload byte is image
    // content and may equal any type value.
    if (length == DataLength) {
        if (!m_inBlock)
            spoil(QStringLiteral("data frame without a header"));
        else if (m_dataFrames >= DataFrames)
            spoil(QStringLiteral("more than eight data frames"));
        else
            m_data.append(payload);
        // Surplus and headerless frames are counted too, though their bytes are not stored.
        ++m_dataFrames;
        return;
    }
    if (length == TrailerLength && type == TrailerType) {
        const quint16 sum = quint8(payload[1]) | (quint8(payload[2]) << 8);
        outcomes.append(judgeBlock(sum));
        resetBlock();
        return;
    }
    const QString reason =
        QStringLiteral("unknown frame of length %1, type %2").arg(length).arg(hexByte(type));
    if (!m_inBlock)
        outcomes.append({Outcome::Kind::Stray, -1, reason});
    spoil(reason);
}

// Uses up one request for the block; a block without an entry, or with its count at zero, is
// treated normally.
bool FirmwareReceiver::takeRequest(QHash<int, int> &requests, int block)
{
    auto it = requests.find(block);
    if (it == requests.end() || it.value() <= 0)
        return false;
    --it.value();
    return true;
}

FirmwareReceiver::Outcome FirmwareReceiver::judgeBlock(quint16 announcedSum)
{
    Outcome outcome{Outcome::Kind::Refused, m_offset, {}};
    if (!m_inBlock)
        spoil(QStringLiteral("trailer without a header"));
    else if (m_dataFrames != DataFrames)
        spoil(QStringLiteral("%1 data frames instead of 8").arg(m_dataFrames));
    // The sum is compared only when nothing else is wrong, so the data is known to be 64 bytes
    // here. The largest possible sum, 64 * 255 = 16320, fits the 16-bit field.
    if (m_spoiled.isEmpty()) {
        int sum = 0;
        for (char c : std::as_const(m_data))
            sum += quint8(c);
        if (sum != announcedSum)
            spoil(QStringLiteral("sum %1 announced, %2 received").arg(announcedSum).arg(sum));
    }
    if (m_spoiled.isEmpty()) {
        const int block = m_offset / BlockSize;
        // Requests are spent only on sound blocks, and silences go first. With one of each for
        // block 5, its first sound arrival is unanswered, the second refused and the third stored.
        // A silence raises neither counter.
        if (takeRequest(m_requests.silences, block)) {
            outcome.kind = Outcome::Kind::Unanswered;
            outcome.onRequest = true;
            return outcome;
        }
        if (takeRequest(m_requests.refusals, block)) {
            spoil(QStringLiteral("refused on request"));
            outcome.onRequest = true;
        }
    }
    if (!m_spoiled.isEmpty()) {
        outcome.reason = m_spoiled;
        ++m_refused;
        return outcome;
    }
    // Exactly as many bytes are replaced as are put in, so the image keeps its size. A block sent
    // again overwrites the earlier copy and is counted again.
    m_image.replace(m_offset, BlockSize, m_data);
    ++m_accepted;
    outcome.kind = Outcome::Kind::Accepted;
    return outcome;
}
