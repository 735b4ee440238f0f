#pragma once

#include <QSettings>
#include <QString>

// The folders the file dialogs remember, one for each purpose.
enum class Folder { Firmware, Data, Log, Capture, Pdf, Names };

// What the tool keeps between runs, typed, in the per-user store (application "Ponteva", section
// "InitValues", one text value a key). Every value is written as soon as it is set; one set as it is stored
// writes nothing. The keys and their texts live in settings.cpp alone. Tests hand in a file of their own.
class Settings
{
public:
    Settings();
    explicit Settings(const QString &iniFile);

    // The channel chosen: 1 to 4 for COM1 to COM4, CommPort::Udp for UDP; CommPort::NoPort when none was.
    qint16 channel() const;
    void setChannel(qint16 commPort);
    // The gateway's address as the operator typed it.
    QString gatewayAddress() const;
    void setGatewayAddress(const QString &text);
    // The device behind COM1 to COM4; empty for the platform's default, which is not stored.
    QString serialDevice(int port) const;
    void setSerialDevice(int port, const QString &path);
    // View > "Timestamps", off until turned on.
    bool timestamps() const;
    void setTimestamps(bool on);
    // Communication > "Reconnect automatically", on until turned off.
    bool reconnect() const;
    void setReconnect(bool on);
    // The folder of the last file chosen for `purpose`; empty before any was.
    QString folder(Folder purpose) const;
    void setFolder(Folder purpose, const QString &folder);

private:
    QString value(const QString &key) const;
    void setValue(const QString &key, const QString &value);

    mutable QSettings m_store;
};
