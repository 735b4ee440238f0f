/*
 * Checks the activity kept for each table row: a glow that fades, a telegram count and the time of
 * the last telegram. A ManualClock stands in for real time, so the fading is tested to the
 * millisecond without waiting. The frame tests first run the decoder, which adds the device row,
 * and then hand the same frame and table to the RowActivity, which has to light the row the
 * decoder wrote.
 */
#include "devicetable.h"
#include "knxdecoder.h"
#include "manualclock.h"
#include "rowactivity.h"
#include "scsdecoder.h"
#include "telegramstore.h"

#include <QTest>

namespace {

QByteArray knxWrite(quint8 low, quint8 value)
{
    QByteArray frame = QByteArray::fromHex("BC11010B") + char(low) + "\xE1" + '\0' + char(value);
    char x = 0;
    for (char c : frame)
        x ^= c;
    return frame + char(~x);
}

struct Table
{
    Table()
    {
        table.setCols(DeviceTable::ColumnCount);
        // The single row is the title row. Without it the first device would take row 0, which is
        // never counted.
        table.setRows(1);
    }
    DeviceTable table;
    TelegramStore rowTlg;
};

} // namespace

class TestRowActivity : public QObject
{
    Q_OBJECT

private slots:
    void fadesOverThreeSeconds()
    {
        ManualClock clock;
        RowActivity activity(clock);
        QCOMPARE(activity.glow(1), 0.0);
        activity.telegram(1);
        QCOMPARE(activity.glow(1), 1.0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        // The glow falls in a straight line over 3000 ms, so half the time leaves 0.5.
        clock.advance(1500);
        QCOMPARE(activity.glow(1), 0.5);
        // A second telegram lights it fully again.
        activity.telegram(1);
        QCOMPARE(activity.glow(1), 1.0);
        // One millisecond before the end a glow of 1/3000 is left, and the row must still be
        // listed.
        clock.advance(2999);
        QVERIFY(activity.glow(1) > 0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        clock.advance(1);
        QCOMPARE(activity.glow(1), 0.0);
        QVERIFY(activity.glowingRows().isEmpty());
        // Faded, but still counted.
        QCOMPARE(activity.count(1), 2);
    }

    void countsAndTellsTheLastTime()
    {
        ManualClock clock;
        RowActivity activity(clock);
        QCOMPARE(activity.toolTip(2), QString());
        activity.telegram(2);
        QCOMPARE(activity.toolTip(2), QStringLiteral("1 telegram, the last at 14:03:07.000"));
        // 61,412 ms is 1 minute and 1.412 seconds, which takes 14:03:07.000 to 14:04:08.412.
        clock.advance(61'412);
        activity.telegram(2);
        activity.telegram(2);
        QCOMPARE(activity.count(2), 3);
        QCOMPARE(activity.lastTelegram(2), QDateTime(QDate(2026, 5, 4), QTime(14, 4, 8, 412)));
        QCOMPARE(activity.toolTip(2), QStringLiteral("3 telegrams, the last at 14:04:08.412"));
        // The title row and rows never lit have nothing.
        activity.telegram(0);
        QCOMPARE(activity.count(0), 0);
        QCOMPARE(activity.count(7), 0);
        QVERIFY(!activity.lastTelegram(7).isValid());
    }

    void forgetsRowsThatGo()
    {
        ManualClock clock;
        RowActivity activity(clock);
        for (int row : {1, 2, 3})
            activity.telegram(row);
        // Drops the given row and all rows after it, here 2 and 3, as when the table is cut to two
        // rows.
        activity.removeFrom(2);
        QCOMPARE(activity.count(1), 1);
        QCOMPARE(activity.count(2), 0);
        QCOMPARE(activity.glowingRows(), QList<int>{1});
        activity.clear();
        QCOMPARE(activity.count(1), 0);
        QVERIFY(activity.glowingRows().isEmpty());
    }

    // The rows a frame lights are the rows the decoder wrote; frames it drops light nothing.
    void knxFramesLightTheirRows()
    {
        ManualClock clock;
        RowActivity activity(clock);
        Table t;
        const QList<QByteArray> frames = {knxWrite(0x13, 0x81), knxWrite(0x15, 0x80), knxWrite(0x14, 0x89)};
        for (const QByteArray &frame : frames) {
            decodeKnxTlg(frame, t.table, t.rowTlg);
            activity.knxFrame(frame, t.table);
        }
        // 13 and 14 share the row of device 0B/13.
        QCOMPARE(t.table.rows(), 3);
        QCOMPARE(activity.count(1), 2);
        QCOMPARE(activity.count(2), 1);
        // Longer than the three-second fade, so a row glowing afterwards could only have been lit
        // by one of the dropped frames.
        clock.advance(4000);
        for (const QByteArray &dropped :
             {QByteArray::fromHex("CC"), knxWrite(0x00, 0x81), QByteArray::fromHex("B011010B13")}) {
            decodeKnxTlg(dropped, t.table, t.rowTlg);
            activity.knxFrame(dropped, t.table);
        }
        QCOMPARE(activity.count(1), 2);
        QVERIFY(activity.glowingRows().isEmpty());
    }

    void scsFramesLightTheirRows()
    {
        ManualClock clock;
        RowActivity activity(clock);
        Table t;
        // A command to 12/31, then the state of 12/31; then a frame that is both kinds, for 12/B8 and 12/00.
        for (const char *hex : {"A83100120023A3", "A8B83112009BA3", "A8B8001200AAA3", "A5"}) {
            const QByteArray frame = QByteArray::fromHex(hex);
            decodeScsTlg(frame, t.table, t.rowTlg);
            activity.scsFrame(frame, t.table);
        }
        // The title row and the devices 12/31, 12/B8 and 12/00. The lone A5 adds no row.
        QCOMPARE(t.table.rows(), 4);
        QCOMPARE(activity.count(t.table.rowOf("12", "31")), 2);
        // In a command the address is the second byte, in a state frame the third, after B8. The
        // frame A8 B8 00 12 can be read both ways, so it lights B8 and 00 once each.
        QCOMPARE(activity.count(t.table.rowOf("12", "B8")), 1);
        QCOMPARE(activity.count(t.table.rowOf("12", "00")), 1);
    }
};

QTEST_GUILESS_MAIN(TestRowActivity)
#include "tst_rowactivity.moc"
