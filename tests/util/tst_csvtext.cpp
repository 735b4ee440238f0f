// Reading exported delimited text: the encoding, the separator, and the records with their first lines.

#include "csvtext.h"

#include <QTest>

using Records = QList<QStringList>;

// Qt Test runs each test slot once for every row of the function with the same name plus "_data".
// QFETCH finds a column by name and type, so renaming or retyping one means changing both
// functions.
class TestCsvText : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBFSal\xC3\xA0 TV") << u"Salà TV"_qs;
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, the "c" of "che" would become part of \xBC.
        QTest::newRow("UTF-8 without a mark") << QByteArray("K\xC3\xBC"
                                                            "che 1/1/1")
                                              << u"Küche 1/1/1"_qs;
        QTest::newRow("Latin-1") << QByteArray("K\xFC"
                                               "che;Sal\xE0")
                                 << u"Küche;Salà"_qs;
        // C3 opens a two-byte UTF-8 sequence, but "x" (78) cannot continue it, so the bytes are
        // expected to be read as Latin-1, where C3 is Ã.
        QTest::newRow("Latin-1 that starts like UTF-8") << QByteArray("\xC3"
                                                                      "x")
                                                        << u"Ãx"_qs;
        QTest::newRow("a mark alone") << QByteArray("\xEF\xBB\xBF") << QString();
        QTest::newRow("euro sign in UTF-8") << QByteArray("\xE2\x82\xAC") << u"€"_qs;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(CsvText::decode(bytes), text);
    }

    void separator_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::newRow("commas") << "Group name,Address,DatapointType"
                                << ",";
        QTest::newRow("semicolons") << "\"Group name\";\"Address\";\"Central\""
                                    << ";";
        QTest::newRow("tabs") << "Group name\tAddress\tDatapointType"
                              << "\t";
        // Two commas stand inside the quotes and one semicolon outside; a plain count would pick
        // the comma.
        QTest::newRow("commas inside quotes do not count") << "\"a, b, c\";\"d\""
                                                           << ";";
        QTest::newRow("the most frequent wins") << "a;b, c;d"
                                                << ";";
        QTest::newRow("a tie goes to TAB before ;") << "a;b\tc"
                                                    << "\t";
        QTest::newRow("a tie goes to ; before ,") << "a,b;c"
                                                  << ";";
        QTest::newRow("none: a comma") << "Address"
                                       << ",";
    }
    void separator()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        // The expected separator is a one-character string, since the column holds QString; at(0)
        // needs it to be non-empty.
        QCOMPARE(CsvText::separator(line), separator.at(0));
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<Records>("fields");
        QTest::addColumn<QList<qint64>>("lines");
        // The fields, lines and problems columns run in parallel, with one entry per expected
        // record.
        QTest::addColumn<QStringList>("problems"); // one a record, empty for none

        QTest::newRow("plain") << "a,b\nc,d\n"
                               << "," << Records{{"a", "b"}, {"c", "d"}} << QList<qint64>{1, 2}
                               << QStringList{"", ""};
        QTest::newRow("quotes with separators and doubled quotes")
            << "\"Hall; \"\"main\"\" light\";1/3/21\n"
            << ";" << Records{{"Hall; \"main\" light", "1/3/21"}} << QList<qint64>{1} << QStringList{""};
        QTest::newRow("a line break inside quotes; the next record counts its line")
            << "\"two\nlines\",x\ny,z"
            << "," << Records{{"two\nlines", "x"}, {"y", "z"}} << QList<qint64>{1, 3} << QStringList{"", ""};
        QTest::newRow("CR LF and lone CR") << "a\tb\r\nc\td\re\tf"
                                           << "\t" << Records{{"a", "b"}, {"c", "d"}, {"e", "f"}}
                                           << QList<qint64>{1, 2, 3} << QStringList{"", "", ""};
        QTest::newRow("blank lines are left out")
            << "a\n\n\r\nb\n"
            << "," << Records{{"a"}, {"b"}} << QList<qint64>{1, 4} << QStringList{"", ""};
        // A line of separators alone is not blank: two commas give three empty fields.
        QTest::newRow("empty fields stay")
            << ",,\n\"\",x"
            << "," << Records{{"", "", ""}, {"", "x"}} << QList<qint64>{1, 2} << QStringList{"", ""};
        QTest::newRow("a quote inside an unquoted field is a character")
            << "6\" screen,1"
            << "," << Records{{"6\" screen", "1"}} << QList<qint64>{1} << QStringList{""};
        // The record keeps the field read before the fault and drops the rest of its line, 1/1/1
        // included; reading resumes with the next line.
        QTest::newRow("text after a closing quote spoils that line only")
            << "\"big\" lamp,1/1/1\nok,1/1/2"
            << "," << Records{{"big"}, {"ok", "1/1/2"}} << QList<qint64>{1, 2}
            << QStringList{"text after a closing quote", ""};
        QTest::newRow("a quote never closed takes the rest")
            << "ok,1/1/1\n\"open,1/1/2\nlost,1/1/3\n"
            << "," << Records{{"ok", "1/1/1"}, {"open,1/1/2\nlost,1/1/3\n"}} << QList<qint64>{1, 2}
            << QStringList{"", "a quoted field is not closed"};
    }
    void records()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(Records, fields);
        QFETCH(QList<qint64>, lines);
        QFETCH(QStringList, problems);
        const QList<CsvText::Record> records = CsvText::records(text, separator.at(0));
        Records gotFields;
        QList<qint64> gotLines;
        QStringList gotProblems;
        for (const CsvText::Record &r : records) {
            gotFields.append(r.fields);
            gotLines.append(r.line);
            // An absent problem becomes an empty string to match the column, so a problem present
            // with empty text would pass as none.
            gotProblems.append(r.problem.value_or(QString()));
        }
        // A failed QCOMPARE leaves the function, so differing fields hide any mismatch in lines or
        // problems.
        QCOMPARE(gotFields, fields);
        QCOMPARE(gotLines, lines);
        QCOMPARE(gotProblems, problems);
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCsvText)
#include "tst_csvtext.moc"
