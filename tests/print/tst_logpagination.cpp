/*
 * Checks how a log's bytes are divided into rows and the rows into pages, with nothing printed.
 * Text goes into a LogText, a LogPagination is built over it from an end offset, a width in
 * columns and a height in rows, and the byte ranges it gives are examined. A range excludes its
 * end offset and leaves the line end out. One test compares small layouts written as strings, the
 * other rebuilds thousands of lines from the ranges.
 */
#include "logpagination.h"
#include "logtext.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Pages as "from-to from-to / from-to": the rows of each page, pages split by a slash.
QString layoutOf(const LogPagination &pages)
{
    QStringList out;
    for (int page = 0; page < pages.pageCount(); ++page) {
        QStringList rows;
        for (const LogPagination::Row &row : pages.rows(page))
            rows.append(QStringLiteral("%1-%2").arg(row.from).arg(row.to));
        out.append(rows.join(u' '));
    }
    return out.join(QStringLiteral(" / "));
}

} // namespace

class TestLogPagination : public QObject
{
    Q_OBJECT

private slots:
    void pages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("end"); // -1: the whole text
        QTest::addColumn<qint64>("columns");
        QTest::addColumn<qint64>("rowsPerPage");
        QTest::addColumn<QString>("layout");

        QTest::newRow("empty log: one page, one empty row") << QByteArray() << -1ll << 10ll << 3ll << "0-0";
        QTest::newRow("each page starts after the last row of the one before")
            << QByteArray("ab\r\ncd\r\nef\r\n") << -1ll << 10ll << 2ll << "0-2 4-6 / 8-10";
        QTest::newRow("a last line without line end")
            << QByteArray("ab\r\ncd") << -1ll << 10ll << 5ll << "0-2 4-6";
        // Three columns cut the seven bytes into 0-3, 3-6 and 6-7; at two rows a page the third
        // opens the next page.
        QTest::newRow("a long line runs on over rows and pages")
            << QByteArray("abcdefg\r\n") << -1ll << 3ll << 2ll << "0-3 3-6 / 6-7";
        // Six bytes fill two rows of three, and no empty third row may follow. CR LF take offsets
        // 6 and 7, so the next row begins at 8.
        QTest::newRow("a line of exactly two rows takes two")
            << QByteArray("abcdef\r\nx") << -1ll << 3ll << 5ll << "0-3 3-6 8-9";
        QTest::newRow("empty lines are rows")
            << QByteArray("\r\n\r\nx") << -1ll << 4ll << 2ll << "0-0 2-2 / 4-5";
        QTest::newRow("LF alone ends a line too")
            << QByteArray("ab\ncd\n") << -1ll << 10ll << 5ll << "0-2 3-5";
        QTest::newRow("a CR inside a line stays in it")
            << QByteArray("a\rb\r\n") << -1ll << 10ll << 5ll << "0-3";
        // Zero columns and zero rows count as one each, so three bytes give three pages.
        QTest::newRow("no room still moves a row a page")
            << QByteArray("abc") << -1ll << 0ll << 0ll << "0-1 / 1-2 / 2-3";
        QTest::newRow("the log as it stood: cut inside a line")
            << QByteArray("ab\r\ncd\r\nef") << 6ll << 10ll << 5ll << "0-2 4-6";
        // The end at 4 lies just past the first CR LF, yet no empty row is expected for the line
        // that begins there.
        QTest::newRow("the log as it stood: just after a line end")
            << QByteArray("ab\r\ncd\r\nef") << 4ll << 10ll << 5ll << "0-2";
    }

    void pages()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, end);
        QFETCH(qint64, columns);
        QFETCH(qint64, rowsPerPage);
        QFETCH(QString, layout);

        LogText log;
        log.append(text);
        const LogPagination pages(log, end < 0 ? log.size() : end, columns, rowsPerPage);
        QCOMPARE(layoutOf(pages), layout);
    }

    // Many lines of every length: the rows of all pages, read in order, give back every line whole, no
    // page but the last is short, and none is empty.
    void everyByteOnceInOrder()
    {
        QRandomGenerator random(13);
        LogText log;
        QList<QByteArray> lines;
        for (int i = 0; i < 5000; ++i) {
            QByteArray line(random.bounded(0, 250), 'x');
            // Letters only, so no CR or LF can turn up inside a line and split it.
            for (char &c : line)
                c = char('a' + random.bounded(26));
            lines.append(line);
            log.append(line + "\r\n");
        }
        constexpr qint64 columns = 80;
        constexpr qint64 rowsPerPage = 61;
        const LogPagination pages(log, log.size(), columns, rowsPerPage);

        QList<QByteArray> printed;
        QByteArray current;
        qint64 lastTo = -1;
        for (int page = 0; page < pages.pageCount(); ++page) {
            const auto rows = pages.rows(page);
            QVERIFY(!rows.empty());
            if (page + 1 < pages.pageCount())
                QCOMPARE(qint64(rows.size()), rowsPerPage);
            for (const LogPagination::Row &row : rows) {
                QVERIFY(row.to - row.from <= columns);
                // A row either goes on where the one before stopped or begins the next line.
                if (row.from != lastTo) {
                    // A new line gets here because its CR LF leaves a gap of two between the last
                    // row's end and the next start. The first row gets here too, as 0 differs from
                    // -1, but then there is no finished line to store.
                    if (lastTo >= 0)
                        printed.append(current);
                    current.clear();
                }
                current += log.mid(row.from, row.to - row.from);
                lastTo = row.to;
            }
        }
        // The last line has no successor to push it out, so it is stored here.
        printed.append(current);
        QCOMPARE(printed.size(), lines.size());
        QCOMPARE(printed, lines);
    }
};

QTEST_GUILESS_MAIN(TestLogPagination)
#include "tst_logpagination.moc"
