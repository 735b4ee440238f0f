#pragma once

#include <QtGlobal>

struct AppState;
class ChannelDispatch;

// The operator's session commands: for now "query firmware", which connects, identifies the gateway and
// closes again, so that the bus mode shows in the caption only while it runs.
class SessionControl
{
public:
    SessionControl(AppState &state, ChannelDispatch &dispatch);

    // The connect's result: 0 when the gateway answered.
    qint16 queryClicked();

private:
    AppState &m_state;
    ChannelDispatch &m_dispatch;
};
