/*
 * Drives the window's menu entries against a gateway peer running inside the test and checks both
 * ends of the exchange. Each test builds a fresh Fixture, sets the peer's reply and the prompt's
 * answer, and then triggers an entry. Commands travel through the configuration link to the peer,
 * which keeps what it received; the replies come back into the device table, the log and the check
 * box. An exchange counts as finished once the link is no longer open, so what was received is
 * compared after that. Where the operator answers No, the tests check that nothing reached the
 * peer.
 */
#include "configmessages.h"
#include "gatewaypeer.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "windowrig.h"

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
struct Fixture : WindowRig
{
    // Port and address have to be in place before an entry is triggered, because the link connects
    // with them. The body can ask the peer for its port, since the base and the members are
    // constructed before it runs.
    Fixture()
    {
        core().configLink().setPort(peer.port());
        control<QLineEdit>("UdpText")->setText(QStringLiteral("127.0.0.1"));
    }

    void trigger(const char *name) { action(name)->trigger(); }

    // Destroyed before the WindowRig base, so the peer goes away first and the window after it.
    GatewayPeer peer;
};

} // namespace

// The File and System menus reach the data file dialogs and the configuration link, and the link reaches
// the window's "tapparelle %" box and address.
class TestWindowExchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row.
    void init() { failOnQtWarnings(); }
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
        // Waits for the request before replying: the record belongs to a download that the window
        // has already asked for.
        QTRY_COMPARE(f.peer.received, Messages{"#getdevices {}"});
        // The record and the end mark go out in one send, so the link has to tell them apart
        // within the same data.
        f.peer.send(ConfigMessages::rowRecord("0B31", "9", "100", "window") + "#eof");
        QTRY_VERIFY(!f.window->core().configLink().isOpen());
        QVERIFY(box->isChecked());
        DeviceTable &table = f.window->core().table();
        // The title row counts too: row 0 holds the titles and row 1 the device just downloaded.
        QCOMPARE(table.rows(), 2);
        QCOMPARE(table.text(1, DeviceTable::Tipo), QStringLiteral("TAP"));
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("window"));
        // The address in this log text is the one typed into the UDP box, which shows that the
        // link takes it from there.
        QVERIFY(f.window->core().log().toBytes().contains("Open TCP socket on 127.0.0.1 port " +
                                                          QByteArray::number(f.peer.port()) +
                                                          "\r\nTCP opened\r\n> download...\r\n"
                                                          ">> get row device 0B31\r\n"));
    }

    void uploadReadsTheBox_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("ticked") << true << QByteArray("#putdevice {}");
        // Only the cleared box is spelled out in the header; a ticked one sends empty braces.
        QTest::newRow("not ticked") << false << QByteArray(R"(#putdevice {"coverpct":"false"})");
    }
    void uploadReadsTheBox()
    {
        QFETCH(bool, ticked);
        QFETCH(QByteArray, header);
        Fixture f;
        f.control<QCheckBox>("CheckTapPct")->setChecked(ticked);
        f.peer.answer = [](const QByteArray &) -> QByteArray { return "#ok"; };
        f.prompts.confirmAnswer = true;
        f.trigger("UploadMenu");
        QTRY_VERIFY(!f.window->core().configLink().isOpen());
        // The table holds no device rows here, so the header is the only message of the upload.
        QCOMPARE(f.peer.received, Messages{header});
    }

    // The gateway's table is replaced only once the operator has said so.
    void uploadAsksFirst_data()
    {
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("question");
        QTest::newRow("eleven rows")
            << 11 << true << "Send 11 rows to the gateway at 127.0.0.1? Its device table will be replaced.";
        QTest::newRow("one row")
            << 1 << true << "Send 1 row to the gateway at 127.0.0.1? Its device table will be replaced.";
        QTest::newRow("No") << 2 << false
                            << "Send 2 rows to the gateway at 127.0.0.1? Its device table will be replaced.";
    }
    void uploadAsksFirst()
    {
        QFETCH(int, devices);
        QFETCH(bool, confirmed);
        QFETCH(QString, question);
        Fixture f;
        // Starting at 10 keeps the addresses distinct and two digits long, so each call adds a
        // row: eleven devices get 10 to 20.
        for (int i = 0; i < devices; ++i)
            f.window->core().table().findGridRow(QStringLiteral("0B"), QString::number(i + 10));
        f.peer.answer = [](const QByteArray &) -> QByteArray { return "#ok"; };
        // Set before the trigger, as the question is asked and answered while the entry runs; the
        // check after it doesn't wait.
        f.prompts.confirmAnswer = confirmed;
        f.trigger("UploadMenu");
        QCOMPARE(f.prompts.confirmQuestions, QList<QString>{question});
        if (!confirmed) {
            QVERIFY(!f.window->core().configLink().isOpen());
            // Gives the event loop time to deliver a message, so that one sent despite the No
            // would show up in the comparison.
            QTest::qWait(100);
            QCOMPARE(f.peer.received, Messages{});
            return;
        }
        QTRY_VERIFY(!f.window->core().configLink().isOpen());
        // One header and one message per device row: 11 rows make 12 messages, 1 row makes 2. The
        // title row is not sent.
        QCOMPARE(f.peer.received.size(), devices + 1);
    }

    void clockEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("question");
        const QString at80 =
            QStringLiteral("Change the processor clock of the gateway at 127.0.0.1 to 80 MHz?");
        const QString at160 =
            QStringLiteral("Change the processor clock of the gateway at 127.0.0.1 to 160 MHz?");
        QTest::newRow("80Mhz") << QByteArray("Speed80Menu") << QByteArray(R"(#setup {"frequency":"80"})")
                               << true << at80;
        QTest::newRow("160Mhz") << QByteArray("Speed160Menu") << QByteArray(R"(#setup {"frequency":"160"})")
                                << true << at160;
        // The command stays empty because the test returns before comparing it when the answer is
        // No.
        QTest::newRow("80Mhz, No") << QByteArray("Speed80Menu") << QByteArray() << false << at80;
        QTest::newRow("160Mhz, No") << QByteArray("Speed160Menu") << QByteArray() << false << at160;
    }
    // Asked first; the gateway's reply is logged.
    void clockEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, command);
        QFETCH(bool, confirmed);
        QFETCH(QString, question);
        Fixture f;
        f.prompts.confirmAnswer = confirmed;
        f.peer.answer = [](const QByteArray &) -> QByteArray { return "#ok"; };
        // Taken before the trigger, so a refused change can be shown to leave the log byte for
        // byte as it was.
        const QByteArray before = f.window->core().log().toBytes();
        f.trigger(entry.constData());
        QCOMPARE(f.prompts.confirmQuestions, QList<QString>{question});
        if (!confirmed) {
            QVERIFY(!f.window->core().configLink().isOpen());
            QTest::qWait(100);
            QCOMPARE(f.peer.received, Messages{});
            QCOMPARE(f.window->core().log().toBytes(), before);
            return;
        }
        QTRY_VERIFY(!f.window->core().configLink().isOpen());
        QCOMPARE(f.peer.received, Messages{command});
        // Compares the end of the log only, so lines logged before the exchange don't matter; the
        // whole log is printed on failure.
        QVERIFY2(f.window->core().log().toBytes().endsWith("TCP opened\r\n" + command +
                                                           "\r\nTCP setup: the gateway replied #ok\r\n"),
                 f.window->core().log().toBytes().constData());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindowExchange)
#include "tst_windowexchange.moc"
