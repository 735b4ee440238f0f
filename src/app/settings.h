#pragma once

#include <QSettings>
#include <QString>

// The per-user store of text values, application "Ponteva", section "InitValues". A missing key reads as
// empty text; a value is written as soon as it changes. Tests hand in a file of their own.
class Settings
{
public:
    Settings();
    explicit Settings(const QString &iniFile);

    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

private:
    mutable QSettings m_store;
};
