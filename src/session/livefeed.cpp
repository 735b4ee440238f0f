/*
 * Connects the receive loop's two frame signals to the counters and the row display, reading the
 * bus mode afresh for each frame. Rows are touched only for KNX or SCS.
 */
#include "livefeed.h"

#include "appstate.h"
#include "bushealth.h"
#include "receiveloop.h"
#include "rowactivity.h"

LiveFeed::LiveFeed(const AppState &state, ReceiveLoop &loop, const DeviceTable &table, BusHealth &health,
                   RowActivity &activity, QObject *parent)
    : QObject(parent), m_state(state), m_table(table), m_health(health), m_activity(activity)
{
    connect(&loop, &ReceiveLoop::frameHandled, this, &LiveFeed::frame);
    // A cut frame that still brought some bytes is also reported by frameHandled, so it counts in
    // both places.
    connect(&loop, &ReceiveLoop::frameCut, this, [this] { m_health.cutFrame(); });
}

void LiveFeed::frame(const QByteArray &payload)
{
    m_health.frame(payload, m_state.busMode);
    if (m_state.busMode == BusMode::Knx)
        m_activity.knxFrame(payload, m_table);
    else if (m_state.busMode == BusMode::Scs)
        m_activity.scsFrame(payload, m_table);
}
