#include "configmessages.h"
#include "datafile.h"
#include "qtwarnings.h"
#include "sessionrig.h"

#include <QTemporaryDir>

#include <functional>

using Kind = FakeGateway::Kind;

namespace {

// A KNX group write of 1 to 0B/13; the decoder derives the write of 0 from it.
const QByteArray knxOn = QByteArray::fromHex("BC11010B13E100812B");
const QByteArray knxOff = QByteArray::fromHex("BC11010B13E100802A");

// Writes a data file of the title row and the given devices (line, address, line, address ...), each
// with the command cells "ON  " and "OFF ".
bool writeTable(const QString &path, const QStringList &devices)
{
    DeviceTable table;
    layOut(table);
    for (qsizetype i = 0; i + 1 < devices.size(); i += 2) {
        const int row = table.findGridRow(devices[i], devices[i + 1]);
        table.setText(row, DeviceTable::Cmd1, QStringLiteral("ON  "));
        table.setText(row, DeviceTable::Cmd2, QStringLiteral("OFF "));
    }
    return DataFileWrite(table, path).ok;
}

struct Change
{
    bool load;             // a data file is loaded
    QStringList loaded;    // the devices it holds
    QByteArray downloaded; // a device record downloaded after it, if any
    QString line;          // the row's Line cell typed over, if not empty
};

} // namespace

Q_DECLARE_METATYPE(Change)

// What a row learned from the bus belongs to the device the row held: after a load, a download or a key
// that changed, the row's command cells send nothing until the row's own device is heard.
class TestRowTelegrams : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void clickAfterTheTableChanged_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("sends");
        QTest::newRow("row 1 loaded as 0C/21") << Change{true, {"0C", "21"}, {}, {}} << false;
        QTest::newRow("row 1 loaded as the same device") << Change{true, {"0B", "13"}, {}, {}} << false;
        QTest::newRow("the device loaded into row 2")
            << Change{true, {"0C", "21", "0B", "13"}, {}, {}} << false;
        QTest::newRow("emptied by a load, 0C/21 downloaded")
            << Change{true, {}, ConfigMessages::rowRecord("0C21", "1", "", "hall"), {}} << false;
        // A download finds the row by its device, so the row keeps it and what it learned.
        QTest::newRow("the same device downloaded")
            << Change{false, {}, ConfigMessages::rowRecord("0B13", "1", "", "kitchen"), {}} << true;
        QTest::newRow("line typed over") << Change{false, {}, {}, QStringLiteral("0C")} << false;
        QTest::newRow("nothing changed") << Change{false, {}, {}, {}} << true;
    }
    void clickAfterTheTableChanged()
    {
        QFETCH(Change, change);
        QFETCH(bool, sends);
        QTemporaryDir dir;
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        QCOMPARE(rowText(rig.table, 1), QStringLiteral("0B|13||LUCE||81 |ON  |ON  |OFF |||"));
        QCOMPARE(rig.rowTlg.slot(1, TelegramStore::SwitchOff), knxOff);

        if (change.load) {
            const QString path = dir.filePath(QStringLiteral("table.txt"));
            QVERIFY(writeTable(path, change.loaded));
            QVERIFY(DataFileRead(rig.table, path).ok);
        }
        if (!change.downloaded.isEmpty()) {
            rig.core.configLink().getRowDevice(change.downloaded);
            QCOMPARE(rig.table.rows(), 2);
            // Whatever the download wrote, the operator clicks an "OFF " cell of the row.
            rig.table.setText(1, DeviceTable::Cmd2, QStringLiteral("OFF "));
        }
        if (!change.line.isEmpty())
            rig.table.setText(1, DeviceTable::Line, change.line);
        rig.newLog();
        const QString status = rig.table.text(1, DeviceTable::Status);

        rig.gateway.answer("@W", {"k"});
        rig.commands.cellClicked(1, DeviceTable::Cmd2);
        if (sends) {
            QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0B 13 E1 00 80 2A k\r\n"));
            QTRY_VERIFY(rig.gateway.received().endsWith("@W\x09" + knxOff));
        } else {
            QVERIFY(rig.newLog().isEmpty());
            QTest::qWait(50);
            QVERIFY(!rig.gateway.received().contains("@W"));
            QCOMPARE(rig.table.text(1, DeviceTable::Status), status);
        }
    }

    // Once the row's new device is heard, its own telegram is what the click sends.
    void learnsTheNewDevice()
    {
        QTemporaryDir dir;
        SessionRig rig(Kind::Udp);
        QVERIFY(rig.sessionOn());
        QVERIFY(rig.receiveUnread(SessionRig::framed({knxOn})));
        rig.loop.tick();
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        QVERIFY(writeTable(path, {"0C", "21"}));
        QVERIFY(DataFileRead(rig.table, path).ok);

        const QByteArray otherOff = QByteArray::fromHex("BC11010C21E100801F");
        QVERIFY(rig.receiveUnread(SessionRig::framed({otherOff})));
        rig.loop.tick();
        QCOMPARE(rig.table.rows(), 2);
        rig.newLog();
        rig.gateway.answer("@W", {"k"});
        rig.commands.cellClicked(1, DeviceTable::Cmd2);
        QCOMPARE(rig.newLog(), QByteArray("@W09 BC 11 01 0C 21 E1 00 80 1F k\r\n"));
        QTRY_VERIFY(rig.gateway.received().endsWith("@W\x09" + otherOff));
    }
};

QTEST_GUILESS_MAIN(TestRowTelegrams)
#include "tst_rowtelegrams.moc"
