#pragma once

#include "installation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// The simulated bus and the devices on it: what a telegram written to the bus does to the devices, what
// the bus then shows, and the telegrams that the installation's push buttons send on their own. Pure
// (no timers): the caller decides when events happen and draws them from a seeded generator, so traffic
// is reproducible.
//
// KNX: a light switches on its odd address (0x81 on, 0x80 off); a dimmer switches there and dims on the
// even one (0x89 brighter, 0x81 darker, 0x88 and 0x80 stop dimming); a shutter stops on its odd address
// and moves on the even one (0x80 up, 0x81 down). SCS: commands 00 on, 01 off, 03 brighter, 04 darker,
// 08 up, 09 down, 0A stop, each followed on the bus by the actuator's status frame.
class BusModel
{
public:
    BusModel(BusKind bus, QList<Device> devices);

    struct WriteResult
    {
        bool accepted = false;
        QString reason;              // why a telegram was not put on the bus
        bool lengthDisagrees = false; // its size is not the one its own bytes announce (KNX) or end at (SCS)
        QList<QByteArray> telegrams; // what the bus shows: the telegram, then any status frame
    };
    // Checks the telegram (length and check byte), updates the device it addresses and says what the bus
    // shows. A sound telegram to an address no device has still travels on the bus.
    WriteResult write(QByteArrayView telegram);

    // One action of one device's push button: one or two telegrams (a dimming start and stop, an SCS
    // command and its status frame), already applied to the devices' state.
    QList<QByteArray> randomEvent(QRandomGenerator &random);

    // One line per device with its state, for the monitor console.
    QStringList describe() const;

    BusKind bus() const { return m_bus; }
    const QList<Device> &devices() const { return m_devices; }

    struct State
    {
        bool on = false;
        int level = 0;    // dimmer, 0 to 100
        int position = 0; // shutter, 0 open to 100 closed
        int motion = 0;   // shutter: -1 up, 0 still, 1 down
        friend bool operator==(const State &, const State &) = default;
    };
    const State &state(int device) const { return m_states[device]; }
    // The state byte of an SCS actuator's status frame: 00 on, 01 off, x D a dimmer on at level x (0 to 9),
    // 08 and 09 a shutter moving up and down, 0A a shutter standing.
    quint8 scsStatus(int device) const;

private:
    int findDevice(quint8 line, quint8 address) const;
    void applyKnx(int device, bool secondObject, quint8 value);
    quint8 applyScs(int device, quint8 command); // returns the status byte
    QList<QByteArray> knxEvent(int device, QRandomGenerator &random);
    QList<QByteArray> scsEvent(int device, QRandomGenerator &random);
    QByteArray knxTelegram(int device, bool secondObject, quint8 value);

    BusKind m_bus;
    QList<Device> m_devices;
    QList<State> m_states;
};
