#pragma once

#include <QObject>

struct AppState;
class BusHealth;
class DeviceTable;
class ReceiveLoop;
class RowActivity;

// Carries what the receive loop reads in a session to the live view: every frame to the bus health and,
// by the bus it was decoded for, to the rows it lit; every frame cut short to the health's count.
class LiveFeed : public QObject
{
    Q_OBJECT

public:
    LiveFeed(const AppState &state, ReceiveLoop &loop, const DeviceTable &table, BusHealth &health,
             RowActivity &activity, QObject *parent = nullptr);

private:
    void frame(const QByteArray &payload);

    const AppState &m_state;
    const DeviceTable &m_table;
    BusHealth &m_health;
    RowActivity &m_activity;
};
