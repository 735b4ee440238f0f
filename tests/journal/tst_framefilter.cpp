// The log's filter: the patterns the operator types, which frames a filter lets through, and the list of
// them kept up as frames come.

#include "framefilter.h"
#include "journalrig.h"
#include "logfilter.h"
#include "qtwarnings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Frames of three KNX devices and an SCS frame that is a command and a status at once, with an
// acknowledgement between them: journal indices 0 to 6.
struct FilterRig : JournalRig
{
    FilterRig()
    {
        // The order of these calls sets the journal indices the tests expect. A frame put in
        // between shifts every later index, so new ones belong at the end, and even then the 7, 8
        // and 10 in keepsUpWithTheFrames move.
        feed(Frames::kitchenOn);             // 0: 0B/13 on
        feed(Frames::acknowledge);           // 1: no device
        feed(Frames::hallOn);                // 2: 0B/15 on
        feed(Frames::kitchenOff);            // 3: 0B/13 off
        feed(Frames::garageOn);              // 4: 0C/01 on
        feed(Frames::shutterUp);             // 5: 0B/31 up
        feed(Frames::scsBoth, BusMode::Scs); // 6: 12/B8 off, 12/00 off
    }

    // Asks the filter about each journal index in turn, so the result is ascending and holds a
    // frame once, even when two of its devices match.
    QList<qint64> passing(const FrameFilter &filter) const
    {
        QList<qint64> indices;
        for (qint64 i = 0; i < journal.size(); ++i) {
            if (filter.matches(journal, i))
                indices.append(i);
        }
        return indices;
    }
};

// Takes only text that parses: for a refused one the variant holds the problem's QString and
// std::get throws. Empty text gives an empty pattern list, which leaves the reading as the only
// condition.
FrameFilter patterns(const char *text, std::optional<BusReading> reading = std::nullopt)
{
    const auto parsed = FrameFilter::parsePatterns(QString::fromLatin1(text));
    return {std::get<QList<AddressPattern>>(parsed), reading};
}

} // namespace

// QTest keeps the values of a data column in a QVariant, so the filter must be a known metatype.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FrameFilter)

class TestFrameFilter : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before every test function and again for each data row.
    void init() { failOnQtWarnings(); }

    void readsPatterns_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("readBack"); // as patternsText gives them, or the problem shown
        QTest::newRow("one device") << "0B/13"
                                    << "0B/13";
        // Reading back normalises: letters become capitals and a single digit is padded to two.
        QTest::newRow("small digits, one digit") << "0b/3"
                                                 << "0B/03";
        QTest::newRow("any address of a line") << "0C/*"
                                               << "0C/*";
        QTest::newRow("an address on any line") << "*/13"
                                                << "*/13";
        // Commas, blanks and a tab all separate, and the empty pieces between them are dropped.
        // Reading back joins the four patterns with a comma and a blank.
        QTest::newRow("several, commas and blanks") << " 0B/13,0C/* ,, 12/31\t*/* "
                                                    << "0B/13, 0C/*, 12/31, */*";
        QTest::newRow("nothing typed") << "  "
                                       << "";
        QTest::newRow("a line alone") << "0B"
                                      << "\"0B\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        // One bad piece refuses the whole text, though 0B/13 before it is good; the message quotes
        // only the bad piece.
        QTest::newRow("an address missing") << "0B/13, 0C/"
                                            << "\"0C/\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        QTest::newRow("not hex") << "0B/1G"
                                 << "\"0B/1G\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        QTest::newRow("three digits") << "0B/113"
                                      << "\"0B/113\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        QTest::newRow("a sign") << "+B/13"
                                << "\"+B/13\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        QTest::newRow("three parts") << "1/3/21"
                                     << "\"1/3/21\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
        QTest::newRow("a half wildcard") << "0B/1*"
                                         << "\"0B/1*\" is no line/address (hex, e.g. 0B/13 or 0C/*)";
    }
    void readsPatterns()
    {
        QFETCH(QString, typed);
        QFETCH(QString, readBack);
        const auto parsed = FrameFilter::parsePatterns(typed);
        // Both outcomes are compared with the same column, so a text wrongly accepted fails too:
        // its patterns never read back as the message.
        if (const auto *problem = std::get_if<QString>(&parsed))
            QCOMPARE(*problem, readBack);
        else
            QCOMPARE(FrameFilter::patternsText(std::get<QList<AddressPattern>>(parsed)), readBack);
    }

    void letsThroughTheFramesAsked_data()
    {
        QTest::addColumn<FrameFilter>("filter");
        QTest::addColumn<QList<qint64>>("indices");
        QTest::newRow("one device, both its telegrams") << patterns("0B/13") << QList<qint64>{0, 3};
        QTest::newRow("patterns are or-ed") << patterns("0B/15, 0C/*") << QList<qint64>{2, 4};
        QTest::newRow("a line") << patterns("0B/*") << QList<qint64>{0, 2, 3, 5};
        // Frame 5 carries 0B 32 in its raw bytes, but the journal keeps it as device 0B/31 with
        // sub-address 01. The pattern is held against the device, so nothing passes.
        QTest::newRow("the row's address, not the group address of its second object")
            << patterns("0B/32") << QList<qint64>{};
        QTest::newRow("a command alone") << patterns("", BusReading::On) << QList<qint64>{0, 2, 4};
        // Patterns and reading must both hold: the two devices give 0, 2 and 3, and Off leaves 3.
        QTest::newRow("devices and a command")
            << patterns("0B/13, 0B/15", BusReading::Off) << QList<qint64>{3};
        QTest::newRow("either device of a frame") << patterns("12/00") << QList<qint64>{6};
        QTest::newRow("the other device of it") << patterns("12/B8", BusReading::Off) << QList<qint64>{6};
        QTest::newRow("nothing matches") << patterns("0D/*") << QList<qint64>{};
    }
    void letsThroughTheFramesAsked()
    {
        QFETCH(FrameFilter, filter);
        QFETCH(QList<qint64>, indices);
        const FilterRig rig;
        QCOMPARE(rig.passing(filter), indices);
    }

    // The list is found anew when the filter changes and grows by the frames that come; the journal, the
    // log and the table stay as they were.
    void keepsUpWithTheFrames()
    {
        FilterRig rig;
        // Kept to compare at the end, when the log has grown by three more frames.
        const QByteArray log = rig.log.toBytes();
        LogFilter filter(rig.journal);
        QSignalSpy changed(&filter, &LogFilter::changed);
        QSignalSpy grew(&filter, &LogFilter::grew);
        QVERIFY(!filter.isActive());
        // Without a filter the list is empty although no frame is held back, so isActive() has to
        // be asked before an empty list is read as no match.
        QVERIFY(filter.frames().empty());

        filter.setFilter(patterns("0B/13"));
        QVERIFY(filter.isActive());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(filter.frames(), (std::vector<quint32>{0, 3}));
        filter.setFilter(patterns("0B/13")); // the same again changes nothing
        QCOMPARE(changed.size(), 1);

        // This frame gets index 7 and does not match 0B/13, so grew stays silent; the next, index
        // 8, does.
        rig.feed(Frames::hallOn);
        QCOMPARE(grew.size(), 0);
        rig.feed(Frames::kitchenOn);
        QCOMPARE(grew.size(), 1);
        QCOMPARE(filter.frames(), (std::vector<quint32>{0, 3, 8}));

        // The search covers the whole journal again, so it also finds frame 7, which came while
        // the earlier filter passed it over.
        filter.setFilter(patterns("0B/15"));
        QCOMPARE(filter.frames(), (std::vector<quint32>{2, 7}));
        filter.clear();
        QVERIFY(!filter.isActive());
        QVERIFY(filter.frames().empty());
        // Two filters that differed and the clearing make three; setting the same filter again did
        // not count.
        QCOMPARE(changed.size(), 3);
        // With no filter active the journal still takes the frame, its tenth, but grew is not
        // sent.
        rig.feed(Frames::kitchenOn);
        QCOMPARE(grew.size(), 1);
        QCOMPARE(rig.journal.size(), 10);
        // The log may only have been added to, so its earlier bytes must still be its beginning.
        QVERIFY(rig.log.toBytes().startsWith(log));
    }
};

QTEST_GUILESS_MAIN(TestFrameFilter)
#include "tst_framefilter.moc"
