/*
 * Keeps text values in a QSettings store, with each access inside one group.
 */
#include "settings.h"

namespace {
constexpr auto group = "InitValues";
}

Settings::Settings() : m_store(QStringLiteral("Ponteva"), QStringLiteral("Ponteva")) {}

Settings::Settings(const QString &iniFile) : m_store(iniFile, QSettings::IniFormat) {}

QString Settings::value(const QString &key) const
{
    // beginGroup changes the store's state even for reading, hence the mutable member; endGroup
    // must follow or later keys would nest.
    m_store.beginGroup(QLatin1String(group));
    QString text = m_store.value(key).toString();
    m_store.endGroup();
    return text;
}

void Settings::setValue(const QString &key, const QString &value)
{
    m_store.beginGroup(QLatin1String(group));
    m_store.setValue(key, value);
    m_store.endGroup();
    m_store.sync();
}
