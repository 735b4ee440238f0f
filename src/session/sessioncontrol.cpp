#include "sessioncontrol.h"

#include "appstate.h"
#include "channeldispatch.h"

SessionControl::SessionControl(AppState &state, ChannelDispatch &dispatch)
    : m_state(state), m_dispatch(dispatch)
{}

void SessionControl::queryClicked()
{
    m_state.connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (m_state.connectResult == 0)
        m_dispatch.Flush();
    m_dispatch.CloseChannel();
}
