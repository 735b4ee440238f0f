// The journal of the run's frames: what it keeps of each frame (devices, readings, statuses, time, link,
// where its line is), the raw bytes read back from the log, and positions and times that outgrow an
// entry's small fields.

#include "journalrig.h"
#include "journaltexts.h"
#include "qtwarnings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A frame's devices as "12/31 on ON", "0B/31.1 up UP", blank-separated.
QString devicesText(const JournalFrame &frame)
{
    QStringList devices;
    for (int i = 0; i < frame.deviceCount; ++i) {
        const JournalDevice &d = frame.devices[std::size_t(i)];
        devices.append(JournalTexts::byte(d.key.line) + u'/' + JournalTexts::byte(d.key.adrs) +
                       (d.sub ? QStringLiteral(".1") : QString()) + u' ' +
                       JournalTexts::reading(d.reading, d.level) + u' ' + d.status.trimmed());
    }
    return devices.join(QStringLiteral(", "));
}

} // namespace

class TestFrameJournal : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void keepsWhatTheDecoderFound_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<BusMode>("bus");
        QTest::addColumn<QString>("devices");
        QTest::newRow("KNX switch on") << QByteArray(Frames::kitchenOn) << BusMode::Knx << "0B/13 on ON";
        QTest::newRow("KNX second object")
            << QByteArray(Frames::shutterUp) << BusMode::Knx << "0B/31.1 up UP";
        QTest::newRow("KNX group read: a device, no meaning")
            << QByteArray("BC11010B13E10000AA") << BusMode::Knx << "0B/13  ";
        QTest::newRow("KNX acknowledge") << QByteArray(Frames::acknowledge) << BusMode::Knx << "";
        QTest::newRow("SCS command") << QByteArray(Frames::scsOn) << BusMode::Scs << "12/31 on ON";
        QTest::newRow("SCS status of a dimmer")
            << QByteArray(Frames::scsLevel) << BusMode::Scs << "12/31 level 5 ON   5";
        QTest::newRow("SCS command and status at once")
            << QByteArray(Frames::scsBoth) << BusMode::Scs << "12/B8 off OFF, 12/00 off OFF";
        QTest::newRow("bus not known: only logged")
            << QByteArray(Frames::kitchenOn) << BusMode::Unknown << "";
    }
    void keepsWhatTheDecoderFound()
    {
        QFETCH(QByteArray, frame);
        QFETCH(BusMode, bus);
        QFETCH(QString, devices);
        JournalRig rig;
        const qint64 index = rig.feed(frame.constData(), bus);
        QCOMPARE(index, 0);
        const JournalFrame kept = rig.journal.at(index);
        QCOMPARE(kept.busMode, bus);
        QCOMPARE(devicesText(kept), devices);
        QCOMPARE(kept.length, QByteArray::fromHex(frame).size());
        // The raw bytes come back from the log's hex line, and the entry knows which line that is.
        QCOMPARE(rig.journal.payload(index, rig.log.text()), QByteArray::fromHex(frame));
        QCOMPARE(rig.journal.logLine(index, rig.log.text()), 0);
        for (int i = 0; i < kept.deviceCount; ++i)
            QVERIFY(rig.journal.speaksTo(index, kept.devices[std::size_t(i)].key));
        QVERIFY(!rig.journal.speaksTo(index, BusKey{0x0B, 0x15}));
    }

    // The frame's line is found in a log with other lines, stamped lines and text left open before it.
    void findsItsLineAmongOthers()
    {
        JournalRig rig;
        rig.log.LogPrint("START connection");
        rig.feed(Frames::kitchenOn);
        rig.log.setTimestamps(true);
        rig.feed(Frames::hallOn);
        rig.log.LogPrintCont("@W");
        rig.feed(Frames::garageOn);
        QCOMPARE(rig.journal.size(), 3);
        const LogText &text = rig.log.text();
        QCOMPARE(rig.journal.logLine(0, text), 1);
        QCOMPARE(rig.journal.logLine(1, text), 2);
        QCOMPARE(rig.journal.logLine(2, text), 3);
        QVERIFY(text.line(2).endsWith("BC 11 02 0B 15 E1 00 81 2E "));
        QCOMPARE(text.line(3).mid(13), QByteArray("@WBC 11 08 0C 01 E1 00 81 37 "));
        QCOMPARE(rig.journal.payload(0, text), QByteArray::fromHex(Frames::kitchenOn));
        QCOMPARE(rig.journal.payload(1, text), QByteArray::fromHex(Frames::hallOn));
        QCOMPARE(rig.journal.payload(2, text), QByteArray::fromHex(Frames::garageOn));
    }

    void keepsTimeAndLink()
    {
        JournalRig rig;
        QSignalSpy added(&rig.journal, &FrameJournal::added);
        const QDateTime first = JournalRig::someTime(123);
        rig.feed(Frames::kitchenOn, BusMode::Knx, first, QStringLiteral("COM2 /dev/ttyUSB0"));
        rig.feed(Frames::kitchenOff, BusMode::Knx, first.addMSecs(250), QStringLiteral("COM2 /dev/ttyUSB0"));
        rig.feed(Frames::hallOn, BusMode::Knx, first.addSecs(1), QStringLiteral("UDP 192.168.1.50:52056"));
        QCOMPARE(added.size(), 3);
        QCOMPARE(added.last().at(0).toLongLong(), 2);
        QCOMPARE(rig.journal.at(0).time(), first);
        QCOMPARE(JournalTexts::time(rig.journal.at(0)), QStringLiteral("2026-12-16 01:47:00.123"));
        QCOMPARE(JournalTexts::time(rig.journal.at(1)), QStringLiteral("2026-12-16 01:47:00.373"));
        QCOMPARE(rig.journal.at(1).link, QStringLiteral("COM2 /dev/ttyUSB0"));
        QCOMPARE(rig.journal.at(2).link, QStringLiteral("UDP 192.168.1.50:52056"));
        QCOMPARE(rig.journal.at(2).utcOffset, 3600);
    }

    // An entry keeps its time and position as small deltas; what does not fit starts a segment of its own,
    // and every frame reads back exactly, in either direction and across offsets from UTC.
    void timesAndPositionsOutgrowTheirDeltas()
    {
        const struct
        {
            qint64 logAt;
            QDateTime time;
        } frames[] = {
            {0, QDateTime(QDate(2026, 3, 29), QTime(1, 59, 59, 999), QTimeZone(3600))},
            {30, QDateTime(QDate(2026, 3, 29), QTime(3, 0), QTimeZone(7200))},      // summer time
            {60, QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone(7200))},      // 64 days on
            {90, QDateTime(QDate(2019, 1, 1), QTime(0, 0, 0, 1), QTimeZone(3600))}, // a replay of old
            {qint64(5) << 30, QDateTime(QDate(2019, 1, 1), QTime(0, 0, 0, 2), QTimeZone(3600))}, // 5 GiB on
            {(qint64(5) << 30) + 30, QDateTime(QDate(2019, 1, 1), QTime(0, 0, 0, 3), QTimeZone(3600))},
        };
        FrameJournal journal;
        HandledFrame frame;
        frame.payload = QByteArray::fromHex(Frames::acknowledge);
        for (const auto &f : frames) {
            frame.logAt = f.logAt;
            journal.add(frame, f.time, QStringLiteral("COM1 /dev/ttyS0"));
        }
        QCOMPARE(journal.size(), qint64(std::size(frames)));
        for (qsizetype i = 0; i < qsizetype(std::size(frames)); ++i) {
            QCOMPARE(journal.logAt(i), frames[i].logAt);
            QCOMPARE(journal.at(i).time(), frames[i].time);
            QCOMPARE(journal.at(i).time().offsetFromUtc(), frames[i].time.offsetFromUtc());
        }
    }

    // A frame of which nothing came was not logged, and is not kept.
    void keepsNothingOfAFrameWithoutBytes()
    {
        JournalRig rig;
        HandledFrame cutBeforeItsFirstByte;
        cutBeforeItsFirstByte.announced = 9;
        rig.journal.add(cutBeforeItsFirstByte, JournalRig::someTime(), QString());
        QCOMPARE(rig.journal.size(), 0);
        // A cut frame is kept as far as it came.
        const QByteArray half = QByteArray::fromHex("BC11010B");
        rig.journal.add(handleSessionFrame(half, 9, BusMode::Knx, rig.log, rig.table, rig.rowTlg),
                        JournalRig::someTime(), QString());
        QCOMPARE(rig.journal.size(), 1);
        QCOMPARE(rig.journal.payload(0, rig.log.text()), half);
    }

    // Entries fill chunk after chunk: a frame past the first chunk reads back like the first.
    void manyFramesReadBack()
    {
        JournalRig rig;
        constexpr int frames = 70000;
        for (int i = 0; i < frames; ++i)
            rig.feed(i % 2 ? Frames::kitchenOff : Frames::hallOn, BusMode::Knx, JournalRig::someTime(i));
        QCOMPARE(rig.journal.size(), frames);
        for (const int i : {0, 65535, 65536, frames - 1}) {
            QCOMPARE(rig.journal.payload(i, rig.log.text()),
                     QByteArray::fromHex(i % 2 ? Frames::kitchenOff : Frames::hallOn));
            QCOMPARE(rig.journal.logLine(i, rig.log.text()), i);
            QCOMPARE(rig.journal.at(i).time(), JournalRig::someTime(i));
        }
    }
};

QTEST_GUILESS_MAIN(TestFrameJournal)
#include "tst_framejournal.moc"
