#pragma once

#include "busmodel.h"
#include "trafficmix.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

// The bus as time goes by: written telegrams travel after a short bus time, and the installation sends
// traffic of the chosen mix at the configured rate, drawn from a generator seeded once, so a seed gives the
// same telegrams in the same order. Traffic runs only while someone listens (a session is open), so a tool
// that opens a session sees the sequence from its start. The rate can change while it runs.
class SimulatedBus : public QObject
{
    Q_OBJECT
public:
    // About the time a short telegram takes on a KNX line.
    static constexpr std::chrono::milliseconds BusTime{20};

    SimulatedBus(BusModel model, TrafficMix mix, quint32 seed, double rate, QObject *parent = nullptr);

    void setListenerCheck(std::function<bool()> anyoneListening)
    {
        m_anyoneListening = std::move(anyoneListening);
    }
    void start();
    void setRate(double rate);
    double rate() const { return m_rate; }

    // Whether a written telegram would go on the bus, and why not.
    BusModel::WriteResult check(QByteArrayView telegram) const;
    // Puts a telegram on the bus after BusTime.
    void write(const QByteArray &telegram);

    const BusModel &model() const { return m_model; }

signals:
    void telegramOnBus(const QByteArray &telegram);

private:
    void tick();

    BusModel m_model;
    TrafficMix m_mix;
    QRandomGenerator m_random;
    double m_rate = 0;
    double m_credit = 0;
    std::deque<QByteArray> m_pending;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickNs = 0;
    std::function<bool()> m_anyoneListening;
};
