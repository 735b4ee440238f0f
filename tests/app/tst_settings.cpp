#include "appstate.h"
#include "settings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The settings file as other runs and other machines leave it: its keys and texts are the tool's external
// interface, so this test spells them out; everything else reads the settings through Settings.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // The stored text of a key; "<missing>" when the key is not there.
    QString raw(const QString &key) const
    {
        QSettings store(file(), QSettings::IniFormat);
        return store.value(QStringLiteral("InitValues/") + key, QStringLiteral("<missing>")).toString();
    }
    void writeRaw(const QString &key, const QString &text) const
    {
        QSettings store(file(), QSettings::IniFormat);
        store.setValue(QStringLiteral("InitValues/") + key, text);
    }

private slots:
    void cleanup() { QFile::remove(file()); }

    // Each value, set through Settings, lands under its key as the text the next start reads.
    void storedTexts_data()
    {
        QTest::addColumn<std::function<void(Settings &)>>("set");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        using S = Settings;
        QTest::newRow("COM3") << std::function<void(S &)>([](S &s) { s.setChannel(3); }) << "ComPort"
                              << "3";
        QTest::newRow("UDP") << std::function<void(S &)>([](S &s) { s.setChannel(CommPort::Udp); })
                             << "ComPort"
                             << "99";
        QTest::newRow("address") << std::function<void(S &)>([](S &s) { s.setGatewayAddress("10.0.0.9x"); })
                                 << "UDP_IP4"
                                 << "10.0.0.9x";
        QTest::newRow("empty address")
            << std::function<void(S &)>([](S &s) { s.setGatewayAddress({}); }) << "UDP_IP4"
            << "";
        QTest::newRow("COM2 device") << std::function<void(S &)>([](S &s) {
            s.setSerialDevice(2, "/dev/ttyUSB1");
        }) << "Com2Device"
                                     << "/dev/ttyUSB1";
        QTest::newRow("timestamps on")
            << std::function<void(S &)>([](S &s) { s.setTimestamps(true); }) << "Timestamps"
            << "1";
        QTest::newRow("timestamps off")
            << std::function<void(S &)>([](S &s) { s.setTimestamps(false); }) << "Timestamps"
            << "0";
        QTest::newRow("reconnect off")
            << std::function<void(S &)>([](S &s) { s.setReconnect(false); }) << "Reconnect"
            << "0";
        const struct
        {
            const char *name;
            Folder folder;
            const char *key;
        } folders[] = {{"firmware folder", Folder::Firmware, "FirmDir"},
                       {"data folder", Folder::Data, "DataDir"},
                       {"log folder", Folder::Log, "LogDir"},
                       {"capture folder", Folder::Capture, "CaptureDir"},
                       {"PDF folder", Folder::Pdf, "PrintDir"},
                       {"name list folder", Folder::Names, "NamesDir"}};
        for (const auto &f : folders) {
            const Folder folder = f.folder;
            QTest::newRow(f.name) << std::function<void(S &)>(
                                         [folder](S &s) { s.setFolder(folder, "/srv/x"); })
                                  << QString::fromLatin1(f.key) << "/srv/x";
        }
    }
    void storedTexts()
    {
        QFETCH(std::function<void(Settings &)>, set);
        QFETCH(QString, key);
        QFETCH(QString, text);
        {
            Settings settings(file());
            set(settings);
        }
        QCOMPARE(raw(key), text);
    }

    // What a start makes of the stored channel: only the exact texts of the menu's entries count.
    void channelAsStored_data()
    {
        QTest::addColumn<QString>("text"); // null: no key
        QTest::addColumn<int>("channel");
        QTest::newRow("nothing stored") << QString() << int(CommPort::NoPort);
        QTest::newRow("1") << QStringLiteral("1") << 1;
        QTest::newRow("4") << QStringLiteral("4") << 4;
        QTest::newRow("99") << QStringLiteral("99") << int(CommPort::Udp);
        QTest::newRow("blank before 1") << QStringLiteral(" 1") << int(CommPort::NoPort);
        QTest::newRow("leading zero") << QStringLiteral("01") << int(CommPort::NoPort);
        QTest::newRow("5") << QStringLiteral("5") << int(CommPort::NoPort);
        QTest::newRow("empty") << QStringLiteral("") << int(CommPort::NoPort);
    }
    void channelAsStored()
    {
        QFETCH(QString, text);
        QFETCH(int, channel);
        if (!text.isNull())
            writeRaw(QStringLiteral("ComPort"), text);
        const Settings settings(file());
        QCOMPARE(int(settings.channel()), channel);
        // Reading changes nothing.
        QCOMPARE(raw(QStringLiteral("ComPort")), text.isNull() ? QStringLiteral("<missing>") : text);
    }

    // Missing keys read as the tool's defaults.
    void defaults()
    {
        const Settings settings(file());
        QCOMPARE(settings.channel(), CommPort::NoPort);
        QCOMPARE(settings.gatewayAddress(), QString());
        QCOMPARE(settings.serialDevice(1), QString());
        QVERIFY(!settings.timestamps());
        QVERIFY(settings.reconnect());
        QCOMPARE(settings.folder(Folder::Data), QString());
    }

    // The file is written when a value changes, and only then: a value set as it is stored (the window's
    // address, stored again at every start) leaves the file as it is.
    void writtenOnlyWhenAValueChanges()
    {
        Settings settings(file());
        // A key not yet stored is written, also with an empty value.
        settings.setGatewayAddress(QString());
        QCOMPARE(raw(QStringLiteral("UDP_IP4")), QString());

        settings.setGatewayAddress(QStringLiteral("192.168.1.20"));
        QCOMPARE(raw(QStringLiteral("UDP_IP4")), QStringLiteral("192.168.1.20"));
        // Gone behind its back, the file shows whether the next set writes.
        QVERIFY(QFile::remove(file()));
        settings.setGatewayAddress(QStringLiteral("192.168.1.20"));
        QVERIFY(!QFile::exists(file()));
        QCOMPARE(settings.gatewayAddress(), QStringLiteral("192.168.1.20"));

        settings.setGatewayAddress(QStringLiteral("10.0.0.7"));
        QCOMPARE(raw(QStringLiteral("UDP_IP4")), QStringLiteral("10.0.0.7"));
        settings.setTimestamps(true);
        QCOMPARE(raw(QStringLiteral("Timestamps")), QStringLiteral("1"));
    }

    // Flags as another run may have left them: anything but "1" is off, anything but "0" is on.
    void flagsAsStored()
    {
        writeRaw(QStringLiteral("Timestamps"), QStringLiteral("yes"));
        writeRaw(QStringLiteral("Reconnect"), QStringLiteral(""));
        const Settings settings(file());
        QVERIFY(!settings.timestamps());
        QVERIFY(settings.reconnect());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
