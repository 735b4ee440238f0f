#include "settings.h"

#include "appstate.h"

namespace {

constexpr auto group = "InitValues";

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString folderKey(Folder purpose)
{
    switch (purpose) {
    case Folder::Firmware:
        return QStringLiteral("FirmDir");
    case Folder::Data:
        return QStringLiteral("DataDir");
    case Folder::Log:
        return QStringLiteral("LogDir");
    case Folder::Capture:
        return QStringLiteral("CaptureDir");
    case Folder::Pdf:
        return QStringLiteral("PrintDir");
    case Folder::Names:
        return QStringLiteral("NamesDir");
    }
    return {};
}

QString serialDeviceKey(int port)
{
    return QStringLiteral("Com%1Device").arg(port);
}

} // namespace

Settings::Settings() : m_store(QStringLiteral("Ponteva"), QStringLiteral("Ponteva")) {}

Settings::Settings(const QString &iniFile) : m_store(iniFile, QSettings::IniFormat) {}

qint16 Settings::channel() const
{
    // Stored as the number the Communication menu's entry stands for: "1" to "4", "99" for UDP.
    const QString stored = value(QStringLiteral("ComPort"));
    for (const qint16 port : {qint16(1), qint16(2), qint16(3), qint16(4), CommPort::Udp}) {
        if (stored == QString::number(port))
            return port;
    }
    return CommPort::NoPort;
}

void Settings::setChannel(qint16 commPort)
{
    setValue(QStringLiteral("ComPort"), QString::number(commPort));
}

QString Settings::gatewayAddress() const
{
    return value(QStringLiteral("UDP_IP4"));
}

void Settings::setGatewayAddress(const QString &text)
{
    setValue(QStringLiteral("UDP_IP4"), text);
}

QString Settings::serialDevice(int port) const
{
    return value(serialDeviceKey(port));
}

void Settings::setSerialDevice(int port, const QString &path)
{
    setValue(serialDeviceKey(port), path);
}

bool Settings::timestamps() const
{
    return value(QStringLiteral("Timestamps")) == QLatin1String("1");
}

void Settings::setTimestamps(bool on)
{
    setValue(QStringLiteral("Timestamps"), flag(on));
}

bool Settings::reconnect() const
{
    return value(QStringLiteral("Reconnect")) != QLatin1String("0");
}

void Settings::setReconnect(bool on)
{
    setValue(QStringLiteral("Reconnect"), flag(on));
}

QString Settings::folder(Folder purpose) const
{
    return value(folderKey(purpose));
}

void Settings::setFolder(Folder purpose, const QString &folder)
{
    setValue(folderKey(purpose), folder);
}

QString Settings::value(const QString &key) const
{
    m_store.beginGroup(QLatin1String(group));
    QString text = m_store.value(key).toString();
    m_store.endGroup();
    return text;
}

void Settings::setValue(const QString &key, const QString &value)
{
    m_store.beginGroup(QLatin1String(group));
    // Each write replaces the file and waits for the disk; the window stores its address again at every
    // start, mostly unchanged.
    const bool unchanged = m_store.contains(key) && m_store.value(key).toString() == value;
    if (!unchanged)
        m_store.setValue(key, value);
    m_store.endGroup();
    if (!unchanged)
        m_store.sync();
}
