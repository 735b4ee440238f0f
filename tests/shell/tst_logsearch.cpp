/*
 * Checks a byte search over the stored log, in both directions, with and without case, within a
 * range or going round the end. Small tables and worked positions pin down the rules; a long
 * random log then compares next() and previous() with QString's own search over a copy, which
 * shows up errors where a match lies across two stored blocks. The helpers `logOf` and `folded`
 * build the log and that reference copy from the same bytes.
 */
#include "logsearch.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

LogText logOf(const QByteArray &bytes)
{
    LogText text;
    text.append(bytes);
    return text;
}

// The reference: the whole text lowered by Unicode's rules, which keep Latin-1 letters in Latin-1.
QString folded(const QByteArray &bytes, Qt::CaseSensitivity cs)
{
    const QString text = QString::fromLatin1(bytes);
    // Lowering keeps one character per byte, so an index in this string is also a byte position in
    // the log.
    return cs == Qt::CaseSensitive ? text : text.toLower();
}

} // namespace

class TestLogSearch : public QObject
{
    Q_OBJECT

private slots:
    void matchesOnLatin1_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<qint64>("first"); // -1: none

        QTest::newRow("plain") << QByteArray("A8 31 00 12 \r\n") << QByteArray("00 12") << false << 6LL;
        QTest::newRow("case ignored")
            << QByteArray("TRYING communication") << QByteArray("COMM") << false << 7LL;
        QTest::newRow("case kept") << QByteArray("TRYING communication") << QByteArray("COMM") << true
                                   << -1LL;
        QTest::newRow("accented capitals")
            << QByteArray("\xc9tat: ok") << QByteArray("\xe9TAT") << false << 0LL;
        QTest::newRow("accented, case kept")
            << QByteArray("\xc9tat: ok") << QByteArray("\xe9tat") << true << -1LL;
        // 0xD7 and 0xF7 differ by 0x20 as letter pairs do, so a search that only ignores that bit
        // would wrongly match at 1. The literal is split because "4" would otherwise be read as
        // part of the hex escape.
        QTest::newRow("multiplication is not a capital division") << QByteArray("3\xf7"
                                                                                "4")
                                                                  << QByteArray("\xd7") << false << -1LL;
        QTest::newRow("sharp s has no capital") << QByteArray("STRASSE stra\xdf"
                                                              "e")
                                                << QByteArray("\xdf") << false << 12LL;
        // 0xDF and 0xFF are also 0x20 apart and no pair; if they matched, lastIn would give 1
        // instead of 0.
        QTest::newRow("y with diaeresis has no capital here")
            << QByteArray("\xff\xdf") << QByteArray("\xff") << false << 0LL;
        QTest::newRow("control bytes") << QByteArray("a\x01\x02z") << QByteArray("\x01\x02") << true << 1LL;
        QTest::newRow("at the very end") << QByteArray("abc") << QByteArray("bc") << true << 1LL;
        QTest::newRow("longer than the text") << QByteArray("ab") << QByteArray("abc") << true << -1LL;
        QTest::newRow("empty text") << QByteArray() << QByteArray("a") << true << -1LL;
    }
    void matchesOnLatin1()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, needle);
        QFETCH(bool, matchCase);
        QFETCH(qint64, first);
        const LogText log = logOf(text);
        const LogSearch search(needle, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        QCOMPARE(search.firstIn(log, 0, log.size()).value_or(-1), first);
        // Each row holds at most one match, so the search from the end must land on the same
        // position.
        QCOMPARE(search.lastIn(log, 0, log.size()).value_or(-1), first);
    }

    void aCharacterOutsideLatin1MatchesNothing()
    {
        // The text holds a "?" because a lossy conversion to Latin-1 turns the euro sign into one;
        // that must not count as a match.
        const LogText log = logOf("price ? 5 EUR\r\n");
        for (const QString &needle : {QStringLiteral("\u20ac"), QStringLiteral("? \u20ac")}) {
            const LogSearch search = LogSearch::forText(needle, Qt::CaseInsensitive);
            QVERIFY(search.matchesNothing());
            QVERIFY(!search.next(log, 0));
            QVERIFY(!search.previous(log, log.size()));
        }
        QCOMPARE(LogSearch::forText(QStringLiteral("\u00e9"), Qt::CaseInsensitive).length(), 1);
        // An empty needle finds nothing rather than matching at each position.
        QVERIFY(LogSearch::forText(QString(), Qt::CaseInsensitive).matchesNothing());
    }

    void aMatchLiesWhollyInsideTheRange()
    {
        const LogText log = logOf("abcabcabc");
        const LogSearch search("abc", Qt::CaseSensitive);
        QCOMPARE(search.firstIn(log, 1, 9).value_or(-1), 3);
        QCOMPARE(search.firstIn(log, 0, 5).value_or(-1), 0);
        // The match at 3 ends at 6, past the range's end of 5, and the one at 0 starts too early.
        QVERIFY(!search.firstIn(log, 1, 5));
        QCOMPARE(search.lastIn(log, 0, 8).value_or(-1), 3);
        // An end beyond the text is cut to its size, 9, which lets the match at 6 count.
        QCOMPARE(search.lastIn(log, 4, 100).value_or(-1), 6);
        QVERIFY(!search.lastIn(log, 4, 8));
    }

    void nextAndPreviousGoRound()
    {
        // Matches at 0, 1 and 2 overlap; the last is at 7.
        const LogText log = logOf("aaaa-b-aa");
        const LogSearch search("aa", Qt::CaseSensitive);
        const auto next = [&](qint64 from) {
            const auto found = search.next(log, from);
            return found ? QPair<qint64, bool>(found->start, found->wrapped) : QPair<qint64, bool>(-1, false);
        };
        const auto previous = [&](qint64 before) {
            const auto found = search.previous(log, before);
            return found ? QPair<qint64, bool>(found->start, found->wrapped) : QPair<qint64, bool>(-1, false);
        };
        QCOMPARE(next(0), qMakePair(0LL, false));
        QCOMPARE(next(1), qMakePair(1LL, false));
        QCOMPARE(next(3), qMakePair(7LL, false));
        QCOMPARE(next(8), qMakePair(0LL, true));
        QCOMPARE(next(100), qMakePair(0LL, true));
        QCOMPARE(previous(9), qMakePair(7LL, false));
        // previous() takes matches that start before the given position, so the one at 7 is left
        // out; next() includes the position itself.
        QCOMPARE(previous(7), qMakePair(2LL, false));
        // The match at 1 reaches to 3, past the given 2: only its start counts.
        QCOMPARE(previous(2), qMakePair(1LL, false));
        QCOMPARE(previous(0), qMakePair(7LL, true));
        QCOMPARE(previous(-5), qMakePair(7LL, true));

        const LogSearch absent("zz", Qt::CaseSensitive);
        QVERIFY(!absent.next(log, 4));
        QVERIFY(!absent.previous(log, 4));
        // A lone match is found again from anywhere, once round the end.
        const LogSearch lone("b", Qt::CaseSensitive);
        QCOMPARE(lone.next(log, 6)->start, 5);
        QVERIFY(lone.next(log, 6)->wrapped);
        QCOMPARE(lone.previous(log, 5)->start, 5);
        QVERIFY(lone.previous(log, 5)->wrapped);
    }

    // Over a log of several stored blocks, against a plain scan of a copy: matches inside blocks, across
    // the block boundaries and near the ends, in both directions and both cases.
    void agreesWithAPlainScan()
    {
        // A fixed seed gives the same log and needles in each run, so a failing round can be
        // repeated.
        QRandomGenerator random(1405);
        // Few letters, so that needles repeat often and skips are short and long.
        const QByteArray alphabet("aAbB\xe9\xc9 \r\n");
        QByteArray bytes(2 * 1024 * 1024 + 777, Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet.at(random.bounded(alphabet.size()));
        const LogText log = logOf(bytes);

        const QString sameCase = folded(bytes, Qt::CaseSensitive);
        const QString smallCase = folded(bytes, Qt::CaseInsensitive);
        const qint64 boundary = 1024 * 1024;
        for (int round = 0; round < 300; ++round) {
            const int length = 1 + random.bounded(12);
            // Half of the needles are taken across a block boundary, the others anywhere.
            const qint64 at =
                round % 2 ? boundary - random.bounded(length) : random.bounded(bytes.size() - length);
            // An odd round starts at most length - 1 bytes before the boundary: a 5-byte needle
            // starts at 1,048,572 to 1,048,576 and so takes in the first byte of the second block.
            QByteArray needle = bytes.mid(at, length);
            for (char &c : needle) {
                // About half the letters become capitals. Rounds that ignore case must still find
                // the needle; the rounds that keep it may have none left to find.
                if (random.bounded(2))
                    c = QString(QChar(uchar(c))).toUpper().at(0).toLatin1();
            }
            const auto cs = round % 3 ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const LogSearch search(needle, cs);
            const QString &haystack = cs == Qt::CaseSensitive ? sameCase : smallCase;
            const QString wanted = folded(needle, cs);

            const qint64 origin = round % 4 ? random.bounded(bytes.size()) : boundary - length / 2;
            const qint64 forward = haystack.indexOf(wanted, origin);
            // lastIndexOf takes a start up to and including its argument, hence origin - 1. At
            // origin 0 that would be -1, which QString reads as the last character.
            const qint64 backward = origin == 0 ? -1 : haystack.lastIndexOf(wanted, origin - 1);
            const auto next = search.next(log, origin);
            const auto previous = search.previous(log, origin);
            const QByteArray what = "round " + QByteArray::number(round) + " needle " + needle.toHex();
            if (!haystack.contains(wanted)) { // a capital made up for a case-sensitive round
                QVERIFY2(!next && !previous, what.constData());
                continue;
            }
            if (forward >= 0) {
                QVERIFY2(next && !next->wrapped && next->start == forward, what.constData());
            } else {
                // This check comes first because it leaves the test when nothing was found, and
                // the next line reads through the result.
                QVERIFY2(next && next->wrapped, what.constData());
                QCOMPARE(next->start, haystack.indexOf(wanted));
            }
            if (backward >= 0) {
                QVERIFY2(previous && !previous->wrapped && previous->start == backward, what.constData());
            } else {
                QVERIFY2(previous && previous->wrapped, what.constData());
                QCOMPARE(previous->start, haystack.lastIndexOf(wanted));
            }
        }
    }

    void aNeedleLongerThanABlock()
    {
        const QByteArray bytes = QByteArray(300, 'x') + QByteArray(1024 * 1024 + 10, 'y') + "z";
        const LogText log = logOf(bytes);
        const QByteArray needle = QByteArray(5, 'x') + QByteArray(1024 * 1024 + 10, 'y');
        const LogSearch search(needle, Qt::CaseSensitive);
        // The needle's five x are the last of 300, so it starts at 295. It is longer than 1 MiB
        // and so cannot lie within one block.
        QCOMPARE(search.firstIn(log, 0, log.size()).value_or(-1), 295);
        QCOMPARE(search.lastIn(log, 0, log.size()).value_or(-1), 295);
    }
};

QTEST_GUILESS_MAIN(TestLogSearch)
#include "tst_logsearch.moc"
