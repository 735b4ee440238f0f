#include "livefeed.h"

#include "bushealth.h"
#include "receiveloop.h"
#include "rowactivity.h"

LiveFeed::LiveFeed(ReceiveLoop &loop, BusHealth &health, RowActivity &activity, QObject *parent)
    : QObject(parent), m_health(health), m_activity(activity)
{
    connect(&loop, &ReceiveLoop::frameHandled, this, &LiveFeed::liveFrame);
}

void LiveFeed::liveFrame(const HandledFrame &frame)
{
    show(frame);
    // A frame cut before its first byte left nothing to record.
    if (m_recorder && !frame.payload.isEmpty())
        m_recorder(frame);
}

void LiveFeed::replayedFrame(const HandledFrame &frame)
{
    show(frame);
}

void LiveFeed::show(const HandledFrame &frame)
{
    m_health.frame(frame);
    for (const DecodedRow &row : frame.decoded)
        m_activity.telegram(row.row);
    if (!frame.decoded.isEmpty())
        emit rowsLit();
    emit frameShown(frame);
}
