#include "telegramstore.h"

#include <QTest>

class TestTelegramStore : public QObject
{
    Q_OBJECT

private slots:
    void slotsStartEmptyAndKeepWhatIsSet()
    {
        TelegramStore store;
        const QByteArray on = QByteArray::fromHex("A83100120023A3");
        QVERIFY(store.isEmpty(1, TelegramStore::SwitchOn));
        store.setSlot(1, TelegramStore::SwitchOn, on);
        QCOMPARE(store.slot(1, TelegramStore::SwitchOn), on);
        QVERIFY(store.isEmpty(1, TelegramStore::SwitchOff));
        QVERIFY(store.isEmpty(0, TelegramStore::SwitchOn));
        QVERIFY(store.isEmpty(2, TelegramStore::SwitchOn));
        store.setSlot(1, TelegramStore::SwitchOn, QByteArray("x"));
        QCOMPARE(store.slot(1, TelegramStore::SwitchOn), QByteArray("x"));
        store.setSlot(1, TelegramStore::Unused, on);
        QCOMPARE(store.slot(1, 7), on);
    }

    void rowsAboveTheOldLimitLearnToo()
    {
        TelegramStore store;
        store.setSlot(32768, TelegramStore::DimDown, QByteArray("\x01\x02", 2));
        QCOMPARE(store.slot(32768, TelegramStore::DimDown), QByteArray("\x01\x02", 2));
        QCOMPARE(store.rowCount(), 32769);
        QVERIFY(store.isEmpty(129, TelegramStore::DimDown));
        QVERIFY(store.isEmpty(32769, TelegramStore::DimDown));
    }

    void outsideSlotsAreEmptyAndIgnoreWrites()
    {
        TelegramStore store;
        store.setSlot(-1, 0, "a");
        store.setSlot(0, -1, "a");
        store.setSlot(0, 8, "a");
        QCOMPARE(store.rowCount(), 0);
        store.setSlot(0, 0, "a");
        QVERIFY(store.slot(0, 8).isEmpty());
        QVERIFY(store.slot(0, -1).isEmpty());
        QVERIFY(store.slot(-1, 0).isEmpty());
        QCOMPARE(store.slot(0, 0), QByteArray("a"));
    }
};

QTEST_GUILESS_MAIN(TestTelegramStore)
#include "tst_telegramstore.moc"
