#include "activitystate.h"

bool ActivityState::mayStart(Activity next) const
{
    switch (next) {
    case Activity::Idle:
        return true;
    case Activity::Opening:
    case Activity::Monitor:
    case Activity::Query:
        return !linkBusy();
    case Activity::FirmwareUpdate:
    case Activity::Replay:
        return !linkBusy() && !m_exchanging;
    case Activity::Session:
        return m_current == Activity::Opening;
    case Activity::Reconnecting:
        return m_current == Activity::Idle || m_current == Activity::Session;
    }
    return false;
}

bool ActivityState::start(Activity next)
{
    if (!mayStart(next))
        return false;
    become(next);
    return true;
}

void ActivityState::become(Activity next)
{
    if (next == m_current)
        return;
    m_current = next;
    emit changed(next);
}

bool ActivityState::mayExchange() const
{
    return m_current != Activity::FirmwareUpdate && m_current != Activity::Replay;
}

void ActivityState::setExchanging(bool on)
{
    if (on == m_exchanging)
        return;
    m_exchanging = on;
    emit exchangingChanged(on);
}

QString ActivityState::text(Activity activity)
{
    switch (activity) {
    case Activity::Idle:
        return QStringLiteral("idle");
    case Activity::Opening:
        return QStringLiteral("opening the session");
    case Activity::Session:
        return QStringLiteral("session open");
    case Activity::Monitor:
        return QStringLiteral("serial monitor");
    case Activity::Query:
        return QStringLiteral("asking the firmware version");
    case Activity::FirmwareUpdate:
        return QStringLiteral("firmware update");
    case Activity::Replay:
        return QStringLiteral("replaying a bus capture");
    case Activity::Reconnecting:
        return QStringLiteral("reconnecting");
    }
    return {};
}
