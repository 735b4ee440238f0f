/*
 * Checks how stored log bytes become what a view shows: one character per byte, the effect of
 * backspaces, and colour numbers turned into QColor. The functions under test are static and take
 * plain values, so no window or log is built and each row stands alone.
 */
#include "logdisplay.h"

#include <QTest>

class TestLogDisplay : public QObject
{
    Q_OBJECT

private slots:
    void oneCellPerByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");

        QTest::newRow("text as it is") << QByteArray("A8 01 11 ") << QStringLiteral("A8 01 11 ");
        QTest::newRow("Latin-1 letters") << QByteArray("caf\xE9 \xB0") << QStringLiteral("caf\u00E9 \u00B0");
        // A tab takes one cell and is not widened to a tab stop; otherwise cells and bytes would
        // stop matching.
        QTest::newRow("a tab is a blank") << QByteArray("a\tb") << QStringLiteral("a b");
        QTest::newRow("control bytes are dots")
            << QByteArray("\x00\x01\r\x1B\x7F\x80\x9F", 7) << QString(7, QChar(0x00B7));
        // 0x20 and 0xA0 are the first values after the two control ranges, 0x00 to 0x1F and 0x7F
        // to 0x9F.
        QTest::newRow("the first printable bytes") << QByteArray("\x20\xA0", 2) << QStringLiteral(" \u00A0");
    }

    void oneCellPerByte()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(LogDisplay::cellText(bytes), shown);
        QCOMPARE(LogDisplay::cellText(bytes).size(), bytes.size());
    }

    // A console's backspace erases on screen as on its own terminal.
    void terminalText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // One entry per byte: the cell it was written to or, for a backspace, the cell it moved
        // back to.
        QTest::addColumn<QList<int>>("cells");
        QTest::newRow("no backspace") << QByteArray("ab") << QStringLiteral("ab") << QList<int>{0, 1};
        // The x fills cell 3; backspace, blank and backspace clear it and return there, and "s"
        // then overwrites it.
        QTest::newRow("typing erased") << QByteArray("verx\b \bsion") << QStringLiteral("version")
                                       << QList<int>{0, 1, 2, 3, 3, 3, 3, 3, 4, 5, 6};
        QTest::newRow("backspace only moves back")
            << QByteArray("abc\b\b") << QStringLiteral("abc") << QList<int>{0, 1, 2, 2, 1};
        QTest::newRow("not before the first cell")
            << QByteArray("\b\bx") << QStringLiteral("x") << QList<int>{0, 0, 0};
        QTest::newRow("other control bytes as dots")
            << QByteArray("a\x1b\bb") << QStringLiteral("ab") << QList<int>{0, 1, 1, 1};
    }
    void terminalText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(QList<int>, cells);
        std::vector<int> cellOf;
        QCOMPARE(LogDisplay::terminalText(bytes, &cellOf), shown);
        QCOMPARE(QList<int>(cellOf.begin(), cellOf.end()), cells);
    }

    void coloursAreBlueGreenRed()
    {
        QCOMPARE(LogDisplay::colour(0), QColor(0, 0, 0));
        QCOMPARE(LogDisplay::colour(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(LogDisplay::colour(0x00FF00), QColor(0, 255, 0));
        QCOMPARE(LogDisplay::colour(0xFF0000), QColor(0, 0, 255));
        // The low byte 0x78 is red, 0x56 green, 0x34 blue; the top byte 0x12 is ignored.
        QCOMPARE(LogDisplay::colour(0x12345678), QColor(0x78, 0x56, 0x34));
    }
};

QTEST_GUILESS_MAIN(TestLogDisplay)
#include "tst_logdisplay.moc"
