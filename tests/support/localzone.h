#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <optional>

// The process's local time zone for a test: TZ set (or unset, for the machine's own zone) and the C
// library told at once.
inline void setLocalZone(const std::optional<QByteArray> &tz)
{
    if (tz)
        qputenv("TZ", *tz);
    else
        qunsetenv("TZ");
    tzset();
}

// Puts TZ back as it was when made.
class LocalZoneKeeper
{
public:
    LocalZoneKeeper()
        : m_tz(qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt)
    {}
    ~LocalZoneKeeper() { setLocalZone(m_tz); }
    LocalZoneKeeper(const LocalZoneKeeper &) = delete;
    LocalZoneKeeper &operator=(const LocalZoneKeeper &) = delete;

private:
    std::optional<QByteArray> m_tz;
};
