#include "sessioncontrol.h"

#include "appstate.h"
#include "channeldispatch.h"

SessionControl::SessionControl(AppState &state, ChannelDispatch &dispatch)
    : m_state(state), m_dispatch(dispatch)
{}

qint16 SessionControl::queryClicked()
{
    const qint16 connectResult = m_dispatch.TryConnect(m_state.comBaud);
    if (connectResult == 0)
        m_dispatch.Flush();
    m_dispatch.CloseChannel();
    return connectResult;
}
