#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <deque>

// A gateway in update mode, counted in receive-loop ticks: it takes the start request and the framed
// blocks as they are written, checks each block and answers it after its flash write, and keeps the
// image it was given. Its pace and faults are set per test:
//   - writeTicks: a block's flash write; blocks are written one after another (a queue), or, with
//     `independent`, each answer simply leaves writeTicks after its block (a plain reply delay);
//   - startTicks: when the start request is answered (-1: never);
//   - refuse: block number -> how many times to refuse it although it is sound;
//   - lose: the numbers (from 1) of answers that never arrive.
class FlashGateway
{
public:
    static constexpr int ImageSize = 0xF800;

    int writeTicks = 0;
    bool independent = false;
    int startTicks = 0;
    QHash<int, int> refuse;
    QSet<int> lose;

    QByteArray image = QByteArray(ImageSize, char(0xFF));
    bool started = false;
    bool ended = false;
    int blocksReceived = 0; // trailers, resends included
    int protocolErrors = 0;

    // What the tool wrote at tick `now`.
    void receive(const QByteArray &bytes, int now)
    {
        m_now = now;
        if (!started) {
            if (bytes == QByteArray("@\x11", 2)) {
                started = true;
                if (startTicks >= 0)
                    answer(now + startTicks, accept());
            } else {
                ++protocolErrors;
            }
            return;
        }
        m_buffer += bytes;
        while (m_buffer.size() >= 1 && m_buffer.size() >= 1 + quint8(m_buffer[0])) {
            const int length = quint8(m_buffer[0]);
            const QByteArray frame = m_buffer.mid(1, length);
            m_buffer.remove(0, 1 + length);
            if (length < 3 || frame[0] != 0x0A || frame[1] != 0x07) {
                ++protocolErrors;
                continue;
            }
            handle(frame.mid(2));
        }
    }

    // The body of the answer due by tick `now`, taking it; empty when none is due.
    bool takeDue(int now, QByteArray &body)
    {
        if (m_answers.empty() || m_answers.front().due > now)
            return false;
        body = m_answers.front().body;
        m_answers.pop_front();
        return true;
    }
    bool answerDue(int now) const { return !m_answers.empty() && m_answers.front().due <= now; }

    static QByteArray accept() { return QByteArray::fromHex("0020002020"); }
    static QByteArray refusal() { return QByteArray::fromHex("0020F02020"); }

private:
    struct Answer
    {
        int due;
        QByteArray body;
    };

    void handle(const QByteArray &payload)
    {
        const quint8 type = quint8(payload[0]);
        if (payload.size() == 4 && type == 0x01) {
            m_offset = quint8(payload[1]) | quint8(payload[2]) << 8;
            m_data.clear();
            m_open = quint8(payload[3]) == 64;
        } else if (payload.size() == 8) {
            m_data += payload;
        } else if (payload.size() == 3 && type == 0x02) {
            ++blocksReceived;
            const int sum = quint8(payload[1]) | quint8(payload[2]) << 8;
            int actual = 0;
            for (char c : std::as_const(m_data))
                actual += quint8(c);
            bool sound = m_open && m_data.size() == 64 && actual == sum && m_offset + 64 <= ImageSize;
            if (!sound)
                ++protocolErrors;
            const int block = m_offset / 64;
            if (sound && refuse.value(block) > 0) {
                --refuse[block];
                sound = false;
            }
            m_writeDone = independent ? m_now + writeTicks : std::max(m_writeDone, m_now) + writeTicks;
            if (sound)
                image.replace(m_offset, 64, m_data);
            answer(m_writeDone, sound ? accept() : refusal());
            m_open = false;
        } else if (payload.size() == 1 && type == 0x80) {
            ended = true;
        } else {
            ++protocolErrors;
        }
    }

    void answer(int due, const QByteArray &body)
    {
        if (lose.contains(++m_answerCount))
            return;
        // Answers leave in order.
        if (!m_answers.empty())
            due = std::max(due, m_answers.back().due);
        m_answers.push_back({due, body});
    }

    QByteArray m_buffer;
    QByteArray m_data;
    int m_offset = 0;
    bool m_open = false;
    int m_now = 0;
    int m_writeDone = 0;
    int m_answerCount = 0;
    std::deque<Answer> m_answers;
};
