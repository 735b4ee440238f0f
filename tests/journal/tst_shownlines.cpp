// What the log's view shows: every line, or only the filter's frames, and while paused only what had come;
// finding in what is shown only.

#include "displaylines.h"
#include "framefilter.h"
#include "journalrig.h"
#include "logfilter.h"
#include "qtwarnings.h"
#include "shownlines.h"

#include <QTest>

namespace {

// Status lines and frames, as a session writes them:
//   0 START connection           3 BC .. 0B 15 (hall)      6 a console's text with a bare CR
//   1 BC .. 0B 13 (kitchen on)   4 recorded on ...         7 BC .. 0B 13 (kitchen off)
//   2 @W... k (a command)        5 CC (no device)          8 (empty: the log's open end)
// The console line shows as two display lines ("abc" and "def"), so kitchen off is display line 8.
struct ShownRig : JournalRig
{
    ShownRig()
    {
        log.LogPrint("START connection");
        feed(Frames::kitchenOn);
        log.LogPrint("@W 09 BC 11 01 0B 13 E1 00 80 2A k");
        feed(Frames::hallOn);
        log.LogPrint("recorded on COM1 /dev/ttyS0, KNX bus");
        feed(Frames::acknowledge);
        log.LogPrint("abc\rdef");
        feed(Frames::kitchenOff);
        lines.update(log.consoleBreaks());
        shown.setFilter(&filter);
    }

    QByteArray shownText(qint64 i) const
    {
        return log.text().mid(shown.start(i), shown.end(i) - shown.start(i));
    }
    qint64 startOf(const QByteArray &text) const { return log.text().text().indexOf(text); }

    DisplayLines lines{log.text()};
    LogFilter filter{journal};
    ShownLines shown{log.text(), lines};
};

FrameFilter devices(const char *text)
{
    return {std::get<QList<AddressPattern>>(FrameFilter::parsePatterns(QString::fromLatin1(text))), {}};
}

} // namespace

class TestShownLines : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void everyLineWithoutAFilter()
    {
        ShownRig rig;
        QVERIFY(!rig.shown.isFiltered());
        QCOMPARE(rig.shown.count(), 10);
        QCOMPARE(rig.shownText(6), QByteArray("abc"));
        QCOMPARE(rig.shownText(7), QByteArray("def"));
        QCOMPARE(rig.shown.displayLine(8), 8);
        QCOMPARE(rig.shown.lineAt(rig.startOf("def")), 7);
    }

    void onlyTheFilteredFrames()
    {
        ShownRig rig;
        rig.filter.setFilter(devices("0B/13"));
        QVERIFY(rig.shown.isFiltered());
        QCOMPARE(rig.shown.count(), 2);
        QCOMPARE(rig.shownText(0), QByteArray("BC 11 01 0B 13 E1 00 81 2B "));
        QCOMPARE(rig.shownText(1), QByteArray("BC 11 01 0B 13 E1 00 80 2A "));
        QCOMPARE(rig.shown.displayLine(0), 1);
        QCOMPARE(rig.shown.displayLine(1), 8);
        // The place of a hidden line: the first frame at or after it, the frame line at or before it.
        QCOMPARE(rig.shown.atOrAfter(0), 0);
        QCOMPARE(rig.shown.atOrAfter(2), 1);
        QCOMPARE(rig.shown.atOrAfter(9), 1);
        QCOMPARE(rig.shown.lineAt(rig.startOf("recorded on")), 0);
        QCOMPARE(rig.shown.lineAt(rig.startOf("BC 11 01 0B 13 E1 00 80 2A \r\n") + 4), 1);
        QCOMPARE(rig.shown.lineAt(0), 0);

        // A frame that comes joins the lines shown.
        rig.feed(Frames::kitchenOn);
        rig.lines.update(rig.log.consoleBreaks());
        QCOMPARE(rig.shown.count(), 3);
        QCOMPARE(rig.shown.displayLine(2), 9);

        rig.filter.setFilter(devices("0D/*"));
        QCOMPARE(rig.shown.count(), 0);
        rig.filter.clear();
        QCOMPARE(rig.shown.count(), 11);
    }

    void pauseFreezesWhatIsShown_data()
    {
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<qint64>("shownAtPause");
        QTest::addColumn<qint64>("newLines");
        QTest::newRow("every line") << QString() << qint64(10) << qint64(4);
        QTest::newRow("a device") << QStringLiteral("0B/15") << qint64(1) << qint64(2);
    }
    void pauseFreezesWhatIsShown()
    {
        QFETCH(QString, patterns);
        QFETCH(qint64, shownAtPause);
        QFETCH(qint64, newLines);
        ShownRig rig;
        if (!patterns.isEmpty())
            rig.filter.setFilter(devices(patterns.toLatin1().constData()));
        rig.shown.pause();
        const QByteArray lastShown = rig.shownText(shownAtPause - 1);
        QCOMPARE(rig.shown.newWhilePaused(), 0);

        // The bus goes on: two hall frames, a kitchen frame and a status line are logged.
        rig.feed(Frames::hallOn);
        rig.feed(Frames::kitchenOn);
        rig.log.LogPrint("END connection");
        rig.feed(Frames::hallOn);
        rig.lines.update(rig.log.consoleBreaks());
        QVERIFY(rig.shown.isPaused());
        QCOMPARE(rig.shown.count(), shownAtPause);
        QCOMPARE(rig.shownText(shownAtPause - 1), lastShown);
        QCOMPARE(rig.shown.newWhilePaused(), newLines);

        rig.shown.resume();
        QCOMPARE(rig.shown.count(), shownAtPause + newLines);
        QCOMPARE(rig.shown.newWhilePaused(), 0);
    }

    // Finding goes through the lines shown only, and goes round at the end of them.
    void findsInWhatIsShown()
    {
        ShownRig rig;
        const LogSearch search("0B 13", Qt::CaseSensitive);
        const qint64 kitchenOn = rig.startOf("BC 11 01 0B 13 E1 00 81") + 9;
        const qint64 command = rig.startOf("@W") + 15;
        const qint64 kitchenOff = rig.startOf("BC 11 01 0B 13 E1 00 80 2A \r\n") + 9;
        QCOMPARE(rig.shown.next(search, kitchenOn + 1)->start, command);

        rig.filter.setFilter(devices("0B/*"));
        auto found = rig.shown.next(search, kitchenOn + 1);
        QCOMPARE(found->start, kitchenOff); // the command's line is hidden
        QVERIFY(!found->wrapped);
        found = rig.shown.next(search, kitchenOff + 1);
        QCOMPARE(found->start, kitchenOn);
        QVERIFY(found->wrapped);
        found = rig.shown.previous(search, kitchenOff);
        QCOMPARE(found->start, kitchenOn);
        QVERIFY(!found->wrapped);
        found = rig.shown.previous(search, kitchenOn);
        QCOMPARE(found->start, kitchenOff);
        QVERIFY(found->wrapped);
        QVERIFY(!rig.shown.next(LogSearch("START", Qt::CaseSensitive), 0));

        // Paused, what comes after is not found, with or without a filter.
        rig.shown.pause();
        rig.feed(Frames::kitchenOn);
        QCOMPARE(rig.shown.next(search, kitchenOff + 1)->start, kitchenOn);
        QVERIFY(rig.shown.next(search, kitchenOff + 1)->wrapped);
        rig.filter.clear();
        QCOMPARE(rig.shown.next(search, kitchenOff + 1)->start, kitchenOn);
        QVERIFY(rig.shown.next(search, kitchenOff + 1)->wrapped);
        rig.shown.resume();
        QVERIFY(!rig.shown.next(search, kitchenOff + 1)->wrapped);
    }
};

QTEST_GUILESS_MAIN(TestShownLines)
#include "tst_shownlines.moc"
