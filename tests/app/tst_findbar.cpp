/*
 * Exercises the find bar together with a log view and the log behind them, mostly through key
 * presses and clicks as an operator would make them. A search starts at the selection or, without
 * one, at the lines in sight, so the tests place the scroll bar first and then type. The result is
 * read from the view's selection, turned back into a line of the log, and from the bar's status
 * text. Several tests need the window exposed or active before they begin.
 */
#include "eventlog.h"
#include "findbar.h"
#include "logview.h"
#include "qtwarnings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// 300 lines; the word "alarm" stands on lines 30 ("ALARM"), 120 ("Alarm") and 150 ("alarm").
struct Fixture
{
    // Fills the log before the window is shown, so the view starts at the end of 300 lines, with
    // all three matches above the lines in sight.
    Fixture()
    {
        for (int i = 0; i < 300; ++i) {
            QByteArray line = "line " + QByteArray::number(i) + ": BC 11 01 0B 13 E1 00 81";
            if (i == 30)
                line += " ALARM";
            else if (i == 120)
                line += " Alarm";
            else if (i == 150)
                line += " alarm";
            log.LogPrint(line);
        }
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(&view);
        layout->addWidget(&bar);
        window.resize(400, 300);
        window.show();
        bar.open();
        // Lets the pending layout and resize take effect, so that the count of visible lines is
        // right when a test reads it.
        QCoreApplication::processEvents();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }

    QLineEdit *text() const { return bar.findChild<QLineEdit *>(QStringLiteral("FindText")); }
    QCheckBox *matchCase() const { return bar.findChild<QCheckBox *>(QStringLiteral("FindMatchCase")); }
    QToolButton *button(const char *name) const { return bar.findChild<QToolButton *>(QLatin1String(name)); }
    // The line the selection starts on; -1 with nothing selected.
    qint64 selectedLine() const
    {
        // The selection is kept as a position in the log's text; lineAt() turns it into a line
        // number, the first line being 0.
        return view.hasSelection() ? log.text().lineAt(view.selectionStart()) : -1;
    }
    bool inSight(qint64 line) const
    {
        return line >= view.firstVisibleLine() && line < view.firstVisibleLine() + view.visibleLineCount();
    }

    // The order of the members matters. The layout makes the window the parent of the view and the
    // bar, and a parent deletes its children; declared after the window, they are destroyed first
    // and have left it by then. The log comes before all, as the view and the bar are built on it.
    EventLog log;
    QWidget window;
    LogView view{log};
    FindBar bar{log, view};
};

} // namespace

class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void typingFindsFromTheTopLineInSight()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.view.verticalScrollBar()->setValue(100);
        QTest::keyClicks(f.text(), "alarm");
        QCOMPARE(f.selectedLine(), 120);
        QCOMPARE(f.view.selectedBytes(), QByteArray("Alarm"));
        QCOMPARE(f.bar.status(), QString());
        QVERIFY(f.inSight(120));
        // The match grows with the text as long as it still matches where it is.
        QTest::keyClick(f.text(), Qt::Key_Backspace);
        QCOMPARE(f.selectedLine(), 120);
        QCOMPARE(f.view.selectedBytes(), QByteArray("Alar"));
    }

    void nextAndPreviousGoRoundTheLog()
    {
        Fixture f;
        QVERIFY(f.exposed());
        // The view follows the end of the log: the first match is found by going round.
        QVERIFY(f.view.followsEnd());
        f.text()->setText(QStringLiteral("alarm"));
        QCOMPARE(f.selectedLine(), 30);
        QCOMPARE(f.bar.status(), QStringLiteral("Continued from the top"));
        QVERIFY(f.inSight(30));

        const struct
        {
            const char *how;
            qint64 line;
            const char *status;
        } steps[] = {{"next", 120, ""},
                     {"enter", 150, ""},
                     {"next", 30, "Continued from the top"},
                     {"previous", 150, "Continued from the end"},
                     {"shift+enter", 120, ""},
                     {"previous", 30, ""}};
        for (const auto &step : steps) {
            const QByteArray how(step.how);
            if (how == "next")
                f.button("FindNext")->click();
            else if (how == "previous")
                f.button("FindPrevious")->click();
            else if (how == "enter")
                QTest::keyClick(f.text(), Qt::Key_Return);
            else
                QTest::keyClick(f.text(), Qt::Key_Return, Qt::ShiftModifier);
            QCOMPARE(f.selectedLine(), step.line);
            QCOMPARE(f.bar.status(), QLatin1String(step.status));
            QVERIFY2(f.inSight(step.line), step.how);
        }
    }

    // A console's bare CRs make more lines on screen than in the log: the search starts from the line at
    // the top of the view, as shown.
    void searchStartsAtTheTopLineShown()
    {
        EventLog log;
        for (int i = 0; i < 40; ++i)
            log.LogPrint("console\rline " + QByteArray::number(i));
        for (int i = 0; i < 40; ++i)
            log.LogPrint("alarm " + QByteArray::number(i));
        QWidget window;
        LogView view(log, &window);
        FindBar bar(log, view, &window);
        window.resize(400, 300);
        view.resize(400, 200);
        window.show();
        QCoreApplication::processEvents();
        // Display lines 80 on are the alarms: the top line shown is "alarm 10".
        view.verticalScrollBar()->setValue(90);
        bar.open();
        bar.findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("alarm"));
        QCOMPARE(log.text().line(log.text().lineAt(view.selectionStart())), QByteArray("alarm 10"));
        QCOMPARE(bar.status(), QString());
    }

    void functionKeysWorkFromTheLog()
    {
        Fixture f;
        // Active and not just exposed, because the keys are sent to the view while the bar has to
        // react to them, which needs the window to have the keyboard.
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.view.verticalScrollBar()->setValue(0);
        f.text()->setText(QStringLiteral("alarm"));
        QCOMPARE(f.selectedLine(), 30);
        f.view.setFocus();
        QTest::keyClick(&f.view, Qt::Key_F3);
        QCOMPARE(f.selectedLine(), 120);
        QTest::keyClick(&f.view, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(f.selectedLine(), 30);
        // Closed, the bar leaves the keys alone.
        f.bar.dismiss();
        QTest::keyClick(&f.view, Qt::Key_F3);
        QCOMPARE(f.selectedLine(), 30);
    }

    void previousWithNothingSelectedStartsBelowTheLinesInSight()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.view.verticalScrollBar()->setValue(140); // line 150 is in sight
        QVERIFY(f.inSight(150));
        f.text()->setText(QStringLiteral("alarm")); // finds 150 going forwards
        // An empty selection drops the match just found, so the backward search has to choose its
        // start from the view.
        f.view.setSelection(0, 0);
        f.button("FindPrevious")->click();
        QCOMPARE(f.selectedLine(), 150);
    }

    void matchCaseKeepsTheCapitals()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.view.verticalScrollBar()->setValue(0);
        f.matchCase()->setChecked(true);
        QTest::keyClicks(f.text(), "Alarm");
        QCOMPARE(f.selectedLine(), 120);
        f.button("FindNext")->click();
        QCOMPARE(f.selectedLine(), 120);
        QCOMPARE(f.bar.status(), QStringLiteral("Continued from the top"));
        // Unticked, the search runs again from the current match.
        f.view.verticalScrollBar()->setValue(0);
        f.view.setSelection(0, 0);
        f.matchCase()->setChecked(false);
        QCOMPARE(f.selectedLine(), 30);
    }

    void noMatchLeavesTheSelection()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.view.verticalScrollBar()->setValue(0);
        QTest::keyClicks(f.text(), "alarm");
        QCOMPARE(f.selectedLine(), 30);
        // Makes the text "alarms", which is on no line. The match for "alarm" stays selected, so
        // the operator does not lose the place.
        QTest::keyClicks(f.text(), "s");
        QCOMPARE(f.bar.status(), QStringLiteral("No match"));
        QCOMPARE(f.selectedLine(), 30);
        f.button("FindPrevious")->click();
        QCOMPARE(f.bar.status(), QStringLiteral("No match"));
        // A character that no Latin-1 log can hold.
        f.text()->setText(QStringLiteral("\u20ac"));
        QCOMPARE(f.bar.status(), QStringLiteral("No match"));
        // An empty text is not a failed search, so the status is cleared and does not stay at "No
        // match".
        f.text()->clear();
        QCOMPARE(f.bar.status(), QString());
    }

    void theMatchStaysInSightWhileLinesArrive()
    {
        Fixture f;
        QVERIFY(f.exposed());
        QTest::keyClicks(f.text(), "alarm");
        f.button("FindNext")->click();
        QCOMPARE(f.selectedLine(), 120);
        const qint64 first = f.view.firstVisibleLine();
        // A view still following the end would scroll down by these lines; finding a match must
        // have stopped that.
        for (int i = 0; i < 100; ++i)
            f.log.LogPrint("BC 11 01 0B 13 E1 00 81");
        QCoreApplication::processEvents();
        QCOMPARE(f.view.firstVisibleLine(), first);
        QVERIFY(!f.view.followsEnd());
    }

    void aMatchFarRightIsScrolledTo()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.log.LogPrint(QByteArray(500, '.') + "needle" + QByteArray(500, '.'));
        QCoreApplication::processEvents();
        QTest::keyClicks(f.text(), "needle");
        QCOMPARE(f.selectedLine(), 300);
        const qreal cell = QFontMetricsF(f.view.font()).horizontalAdvance(QLatin1Char('0'));
        const int scrolled = f.view.horizontalScrollBar()->value();
        QVERIFY(scrolled > 0);
        // In pixels, the word runs from 500 to 506 cells. Its left edge may not lie before the
        // scrolled position, nor its right edge beyond the width of the viewport.
        QVERIFY(500 * cell >= scrolled);
        QVERIFY(506 * cell <= scrolled + f.view.viewport()->width());
    }

    void matchesInSightAreMarked()
    {
        Fixture f;
        QVERIFY(f.exposed());
        f.view.verticalScrollBar()->setValue(115);
        QTest::keyClicks(f.text(), "BC 11"); // on every line; the first in sight is selected
        // Counts the pixels that have exactly the marking colour; each comparison adds 0 or 1. The
        // grab is taken anew on each call, so the same function serves before and after the bar is
        // closed.
        const auto marked = [&f] {
            const QImage image = f.view.viewport()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == QColor(255, 226, 84);
            return count;
        };
        QVERIFY(marked() > 0);
        QTest::keyClick(f.text(), Qt::Key_Escape);
        QVERIFY(f.bar.isHidden());
        // Closing the bar must also take the marks out of the view, not just stop further
        // searches.
        QCOMPARE(marked(), 0);
    }
    // A bar shown as any widget is (it makes its controls when first shown), not through open(), finds.
    void aBarShownAsAWidgetFinds()
    {
        EventLog log;
        log.LogPrint("first line");
        log.LogPrint("the alarm line");
        LogView view(log);
        FindBar bar(log, view);
        // Hidden before it was ever shown, the bar has made no controls, so the search for the
        // text field has to find nothing until show().
        bar.hide();
        QVERIFY(!bar.findChild<QLineEdit *>(QStringLiteral("FindText")));
        bar.show();
        auto *text = bar.findChild<QLineEdit *>(QStringLiteral("FindText"));
        QVERIFY(text);
        text->setText(QStringLiteral("ALARM"));
        // The text is typed in capitals and the log has small letters: case is ignored as long as
        // the box for it is not ticked.
        QCOMPARE(view.selectedBytes(), QByteArray("alarm"));
        text->setText(QStringLiteral("siren"));
        QCOMPARE(bar.status(), QStringLiteral("No match"));
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
