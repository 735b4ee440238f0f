// A device's history: its frames only, newest first, what was read for it and the status it gave, kept
// up as frames come.

#include "devicehistory.h"
#include "journalrig.h"
#include "qtwarnings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QStringList rows(const DeviceHistory &history)
{
    QStringList texts;
    for (int row = 0; row < history.rowCount(); ++row)
        texts.append(history.texts(row).join(u'|'));
    return texts;
}

} // namespace

class TestDeviceHistory : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void listsTheDevicesFramesNewestFirst()
    {
        JournalRig rig;
        rig.feed(Frames::kitchenOn, BusMode::Knx, JournalRig::someTime(0));
        rig.feed(Frames::hallOn, BusMode::Knx, JournalRig::someTime(100));
        rig.feed(Frames::kitchenOff, BusMode::Knx, JournalRig::someTime(200));
        rig.feed(Frames::acknowledge, BusMode::Knx, JournalRig::someTime(300));
        DeviceHistory kitchen(rig.journal, rig.log.text(), BusKey{0x0B, 0x13});
        QCOMPARE(kitchen.columnCount(), 4);
        QCOMPARE(kitchen.headerData(DeviceHistory::Status, Qt::Horizontal).toString(),
                 QStringLiteral("status"));
        QCOMPARE(rows(kitchen), (QStringList{"2026-12-16 01:47:00.200|BC 11 01 0B 13 E1 00 80 2A|off|OFF",
                                             "2026-12-16 01:47:00.000|BC 11 01 0B 13 E1 00 81 2B|on|ON"}));
        QCOMPARE(kitchen.frameAt(0), 2);
        QCOMPARE(kitchen.data(kitchen.index(1, DeviceHistory::Command)).toString(), QStringLiteral("on"));

        // Live: a frame of the device comes to the top; others leave it as it is.
        QSignalSpy inserted(&kitchen, &QAbstractItemModel::rowsInserted);
        rig.feed(Frames::hallOn, BusMode::Knx, JournalRig::someTime(400));
        QCOMPARE(inserted.size(), 0);
        rig.feed(Frames::kitchenOn, BusMode::Knx, JournalRig::someTime(500));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0].at(1).toInt(), 0);
        QCOMPARE(kitchen.rowCount(), 3);
        QCOMPARE(kitchen.texts(0).join(u'|'),
                 QStringLiteral("2026-12-16 01:47:00.500|BC 11 01 0B 13 E1 00 81 2B|on|ON"));

        DeviceHistory nobody(rig.journal, rig.log.text(), BusKey{0x0D, 0x01});
        QCOMPARE(nobody.rowCount(), 0);
    }

    // A device's second object, a dimmer's level and an SCS frame that speaks to two devices: each device's
    // history shows what was read for it.
    void readsForTheDeviceAsked()
    {
        JournalRig rig;
        rig.feed(Frames::shutterUp);
        rig.feed(Frames::scsOn, BusMode::Scs);
        rig.feed(Frames::scsLevel, BusMode::Scs);
        rig.feed(Frames::scsBoth, BusMode::Scs);
        const auto commandAndStatus = [&](BusKey key) {
            const DeviceHistory history(rig.journal, rig.log.text(), key);
            QStringList texts;
            for (int row = 0; row < history.rowCount(); ++row)
                texts.append(history.texts(row).mid(DeviceHistory::Command).join(u'|'));
            return texts;
        };
        QCOMPARE(commandAndStatus(BusKey{0x0B, 0x31}), QStringList{"up|UP"});
        QCOMPARE(commandAndStatus(BusKey{0x12, 0x31}), (QStringList{"level 5|ON   5", "on|ON"}));
        QCOMPARE(commandAndStatus(BusKey{0x12, 0xB8}), QStringList{"off|OFF"});
        QCOMPARE(commandAndStatus(BusKey{0x12, 0x00}), QStringList{"off|OFF"});
    }
};

QTEST_GUILESS_MAIN(TestDeviceHistory)
#include "tst_devicehistory.moc"
