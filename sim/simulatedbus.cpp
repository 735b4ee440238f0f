/*
 * Paces made-up traffic by credit: while someone listens, a timer tick earns the rate times the
 * seconds gone by, and a telegram sent from the queue costs one. An event drawn from the mix may
 * hold several telegrams, which wait in m_pending and leave in order. Written telegrams skip
 * credit and queue but come out of the same signal.
 */
#include "simulatedbus.h"

#include "telegrams.h"

namespace {
constexpr double MinIntervalMs = 5;
constexpr double MaxIntervalMs = 250;
} // namespace

SimulatedBus::SimulatedBus(BusModel model, TrafficMix mix, quint32 seed, double rate, QObject *parent)
    : QObject(parent), m_model(std::move(model)), m_mix(mix), m_random(seed), m_rate(rate)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SimulatedBus::tick);
}

void SimulatedBus::start()
{
    m_credit = 0;
    if (m_rate <= 0) {
        m_timer.stop();
        return;
    }
    // At 2 telegrams per second, 500 ms is clamped to 250; at 1000 per second, 1 ms becomes 5 and
    // a tick sends about five.
    m_timer.start(int(std::clamp(1000.0 / m_rate, MinIntervalMs, MaxIntervalMs)));
    m_clock.start();
    m_lastTickNs = 0;
}

void SimulatedBus::setRate(double rate)
{
    m_rate = rate;
    start();
}

BusModel::WriteResult SimulatedBus::check(QByteArrayView telegram) const
{
    // A copy answers without touching the devices.
    BusModel probe = m_model;
    return probe.write(telegram);
}

void SimulatedBus::write(const QByteArray &telegram)
{
    QTimer::singleShot(BusTime, this, [this, telegram] {
        // The model changes only now, so a check() made during BusTime still sees the old state.
        const BusModel::WriteResult result = m_model.write(telegram);
        for (const QByteArray &t : result.telegrams)
            emit telegramOnBus(t);
    });
}

void SimulatedBus::tick()
{
    // In nanoseconds: whole milliseconds would lose the fraction of every tick, 8 % of a flood.
    const qint64 now = m_clock.nsecsElapsed();
    const double elapsed = double(now - m_lastTickNs) / 1e9;
    m_lastTickNs = now;
    if (m_anyoneListening && !m_anyoneListening()) {
        m_credit = 0;
        return;
    }
    // Credit for the time gone by, capped so that a stalled process does not burst afterwards.
    m_credit = std::min(m_credit + m_rate * elapsed, m_rate / 2 + 1);
    // The + 1 in the cap lets slow rates get here: at 0.5 per second, m_rate / 2 is 0.25 and would
    // never reach 1.
    while (m_credit >= 1) {
        if (m_pending.empty()) {
            const QList<QByteArray> event = m_mix.next(m_model, m_random);
            if (event.isEmpty())
                return;
            m_pending.insert(m_pending.end(), event.begin(), event.end());
        }
        const QByteArray telegram = m_pending.front();
        m_pending.pop_front();
        m_credit -= 1;
        emit telegramOnBus(telegram);
    }
}
