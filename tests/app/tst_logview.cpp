#include "eventlog.h"
#include "logview.h"
#include "paintbeat.h"
#include "qtwarnings.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Longer than a view waits before it shows what was written: the live pace.
constexpr int showWait = int(PaintBeat::LongestWait.count()) + 30;

// Writes lines as a handler would, then lets the event loop run until the view has shown them.
void appendLines(EventLog &log, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        log.LogPrint(QByteArray("line ") + QByteArray::number(i));
    QTest::qWait(showWait);
}

bool hasPixel(const QImage &image, const QRect &area, const std::function<bool(QColor)> &wanted)
{
    // QRect's bottom() and right() are the last row and column inside the area, hence the
    // inclusive comparisons.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (wanted(image.pixelColor(x, y)))
                return true;
    return false;
}

// A log with its view on screen, and the places of its character cells.
struct ShownLog
{
    ShownLog()
    {
        view.resize(400, 200);
        view.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&view); }
    // Rounded up to whole pixels, so that line n starts at exactly n times this height; a fraction
    // would add up over the lines.
    int lineHeight() const { return qCeil(QFontMetricsF(view.font()).lineSpacing()); }
    qreal charWidth() const { return QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char('0')); }
    // The left edge of column `col` of line `line`, both from 0, half-way down the line.
    QPoint at(int line, int col) const
    {
        return QPoint(qRound(3 + col * charWidth()), line * lineHeight() + lineHeight() / 2);
    }
    void drag(QPoint from, QPoint to)
    {
        // The events go to the viewport, which is the widget that receives the mouse in a scroll
        // area. The move between press and release is what extends the selection.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // The viewport as the screen shows it now: what the paints so far have left there.
    QImage onScreen() const
    {
        const QPoint at = view.viewport()->mapTo(&view, QPoint());
        const QSize size = view.viewport()->size();
        return view.screen()
            ->grabWindow(view.winId(), at.x(), at.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB888);
    }
    // The viewport painted whole, from nothing.
    QImage paintedWhole() const
    {
        return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    }

    // Declared before the view, which takes a reference to it, so the log is built first and
    // destroyed last.
    EventLog log;
    LogView view{log};
};

// The areas a widget was asked to paint, one a paint.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRect> areas;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            areas.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

} // namespace

class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    // The serial monitor's console as its own terminal shows it: erased typing erased, and the tool's next
    // line on a line of its own. The log keeps every byte.
    void consoleIsShownAsATerminalShowsIt()
    {
        ShownLog console;
        ShownLog plain;
        QVERIFY(console.exposed() && plain.exposed());
        // After "verx", the backspace, space and backspace wipe the "x", and "sion" completes
        // "version". The prompt "ver> " is left without a line end, so the next message has to be
        // shown on a line of its own.
        console.log.LogPrintConsole("verx\b \bsion\r\nver> ");
        console.log.LogPrint("UDP CHANNEL CLOSED");
        plain.log.LogPrint("version");
        plain.log.LogPrint("ver> ");
        plain.log.LogPrint("UDP CHANNEL CLOSED");
        QCoreApplication::processEvents();
        // The log adds no line end after the prompt: the break before "UDP" exists only in the
        // view.
        QCOMPARE(console.log.toBytes(), QByteArray("verx\b \bsion\r\nver> UDP CHANNEL CLOSED\r\n"));
        QCOMPARE(console.view.lines().count(), plain.view.lines().count());
        // Three rows are compared: "version", the prompt and the closing message. Both views have
        // the same size and font, so equal content gives equal pictures.
        const QRect shown(0, 0, console.view.viewport()->width(), 3 * console.lineHeight());
        QCOMPARE(console.view.viewport()->grab(shown).toImage(),
                 plain.view.viewport()->grab(shown).toImage());
    }
    void writeGoesToTheEndWhateverIsSelected()
    {
        EventLog log;
        LogView view(log);
        log.LogPrint("first line");
        log.LogPrint("second line");
        const QByteArray before = log.toBytes();
        // "first line" takes 10 bytes and its CR LF two more, so the second line begins at offset
        // 12, inside the selection.
        view.setSelection(3, 15); // the operator's selection, across the first line end
        const QByteArray selected = view.selectedBytes();
        log.LogPrintCont("@MX");
        log.LogPrint("k");
        // LogPrintCont ends no line, so "k" joins "@MX" and only LogPrint adds the CR LF. Writing
        // at the selection would have changed the bytes in before.
        QCOMPARE(log.toBytes(), before + "@MXk\r\n");
        QCOMPARE(view.selectedBytes(), selected);
    }

    void keepsTheEndInSightUntilScrolledAway()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        EventLog &log = shown.log;
        LogView &view = shown.view;
        appendLines(log, 0, 500);
        QScrollBar *vbar = view.verticalScrollBar();
        QCOMPARE(vbar->value(), vbar->maximum());
        QVERIFY(vbar->maximum() > 0);
        QVERIFY(view.followsEnd());

        // Moving the bar away from its maximum is what stops the following; no separate switch is
        // set.
        vbar->setValue(10);
        QVERIFY(!view.followsEnd());
        appendLines(log, 500, 50);
        // The 50 new lines raise the maximum, but the top line stays where the operator put it.
        QCOMPARE(view.firstVisibleLine(), 10);

        vbar->setValue(vbar->maximum());
        QVERIFY(view.followsEnd());
        appendLines(log, 550, 50);
        QCOMPARE(vbar->value(), vbar->maximum());
        // The bar counts in lines: the last top line plus one page is the whole log, so nothing is
        // cut off and no empty page follows.
        QCOMPARE(vbar->maximum() + vbar->pageStep(), log.text().lineCount());
    }

    // Each write paints only the lines it changed, the rest of the view moved by scrolling; what the
    // screen shows after many such paints is what a paint of the whole view shows: lines scrolled in,
    // a line continued by a later write, a selection, timestamps, the operator scrolling away and back.
    void paintsOnlyWhatChangedAndShowsTheSame()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        EventLog &log = shown.log;
        PaintRecorder paints(shown.view.viewport());
        const int page = shown.view.visibleLineCount();
        appendLines(log, 0, page + 5);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());

        for (int i = 0; i < 3; ++i) {
            paints.areas.clear();
            log.LogPrint(QByteArray("telegram ") + QByteArray::number(i));
            QTest::qWait(showWait);
            QCOMPARE(paints.areas.size(), 1);
            // The line that took the write and the new empty last line, and what is left below them.
            QVERIFY2(paints.areas[0].height() <= 3 * shown.lineHeight(),
                     QByteArray::number(paints.areas[0].height()));
            QCOMPARE(shown.onScreen(), shown.paintedWhole());
        }

        log.LogPrintCont("@MX");
        QTest::qWait(showWait);
        log.LogPrint(" k");
        QTest::qWait(showWait);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());

        shown.view.setSelection(log.text().size() - 40, log.text().size() - 4);
        log.setTimestamps(true);
        appendLines(log, 100, 2);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());

        QScrollBar *vbar = shown.view.verticalScrollBar();
        vbar->setValue(vbar->value() - 3);
        appendLines(log, 200, 2);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());
        vbar->setValue(vbar->maximum());
        appendLines(log, 300, page * 2);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());
    }

    // Going on after a pause (or a filter's change) puts the view in a new place at once; the next line
    // that comes, once that place has been painted, scrolls by one line and not by the lines the pause
    // held back as well.
    void nextLineAfterAPauseShowsInPlace()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        const int page = shown.view.visibleLineCount();
        appendLines(shown.log, 0, page + 5);
        shown.view.setPaused(true);
        appendLines(shown.log, 100, 3);
        shown.view.setPaused(false);
        QTest::qWait(showWait);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());
        appendLines(shown.log, 200, 1);
        QCOMPARE(shown.onScreen(), shown.paintedWhole());
        QVERIFY(shown.view.followsEnd());
    }

    // Writes as fast as a busy bus makes them are painted at most once a screen refresh: the first at
    // once, the rest together when the refresh is due.
    void paintsAtMostOnceARefresh()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        QTest::qWait(showWait);
        PaintRecorder paints(shown.view.viewport());
        QElapsedTimer writing;
        writing.start();
        for (int i = 0; i < 200; ++i) {
            shown.log.LogPrint(QByteArray("telegram ") + QByteArray::number(i));
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = writing.elapsed();
        QTest::qWait(showWait);
        const qint64 refresh = PaintBeat::Pace.count();
        QVERIFY(!paints.areas.isEmpty());
        QVERIFY2(paints.areas.size() <= 2 + elapsed / refresh,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(paints.areas.size()).arg(elapsed)));
        QCOMPARE(shown.onScreen(), shown.paintedWhole());
    }

    // The scroll bars of a long log are not repainted for a line that moves the slider by less than a
    // pixel (a line wider than the view shows the horizontal bar too), and are when the slider moves.
    void scrollBarsRepaintWhenTheirLookChanges()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        shown.log.LogPrint(QByteArray(200, 'x'));
        appendLines(shown.log, 0, 20000);
        QScrollBar *vbar = shown.view.verticalScrollBar();
        QScrollBar *hbar = shown.view.horizontalScrollBar();
        QVERIFY(vbar->isVisible() && hbar->isVisible());
        PaintRecorder vertical(vbar);
        PaintRecorder horizontal(hbar);
        appendLines(shown.log, 20000, 1);
        QCOMPARE(vbar->value(), vbar->maximum());
        QVERIFY(vertical.areas.isEmpty());
        QVERIFY(horizontal.areas.isEmpty());

        vbar->setValue(0);
        QTest::qWait(showWait);
        QVERIFY(!vertical.areas.isEmpty());
    }

    void typedKeysAreHandedOut_data()
    {
        // Each row gives the key event and the bytes expected from it; an empty array means that
        // nothing may be handed out.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(Qt::NoModifier) << QByteArray("a");
        QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << int(Qt::NoModifier) << QByteArray("\r");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << int(Qt::NoModifier)
                                   << QByteArray("\b");
        QTest::newRow("latin-1") << int(Qt::Key_Eacute) << QString(QChar(0xE9)) << int(Qt::NoModifier)
                                 << QByteArray("\xE9");
        // U+20AC has no one-byte form in Latin-1, so it is dropped and not replaced by some other
        // character.
        QTest::newRow("outside latin-1")
            << int(Qt::Key_unknown) << QString(QChar(0x20AC)) << int(Qt::NoModifier) << QByteArray();
        // The event carries the byte 03 as its text, so the view has to recognise the shortcut
        // before it looks at the text.
        QTest::newRow("copy is not typing")
            << int(Qt::Key_C) << "\x03" << int(Qt::ControlModifier) << QByteArray();
        QTest::newRow("arrows scroll") << int(Qt::Key_Up) << "" << int(Qt::NoModifier) << QByteArray();
    }
    void typedKeysAreHandedOut()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QFETCH(QByteArray, sent);
        EventLog log;
        LogView view(log);
        QByteArray typed;
        connect(&view, &LogView::keyTyped, this, [&](char c) { typed.append(c); });
        // Built by hand, so that the text is exactly the row's and does not depend on a keyboard
        // layout.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCoreApplication::sendEvent(&view, &press);
        QCOMPARE(typed, sent);
    }

    void selectByMouseAndCopy()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        EventLog &log = shown.log;
        LogView &view = shown.view;
        log.LogPrint("A8 31 00 12");
        log.LogPrint("K.O. - communication failed...");
        // From before "31" on the first line to after "K.O." on the second.
        shown.drag(shown.at(0, 3), shown.at(1, 4));
        QCOMPARE(view.selectedBytes(), QByteArray("31 00 12\r\nK.O."));

        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString clip = QGuiApplication::clipboard()->text();
        if (!clip.isEmpty()) // an offscreen platform may have no clipboard of its own
            QVERIFY(clip.contains(QStringLiteral("31 00 12")) && clip.endsWith(QStringLiteral("K.O.")));

        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        // Selecting all includes the last line's CR LF, so the bytes equal the whole log.
        QCOMPARE(view.selectedBytes(), log.toBytes());
    }

    void drawsEachPieceInItsColour()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        shown.log.LogPrintCont("MMMMMMMM");
        shown.log.LogPrint("MMMMMMMM", 0x0000FF); // red lives in the lowest byte
        const QImage image = shown.view.viewport()->grab().toImage();
        // The first piece has eight characters, so column 8 is where the colour has to change.
        // Both pieces stand on one line because LogPrintCont does not end it.
        const int half = shown.at(0, 8).x();
        const QRect black(0, 0, half, shown.lineHeight());
        const QRect red(half, 0, half, shown.lineHeight());
        QVERIFY(
            hasPixel(image, black, [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; }));
        // Finding the right colour is not enough: the other piece's colour must not appear in this
        // half either.
        QVERIFY(!hasPixel(image, black, [](QColor c) { return c.red() > 150 && c.green() < 80; }));
        QVERIFY(
            hasPixel(image, red, [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }));
        // Blue pixels here would mean that the lowest and highest colour bytes had been swapped.
        QVERIFY(!hasPixel(image, red, [](QColor c) { return c.blue() > 150 && c.red() < 80; }));
    }

    // A console that ends its lines with CR alone reads as lines, as on a terminal; the log keeps every byte.
    void bareCarriageReturnEndsALine()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        shown.log.LogPrintContSer("> help\rstatus\r");
        shown.log.LogPrintContSer("ok\r\n");
        QCOMPARE(shown.log.toBytes(), QByteArray("> help\rstatus\rok\r\n"));
        // "> help", "status" and "ok", and the empty line that follows the last line end. The CR
        // LF counts as one end, not two.
        QCOMPARE(shown.view.lines().count(), 4);
        // With everything fitting on screen the view is not scrolled, so line n is drawn on row n
        // and at() gives the right places.
        QCOMPARE(shown.view.verticalScrollBar()->maximum(), 0);
        shown.drag(shown.at(1, 0), shown.at(1, 6));
        QCOMPARE(shown.view.selectedBytes(), QByteArray("status"));
        // "ok" has two characters; a drag out to column 9 stops at the end of the line and does
        // not take in its CR LF.
        shown.drag(shown.at(2, 0), shown.at(2, 9));
        QCOMPARE(shown.view.selectedBytes(), QByteArray("ok"));
        // The second line is drawn on the second row: nothing of it stands on the first row past "> help".
        const QImage image = shown.view.viewport()->grab().toImage();
        const auto ink = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
        // "> help" ends at column 6. Starting one column later keeps the edge of its last letter
        // out of the strip.
        const QPoint afterHelp = shown.at(0, 7);
        QVERIFY(!hasPixel(image, QRect(afterHelp.x(), 0, 60, shown.lineHeight()), ink));
        QVERIFY(hasPixel(image, QRect(0, shown.lineHeight(), shown.at(1, 6).x(), shown.lineHeight()), ink));
    }

    void controlBytesKeepOneCellEach()
    {
        ShownLog shown;
        QVERIFY(shown.exposed());
        // Six bytes: "a", 01, tab, "b", 7F and E9. The length is given, so exactly these are
        // taken.
        shown.log.LogPrintContSer(QByteArray("a\x01\tb\x7F\xE9", 6));
        shown.log.LogPrint("");
        // Four cells cover the first four bytes. Were the tab widened or 01 left out, column 4
        // would no longer fall just after "b".
        shown.drag(shown.at(0, 0), shown.at(0, 4));
        QCOMPARE(shown.view.selectedBytes(), QByteArray("a\x01\tb"));
    }
};

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
