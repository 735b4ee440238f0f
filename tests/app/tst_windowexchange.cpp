#include "configmessages.h"
#include "gatewaypeer.h"
#include "mainwindow.h"
#include "recordingprompts.h"
#include "settings.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Messages = QList<QByteArray>;

namespace {

// The window with its configuration link pointed at a gateway peer of the test's own, whose address the
// operator has typed into the UDP box.
struct Fixture
{
    Fixture()
    {
        window->configLink().setPort(peer.port());
        control<QLineEdit>("UdpText")->setText(QStringLiteral("127.0.0.1"));
    }

    void trigger(const char *name) { window->findChild<QAction *>(QLatin1String(name))->trigger(); }
    template<typename T> T *control(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    QTemporaryDir dir;
    RecordingPrompts prompts;
    std::unique_ptr<Settings> settings =
        std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(*settings, prompts);
    GatewayPeer peer;
};

} // namespace

// The File and System menus reach the data file dialogs and the configuration link, and the link reaches
// the window's "tapparelle %" box and address.
class TestWindowExchange : public QObject
{
    Q_OBJECT

private slots:
    void dataFileEntriesAskForFiles()
    {
        Fixture f;
        f.trigger("SaveDataMenu");
        f.trigger("LoadDataMenu");
        QCOMPARE(f.prompts.saveQuestions.size(), 1);
        QCOMPARE(f.prompts.saveQuestions.constFirst().title, QStringLiteral("Save  DATA file"));
        QCOMPARE(f.prompts.openQuestions.size(), 1);
        QCOMPARE(f.prompts.openQuestions.constFirst().title, QStringLiteral("Load  DATA file"));
    }

    void downloadTicksTheBox()
    {
        Fixture f;
        QCheckBox *box = f.control<QCheckBox>("CheckTapPct");
        QVERIFY(!box->isChecked());
        f.trigger("DownloadMenu");
        QTRY_COMPARE(f.peer.received, Messages{"#getdevices {}"});
        f.peer.send(ConfigMessages::rowRecord("0B31", "9", "100", "window") + "#eof");
        QTRY_VERIFY(!f.window->configLink().isOpen());
        QVERIFY(box->isChecked());
        DeviceTable &table = f.window->table();
        QCOMPARE(table.rows(), 2);
        QCOMPARE(table.text(1, DeviceTable::Tipo), QStringLiteral("TAP"));
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("window"));
        QVERIFY(f.window->log().toBytes().contains("Open TCP socket on 127.0.0.1 port " +
                                                   QByteArray::number(f.peer.port()) +
                                                   "\r\nTCP opened\r\n> download...\r\n"
                                                   ">> get row device 0B31\r\n"));
    }

    void uploadReadsTheBox_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("ticked") << true << QByteArray("#putdevice {}");
        QTest::newRow("not ticked") << false << QByteArray(R"(#putdevice {"coverpct":"false"})");
    }
    void uploadReadsTheBox()
    {
        QFETCH(bool, ticked);
        QFETCH(QByteArray, header);
        Fixture f;
        f.control<QCheckBox>("CheckTapPct")->setChecked(ticked);
        f.peer.answer = [](const QByteArray &) -> QByteArray { return "#ok"; };
        f.trigger("UploadMenu");
        QTRY_VERIFY(!f.window->configLink().isOpen());
        QCOMPARE(f.peer.received, Messages{header});
    }

    void clockEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("80Mhz") << QByteArray("Speed80Menu") << QByteArray(R"(#setup {"frequency":"80"})");
        QTest::newRow("160Mhz") << QByteArray("Speed160Menu") << QByteArray(R"(#setup {"frequency":"160"})");
    }
    void clockEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, command);
        Fixture f;
        f.peer.answer = [](const QByteArray &) -> QByteArray { return "#ok"; };
        f.trigger(entry.constData());
        QTRY_VERIFY(!f.window->configLink().isOpen());
        QCOMPARE(f.peer.received, Messages{command});
        QVERIFY(f.window->log().toBytes().endsWith("TCP opened\r\n" + command + "\r\n"));
    }
};

QTEST_MAIN(TestWindowExchange)
#include "tst_windowexchange.moc"
