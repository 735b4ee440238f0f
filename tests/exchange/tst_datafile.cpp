/*
 * Checks that a device table written to a data file loads back the same, and that a refused load
 * or save leaves the table and the old file as they were. Helpers build tables from nested lists
 * of texts and turn tables back into such lists, so results are compared as plain lists or as
 * bytes. The file tests work in a temporary folder and report through the status of the read or
 * write call, while the lenient cases hand bytes straight to the parser. Each test builds its own
 * tables, so none depends on the order they run in.
 */
#include "datafile.h"
#include "devicetable.h"
#include "knxdecoder.h"
#include "scsdecoder.h"
#include "tablefixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using Texts = QList<QStringList>;

namespace {

Texts textsOf(const DeviceTable &table)
{
    Texts texts;
    for (int r = 0; r < table.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < table.cols(); ++c)
            row.append(table.text(r, c));
        texts.append(row);
    }
    return texts;
}

// Row 0 of a table fresh out of layOut holds the titles. The bytes in titleLine are written out by
// hand, so the two check each other.
QStringList titles()
{
    DeviceTable table;
    layOut(table);
    return textsOf(table).constFirst();
}

// A device row of the window's table: Line, Adrs, Sub, Tipo, name, last cmd, status, four command cells,
// maxP.
QStringList deviceRow(const QString &line, const QString &adrs, const QString &type, const QString &name,
                      const QString &maxp = QString())
{
    // Twelve cells, which is why files made from these rows announce 11 as their last column. The
    // trailing blanks are part of the texts.
    return {line,
            adrs,
            QString(),
            type,
            name,
            QStringLiteral("81 "),
            "ON ",
            QStringLiteral("ON  "),
            QStringLiteral("OFF "),
            QString(),
            QString(),
            maxp};
}

// The first row alone sets the column count, so all rows passed in need the same length. An empty
// list gives 0 rows and 0 columns.
void fill(DeviceTable &table, const Texts &texts)
{
    table.setAllTexts(int(texts.size()), texts.isEmpty() ? 0 : int(texts.constFirst().size()), texts);
}

QByteArray titleLine()
{
    return "\"Line\",\"Adrs\",\"Sub\",\"Tipo \",\"Device name\",\"last cmd\",\"Status\",\"CLK \",\"  COM\","
           "\"MANDS\",\"    \",\"maxP\",\r\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker text, so a lost file is not mistaken for an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A table as the window may hold it when a load fails: three device rows, a coloured status cell.
void prepareTarget(DeviceTable &table)
{
    layOut(table);
    // findGridRow adds a row when the key is new, so 0B/13 becomes row 1, below the titles. Tests
    // look for the yellow cell there, so this call has to stay first.
    const int kitchen = table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
    table.setGrid(kitchen, DeviceTable::Status, CellColour::yellow, false, QStringLiteral("ON  "));
    table.findGridRow(QStringLiteral("0B"), QStringLiteral("21"));
    table.findGridRow(QStringLiteral("0C"), QStringLiteral("01"));
}

} // namespace

// Qt Test runs a slot ending in _data first, to fill the cases for the slot of the same name. A
// failing QCOMPARE or QVERIFY returns from the slot at once, so clean-up lines after it do not
// run.
class TestDataFile : public QObject
{
    Q_OBJECT

private slots:
    // The layout of the file, byte for byte: line 1, then every cell quoted and followed by a comma.
    void writesTheFormat_data()
    {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("title row alone") << Texts{titles()} << "0,11\r\n" + titleLine();
        // The comma in the name needs no escape, because the cell is quoted.
        QTest::newRow("a device") << Texts{titles(), deviceRow("0B", "12", "LUCE", "kitchen, east", "100")}
                                  << "1,11\r\n" + titleLine() +
                                         "\"0B\",\"12\",\"\",\"LUCE\",\"kitchen, east\",\"81 \",\"ON \",\"ON "
                                         " \",\"OFF \",\"\",\"\","
                                         "\"100\",\r\n";
        QTest::newRow("two columns") << Texts{{"a", " b "}, {"", ""}}
                                     << QByteArray("1,1\r\n\"a\",\" b \",\r\n\"\",\"\",\r\n");
        // One byte per character: é is the single byte E9, not the two bytes of UTF-8.
        QTest::newRow("Latin-1") << Texts{{QStringLiteral("caf\u00e9"), QStringLiteral("\u00ff")}}
                                 << QByteArray("0,1\r\n\"caf\xe9\",\"\xff\",\r\n");
        // The one change to the plain format: a quote inside a cell is written doubled.
        QTest::newRow("double quote") << Texts{{QStringLiteral("12\" TV"), QStringLiteral("\"")}}
                                      << QByteArray("0,1\r\n\"12\"\" TV\",\"\"\"\",\r\n");
    }
    // Compares the bytes in memory and then on disk, so line ends translated on the way to the
    // file would show.
    void writesTheFormat()
    {
        QFETCH(Texts, texts);
        QFETCH(QByteArray, file);
        DeviceTable table;
        fill(table, texts);
        QCOMPARE(DataFile::format(table), file);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        QVERIFY(DataFileWrite(table, path).ok);
        QCOMPARE(readFile(path), file);
    }

    // Whatever the table held before, a load leaves exactly what was saved: more rows, fewer rows, other
    // column counts, and cells that a naive reader would cut.
    void roundTrip_data()
    {
        QTest::addColumn<Texts>("saved");

        QTest::newRow("title row alone") << Texts{titles()};
        QTest::newRow("more rows than the target")
            << Texts{titles(),
                     deviceRow("0B", "13", "LUCE", "kitchen"),
                     deviceRow("0B", "21", "DIM", "living"),
                     deviceRow("0B", "31", "TAP", "window", "100"),
                     deviceRow("0C", "01", "", "", "7"),
                     deviceRow("0C", "03", "TAP%", "garage door", "55")};
        QTest::newRow("fewer rows than the target")
            << Texts{titles(), deviceRow("0B", "13", "LUCE", "kitchen")};
        QTest::newRow("five columns")
            << Texts{{"Line", "Adrs", "Sub", "Tipo ", "Device name"}, {"0B", "13", "", "LUCE", "hall"}};
        QTest::newRow("two columns") << Texts{{"x", "y"}, {"", ""}, {"y", ""}};
        QTest::newRow("fifteen columns")
            << Texts{QStringList(15, QStringLiteral("t")), QStringList(15, QStringLiteral("c"))};
        // Blanks at the edges of a quoted cell belong to it. The cell "," looks like the border
        // between two cells and survives only if doubled quotes are told from closing ones.
        QTest::newRow("commas, blanks and quotes")
            << Texts{titles(), deviceRow(" 0B", "13 ", "LUCE", "a, b,, \"c\"", "\"\""),
                     deviceRow("0B", "14", "", "\",\"", ",")};
        // The operator's typing may put any character code into a name, line ends included.
        QTest::newRow("control characters")
            << Texts{titles(), deviceRow("0B", "13", "", QStringLiteral("a\r\nb\nc\rd\te\x01"),
                                         QStringLiteral("\u00ff"))};
    }
    // The target already holds three devices in twelve columns, so whatever the load fails to
    // replace, add or remove shows in the comparison.
    void roundTrip()
    {
        QFETCH(Texts, saved);
        DeviceTable source;
        fill(source, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        QVERIFY(DataFileWrite(source, path).ok);

        DeviceTable target;
        prepareTarget(target);
        const DataFileStatus status = DataFileRead(target, path);
        QVERIFY2(status.ok, qPrintable(status.reason));
        QCOMPARE(target.rows(), int(saved.size()));
        QCOMPARE(target.cols(), int(saved.constFirst().size()));
        QCOMPARE(textsOf(target), saved);
        // Keys are looked up in the loaded rows, not the old ones.
        if (saved.size() > 1 && saved.constFirst().size() > 1)
            QCOMPARE(target.rowOf(saved[1][0], saved[1][1]), 1);
        // The target held 0B/21 before. No saved list with fewer than three rows contains it, so
        // the lookup has to answer -1, not found.
        if (saved.size() < 3)
            QCOMPARE(target.rowOf(QStringLiteral("0B"), QStringLiteral("21")), -1);
    }

    // Only texts come from a file: a cell that stays keeps its colour.
    void loadKeepsColours()
    {
        DeviceTable source;
        fill(source, {titles(), deviceRow("0D", "01", "LUCE", "porch")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        QVERIFY(DataFileWrite(source, path).ok);

        DeviceTable target;
        prepareTarget(target);
        QVERIFY(DataFileRead(target, path).ok);
        // The colour was set for 0B/13, but row 1 now holds 0D/01: it belongs to the cell's place,
        // not to the device. The text lost one blank, which shows the cell was loaded.
        QCOMPARE(target.background(1, DeviceTable::Status), CellColour::yellow);
        QCOMPARE(target.text(1, DeviceTable::Status), QStringLiteral("ON "));
    }

    // What the writer never produces is still read sensibly.
    void readsLenientFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Texts>("texts");

        QTest::newRow("LF line ends")
            << QByteArray("1,1\n\"a\",\"b\",\n\"c\",\"d\",\n") << Texts{{"a", "b"}, {"c", "d"}};
        QTest::newRow("no line end at the end") << QByteArray("0,1\r\n\"a\",\"b\",") << Texts{{"a", "b"}};
        // A comma ends a cell and does not open another, so this line holds two cells with or
        // without the last comma.
        QTest::newRow("no closing comma") << QByteArray("0,1\r\n\"a\",\"b\"\r\n") << Texts{{"a", "b"}};
        QTest::newRow("unquoted cells") << QByteArray("0,2\r\na b,,c,\r\n") << Texts{{"a b", "", "c"}};
        QTest::newRow("blanks around the quotes")
            << QByteArray("0,1\r\n  \"a\" , \"b\" ,\r\n") << Texts{{"a", "b"}};
        QTest::newRow("blanks in line 1") << QByteArray(" 0 , 1 \r\n\"a\",\"b\",\r\n") << Texts{{"a", "b"}};
        QTest::newRow("lines after the last row")
            << QByteArray("0,1\r\n\"a\",\"b\",\r\n\"c\",\r\ngarbage\x01\r\n") << Texts{{"a", "b"}};
        QTest::newRow("largest row number") << "32767,1\r\n" + QByteArray("\"\",\"\",\r\n").repeated(32768)
                                            << Texts(32768, QStringList{QString(), QString()});
    }
    void readsLenientFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(Texts, texts);
        const DataFile::Parsed parsed = DataFile::parse(file);
        // Has to come before the lines below, which dereference the optional grid.
        QVERIFY2(parsed.grid.has_value(), qPrintable(parsed.error));
        QCOMPARE(parsed.grid->rows, int(texts.size()));
        QCOMPARE(parsed.grid->cols, int(texts.constFirst().size()));
        QCOMPARE(parsed.grid->texts, texts);
    }

    // A bad file is refused whole: the table stays exactly as it was, and the reason names the fault.
    void refusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        const QByteArray row = "\"0B\",\"13\",\"\",\"LUCE\",\"hall\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\r\n";
        QTest::newRow("empty") << QByteArray() << "the file is empty";
        QTest::newRow("line 1 not numbers") << QByteArray("Line,Adrs\r\n") << "line 1 does not hold";
        QTest::newRow("line 1 one number") << QByteArray("1\r\n") << "line 1 does not hold";
        QTest::newRow("line 1 with more") << QByteArray("1,11,3\r\n") << "line 1 does not hold";
        QTest::newRow("negative rows") << "-1,11\r\n" + titleLine() << "line 1 announces -1,11";
        QTest::newRow("negative columns") << QByteArray("0,-1\r\n\r\n") << "line 1 announces 0,-1";
        QTest::newRow("one column") << QByteArray("0,0\r\n\"Line\",\r\n") << "line 1 announces 0,0";
        QTest::newRow("too many rows") << "32768,11\r\n" + titleLine() << "line 1 announces 32768,11";
        QTest::newRow("too many columns") << QByteArray("0,32768\r\n") << "line 1 announces 0,32768";
        QTest::newRow("too many cells") << QByteArray("32767,255\r\n") << "at most 4194304 cells";
        // Too big for a 32-bit int, so it fails as a number and not as a size out of range.
        QTest::newRow("huge number") << QByteArray("99999999999,11\r\n") << "line 1 does not hold";
        QTest::newRow("no rows") << QByteArray("0,11\r\n") << "the file ends after 0 of the 1 rows";
        QTest::newRow("fewer rows than announced")
            << "3,11\r\n" + titleLine() + row << "the file ends after 2 of the 4 rows";
        QTest::newRow("row with fewer cells") << "1,11\r\n" + titleLine() + "\"0B\",\"13\",\r\n"
                                              << "line 3 holds 2 cells; line 1 announces 12";
        QTest::newRow("row with more cells")
            << "1,11\r\n" + titleLine() + "\"x\"," + row << "line 3 holds 13 cells; line 1 announces 12";
        // Cutting five bytes removes the last empty cell, its comma and the CR LF. The rest ends
        // in a comma, which must not pass for a twelfth, empty cell.
        QTest::newRow("row cut after a comma")
            << "1,11\r\n" + titleLine() + row.left(row.size() - 5) << "line 3 holds 11 cells";
        QTest::newRow("quote not closed") << "1,11\r\n" + titleLine() + "\"0B\",\"13\r\n"
                                          << "line 3: a quoted cell is not closed";
        QTest::newRow("text after a closing quote") << "1,11\r\n" + titleLine() + "\"0B\"x,\r\n"
                                                    << "line 3: a closing quote is followed by other text";
        QTest::newRow("binary garbage")
            << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") << "line 1";
        QTest::newRow("binary after line 1")
            << "1,11\r\n" + titleLine() + QByteArray::fromHex("00ff22fe2c0d0a") << "line 3";
    }
    // Texts, column count and the yellow cell are checked after the refusal, so a load that
    // resized or cleared the table before it found the fault would be caught.
    void refusesBadFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.txt"));
        QVERIFY(writeFile(path, file));

        DeviceTable table;
        prepareTarget(table);
        const Texts before = textsOf(table);
        const DataFileStatus status = DataFileRead(table, path);
        QVERIFY(!status.ok);
        QVERIFY2(status.reason.contains(reason), qPrintable(status.reason));
        QCOMPARE(textsOf(table), before);
        QCOMPARE(table.cols(), int(DeviceTable::ColumnCount));
        QCOMPARE(table.background(1, DeviceTable::Status), CellColour::yellow);
    }

    void refusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QStringLiteral("missing.txt") << QStringLiteral("No such file");
        // The wording is left open here: any string contains the empty text, and the test asks
        // separately that the reason is not empty.
        QTest::newRow("a folder") << QStringLiteral(".") << QString();
        QTest::newRow("too large") << QStringLiteral("large.txt") << QStringLiteral("larger than 16 MiB");
        // This device delivers bytes without end and reports no useful size, so the limit has to
        // hold for the bytes actually read.
        QTest::newRow("endless device")
            << QStringLiteral("/dev/zero") << QStringLiteral("larger than 16 MiB");
    }
    void refusesWhatIsNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile large(dir.filePath(QStringLiteral("large.txt")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        // The start is a valid file and text after the last announced row is ignored, so only the
        // size, one byte over the limit, can cause the refusal.
        QVERIFY(large.write("0,1\r\n\"a\",\"b\",\r\n") > 0);
        QVERIFY(large.resize(DataFile::maxFileSize + 1));
        large.close();

        DeviceTable table;
        prepareTarget(table);
        const Texts before = textsOf(table);
        // QTemporaryDir::filePath is meant for relative names, so an absolute path is used as it
        // stands.
        const DataFileStatus status = DataFileRead(table, name.startsWith(u'/') ? name : dir.filePath(name));
        QVERIFY(!status.ok);
        QVERIFY(!status.reason.isEmpty());
        QVERIFY2(status.reason.contains(reason), qPrintable(status.reason));
        QCOMPARE(textsOf(table), before);
    }

    // A file may give the table fewer columns than the decoders write to: telegrams still find or add
    // their rows, and what has no column is left out.
    void narrowTableTakesTelegrams_data()
    {
        QTest::addColumn<int>("cols");
        QTest::newRow("five columns") << 5;
        QTest::newRow("two columns") << 2;
    }
    void narrowTableTakesTelegrams()
    {
        QFETCH(int, cols);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("narrow.txt"));
        // For 5 columns this writes 1,4, then a row of t cells and a row of 0B cells. That device
        // has the key 0B/0B, so neither telegram below matches it.
        QVERIFY(writeFile(path, "1," + QByteArray::number(cols - 1) + "\r\n" +
                                    QByteArray("\"t\",").repeated(cols) + "\r\n" +
                                    QByteArray("\"0B\",").repeated(cols) + "\r\n"));
        DeviceTable table;
        layOut(table);
        QVERIFY(DataFileRead(table, path).ok);
        QCOMPARE(table.cols(), cols);

        TelegramStore rowTlg;
        // The first telegram adds row 2 for 0B/13, the SCS one adds row 3, and the repeated one
        // finds row 2 again. With the titles and the file's device that makes four rows.
        decodeKnxTlg(QByteArray::fromHex("BC11010B13E100812B"), table, rowTlg);
        decodeScsTlg(QByteArray::fromHex("A83100120023A3"), table, rowTlg);
        decodeKnxTlg(QByteArray::fromHex("BC11010B13E100812B"), table, rowTlg);
        QCOMPARE(table.cols(), cols);
        QCOMPARE(table.rows(), 4);
        QCOMPARE(table.text(2, DeviceTable::Line), QStringLiteral("0B"));
        QCOMPARE(table.text(2, DeviceTable::Adrs), QStringLiteral("13"));
        // The learned telegram is kept for the row's command cells, whatever the table shows.
        QCOMPARE(rowTlg.slot(2, TelegramStore::SwitchOn), QByteArray::fromHex("BC11010B13E100812B"));
        if (cols > DeviceTable::Tipo)
            QCOMPARE(table.text(2, DeviceTable::Tipo), QStringLiteral("LUCE"));
    }

    void saveFailsWhereNoFileCanBe()
    {
        QTemporaryDir dir;
        DeviceTable table;
        layOut(table);
        for (const QString &path : {dir.filePath(QStringLiteral("no/such/folder/house.txt")), dir.path()}) {
            const DataFileStatus status = DataFileWrite(table, path);
            QVERIFY2(!status.ok, qPrintable(path));
            QVERIFY(!status.reason.isEmpty());
        }
    }

    // A save that fails half-way (here: the file size limit of the process) leaves the old file whole.
    void failedSaveKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        const QByteArray old = "0,1\r\n\"the old\",\"file\",\r\n";
        QVERIFY(writeFile(path, old));

        DeviceTable table;
        layOut(table);
        // Quotes, commas and line end alone take 38 bytes a row, so 2000 rows need at least 76000
        // bytes and run well past the 4096 allowed below.
        for (int i = 0; i < 2000; ++i)
            table.findGridRow(QStringLiteral("0B"), QString::number(i));

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails
        // with an error instead, which DataFileWrite can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit goes down, because an unprivileged process cannot raise a lowered
        // hard limit again.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const DataFileStatus status = DataFileWrite(table, path);
        // Limit and handler are restored before the result is checked: a failing check leaves the
        // slot, and later tests would then run under the small limit.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!status.ok);
        QVERIFY(!status.reason.isEmpty());
        QCOMPARE(readFile(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("house.txt")});
    }

    // What is saved loads back: a table whose file the loader would refuse is not saved, the reason says
    // why, and the file that was there stays as it was.
    void savesOnlyWhatLoads_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<int>("cellSize");   // characters in every cell
        QTest::addColumn<QString>("reason"); // empty: saved, and it loads back
        QTest::newRow("the most rows") << 32768 << 12 << 1 << QString();
        QTest::newRow("one row more") << 32769 << 12 << 1
                                      << "the table has 32769 rows and a data file holds at most 32768 (the "
                                         "title row and 32767 devices)";
        QTest::newRow("many more rows") << 70000 << 12 << 0 << "the table has 70000 rows";
        QTest::newRow("no rows") << 0 << 12 << 0 << "the table has no rows";
        QTest::newRow("one column") << 3 << 1 << 1 << "the table has 1 columns and a data file holds 2 to";
        QTest::newRow("just under the size limit") << 2 << 12 << 699000 << QString();
        QTest::newRow("over the size limit") << 2 << 12 << 700000 << "larger than 16 MiB";
    }
    void savesOnlyWhatLoads()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(int, cellSize);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        const QByteArray old = "0,1\r\n\"the old\",\"file\",\r\n";
        QVERIFY(writeFile(path, old));

        DeviceTable table;
        table.setCols(cols);
        table.setRows(rows);
        const QString cell(cellSize, u'x');
        // Steps from row 0 straight to the last row, so large tables fill quickly and both rows of
        // the size cases are full. std::max keeps the step from being 0 for a single row, which
        // would loop forever.
        for (int r = 0; r < rows; r += std::max(1, rows - 1)) {
            for (int c = 0; c < cols; ++c)
                table.setText(r, c, cell);
        }
        const DataFileStatus saved = DataFileWrite(table, path);
        if (!reason.isEmpty()) {
            QVERIFY(!saved.ok);
            QVERIFY2(saved.reason.contains(reason), qPrintable(saved.reason));
            QVERIFY2(saved.reason.endsWith(u"nothing was written"), qPrintable(saved.reason));
            QCOMPARE(readFile(path), old);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("house.txt")});
            return;
        }
        QVERIFY2(saved.ok, qPrintable(saved.reason));
        DeviceTable loaded;
        const DataFileStatus load = DataFileRead(loaded, path);
        QVERIFY2(load.ok, qPrintable(load.reason));
        QCOMPARE(loaded.rows(), rows);
        QCOMPARE(loaded.cols(), cols);
        QCOMPARE(loaded.text(rows - 1, cols - 1), cell);
    }

    void saveReplacesAnOlderFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("house.txt"));
        // The old file is much longer than the new one, so a tail left over from it would show.
        QVERIFY(writeFile(path, QByteArray(10000, 'x')));
        DeviceTable table;
        layOut(table);
        QVERIFY(DataFileWrite(table, path).ok);
        QCOMPARE(readFile(path), "0,11\r\n" + titleLine());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
