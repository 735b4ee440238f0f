#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

// The order in which one peer's output leaves: each piece no sooner than asked and never before a piece
// queued earlier, so a delayed reply is never overtaken by bus traffic queued after it. Pieces without a
// delay and nothing waiting leave at once. A held piece, once its own delay has passed, waits to leave glued
// in front of the next one (one datagram, one write), or alone once it has waited long enough.
class OutputScheduler : public QObject
{
public:
    using Sink = std::function<void(const QByteArray &)>;

    explicit OutputScheduler(Sink sink, QObject *parent = nullptr);

    void send(const QByteArray &bytes, std::chrono::milliseconds after = std::chrono::milliseconds(0));
    void hold(const QByteArray &bytes, std::chrono::milliseconds atMost,
              std::chrono::milliseconds after = std::chrono::milliseconds(0));
    bool idle() const { return m_queue.empty() && m_held.isEmpty(); }

private:
    void flush();
    void leave(QByteArray bytes);
    void keep(const QByteArray &bytes, std::chrono::milliseconds atMost);

    struct Item
    {
        QByteArray bytes;
        qint64 due = 0;
        std::chrono::milliseconds holdFor{-1}; // >= 0: held once due, at most this long
    };
    Sink m_sink;
    std::deque<Item> m_queue;
    QByteArray m_held;
    QTimer m_timer;
    QTimer m_holdTimer;
    QElapsedTimer m_clock;
};
