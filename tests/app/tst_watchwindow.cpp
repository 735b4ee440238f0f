// Watching the bus in the window: the log's filter and pause, a device's history, the export of the
// telegrams, each on a replayed capture and on frames that come live; the log's bytes stay as they were.

#include "captureformat.h"
#include "csvreader.h"
#include "devicehistory.h"
#include "filterbar.h"
#include "findbar.h"
#include "historywindow.h"
#include "logview.h"
#include "mainwindow.h"
#include "paintbeat.h"
#include "qtwarnings.h"
#include "testfiles.h"
#include "windowrig.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Longer than the live views wait before they show what came.
constexpr int showWait = int(PaintBeat::LongestWait.count()) + 30;

// Six frames of a KNX site, a second apart: 0B/13 on, an acknowledgement, 0B/15 on, 0B/13 off, 0C/01 on,
// the shutter 0B/31 up.
const QByteArray site = CaptureFormat::header() +
                        "2026-12-16T01:47:00.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 81 2B\n"
                        "2026-12-16T01:47:01.000+01:00\tCOM1 /dev/ttyS0\tKNX\tCC\n"
                        "2026-12-16T01:47:02.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 02 0B 15 E1 00 81 2E\n"
                        "2026-12-16T01:47:03.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 80 2A\n"
                        "2026-12-16T01:47:04.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 08 0C 01 E1 00 81 37\n"
                        "2026-12-16T01:47:05.000+01:00\tCOM1 /dev/ttyS0\tKNX\tBC 11 06 0B 32 E1 00 80 0C\n";
const QByteArray kitchenOn = "BC 11 01 0B 13 E1 00 81 2B ";
const QByteArray kitchenOff = "BC 11 01 0B 13 E1 00 80 2A ";
const QByteArray hallOn = "BC 11 02 0B 15 E1 00 81 2E ";
const QByteArray garageOn = "BC 11 08 0C 01 E1 00 81 37 ";
const QByteArray shutterUp = "BC 11 06 0B 32 E1 00 80 0C ";

// A long run: 300 frames, every third of them the kitchen's, the others the hall's.
QByteArray longSite()
{
    QByteArray capture = CaptureFormat::header();
    for (int i = 0; i < 300; ++i)
        capture += "2026-12-16T02:00:00.000+01:00\tCOM1 /dev/ttyS0\tKNX\t" +
                   (i % 3 == 0 ? kitchenOn : hallOn).trimmed() + '\n';
    return capture;
}

struct Fixture : WindowRig
{
    Fixture()
    {
        window->show();
        view = control<LogView>("Rich");
        grid = control<QTableView>("Griglia1");
    }

    // The capture replayed at once, to its end.
    bool replay(const QByteArray &capture)
    {
        const QString path = writeFile(QStringLiteral("site-%1.txt").arg(++replays), capture);
        return !core().startReplay(path, ReplayPace::AtOnce) &&
               QTest::qWaitFor([this] { return !core().replay().isRunning(); });
    }
    // A frame as the receive loop hands one on in a session.
    void live(const QByteArray &hexLine)
    {
        const QByteArray payload = QByteArray::fromHex(hexLine);
        emit core().receiveLoop().frameHandled(handleSessionFrame(
            payload, payload.size(), BusMode::Knx, core().log(), core().table(), core().rowTlg()));
    }

    // The lines the log shows, without their line ends.
    QList<QByteArray> shownLines() const
    {
        QList<QByteArray> lines;
        const ShownLines &shown = view->shown();
        for (qint64 i = 0; i < shown.count(); ++i)
            lines.append(core().log().text().mid(shown.start(i), shown.end(i) - shown.start(i)));
        return lines;
    }
    int modelRow(BusKey key) const { return core().table().rowOf(key) - 1; }
    QPoint cellCentre(BusKey key, int column) const
    {
        return grid->visualRect(core().table().index(modelRow(key), column)).center();
    }
    // As the mouse does it: a press and a release, then the second press that makes it a double click.
    void doubleClick(QPoint at) const
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    QList<HistoryWindow *> histories() const { return window->findChildren<HistoryWindow *>(); }

    LogView *view = nullptr;
    QTableView *grid = nullptr;
    int replays = 0;
};

constexpr BusKey kitchen{0x0B, 0x13};
constexpr BusKey hall{0x0B, 0x15};
constexpr BusKey shutter{0x0B, 0x31};

QStringList rowsOf(const HistoryWindow &window)
{
    QStringList rows;
    for (int row = 0; row < window.history().rowCount(); ++row)
        rows.append(window.history().texts(row).join(u'|'));
    return rows;
}

// Runs `pick` on the popup menu that comes up while `open` runs (QMenu::exec waits for it), then closes it.
void inPopup(const std::function<void()> &open, const std::function<void(QMenu &)> &pick)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(widget);
            if (menu && menu->isVisible()) {
                poll.stop();
                pick(*menu);
                menu->close();
                return;
            }
        }
    });
    poll.start(10);
    open();
}

} // namespace

class TestWatchWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void filterShowsTheFramesAsked()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        const QByteArray logBefore = f.core().log().toBytes();
        const qint64 everyLine = f.view->shown().count();
        f.action("FilterMenu")->trigger();
        auto *bar = f.control<FilterBar>("FilterBar");
        QVERIFY(bar->isVisible());
        auto *patterns = f.control<QLineEdit>("FilterPatterns");

        QTest::keyClicks(patterns, "0B/13");
        QCOMPARE(f.shownLines(), (QList<QByteArray>{kitchenOn, kitchenOff}));
        QCOMPARE(bar->status(), QStringLiteral("2 of 6 frames"));
        patterns->setText(QStringLiteral("0b/15,0C/*"));
        QCOMPARE(f.shownLines(), (QList<QByteArray>{hallOn, garageOn}));

        // A pattern that is none is shown as such, and the filter stays as it was.
        patterns->setText(QStringLiteral("0B/15, 0C/x"));
        QCOMPARE(bar->status(), QStringLiteral("\"0C/x\" is no line/address (hex, e.g. 0B/13 or 0C/*)"));
        QCOMPARE(f.shownLines(), (QList<QByteArray>{hallOn, garageOn}));

        // The rows selected in the table, then a decoded command of theirs.
        f.grid->selectRow(f.modelRow(shutter));
        f.grid->selectionModel()->select(f.core().table().index(f.modelRow(kitchen), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        f.control<QToolButton>("FilterSelectedRows")->click();
        QCOMPARE(patterns->text(), QStringLiteral("0B/13, 0B/31"));
        QCOMPARE(f.shownLines(), (QList<QByteArray>{kitchenOn, kitchenOff, shutterUp}));
        auto *command = f.control<QComboBox>("FilterCommand");
        command->setCurrentIndex(command->findText(QStringLiteral("off")));
        QCOMPARE(f.shownLines(), QList<QByteArray>{kitchenOff});
        command->setCurrentIndex(command->findText(QStringLiteral("any command")));

        // What is copied and found is what is shown.
        patterns->setText(QStringLiteral("0B/13"));
        f.view->selectAll();
        f.view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromLatin1(kitchenOn + "\n" + kitchenOff + "\n"));
        command->setCurrentIndex(command->findText(QStringLiteral("off")));
        f.view->setSelection(0, 0);
        f.action("FindMenu")->trigger();
        f.control<QLineEdit>("FindText")->setText(QStringLiteral("0B 13"));
        const qint64 inKitchenOff = f.core().log().text().text().indexOf(kitchenOff) + 9;
        QCOMPARE(f.view->selectionStart(), inKitchenOff);
        QTest::keyClick(f.control<QLineEdit>("FindText"), Qt::Key_Return);
        QCOMPARE(f.view->selectionStart(), inKitchenOff);
        QCOMPARE(f.control<FindBar>("FindBar")->status(), QStringLiteral("Continued from the top"));
        command->setCurrentIndex(command->findText(QStringLiteral("any command")));
        patterns->clear();
        QCOMPARE(f.shownLines().size(), everyLine);

        // Closing the bar shows every line again; the log has kept them all, unchanged.
        patterns->setText(QStringLiteral("0B/13"));
        QTest::keyClick(patterns, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(f.view->shown().count(), everyLine);
        QCOMPARE(f.core().log().toBytes(), logBefore);
    }

    // Switched on and off, the filter keeps the view where it stood; a view at the end stays at the end.
    void filterKeepsThePlace()
    {
        Fixture f;
        QVERIFY(f.replay(longSite()));
        QVERIFY(f.view->followsEnd());
        f.action("FilterMenu")->trigger();
        f.control<QLineEdit>("FilterPatterns")->setText(QStringLiteral("0B/13"));
        QCOMPARE(f.view->shown().count(), 100);
        QVERIFY(f.view->followsEnd());
        QCOMPARE(f.view->firstVisibleLine(), 100 - f.view->visibleLineCount());

        f.view->verticalScrollBar()->setValue(40);
        QVERIFY(!f.view->followsEnd());
        const qint64 top = f.view->shown().displayLine(40);
        f.control<QToolButton>("FilterClose")->click();
        QCOMPARE(f.view->firstVisibleLine(), top);
        QCOMPARE(f.view->lines().start(top), f.view->shown().start(top));

        // On again from a hall line: the first kitchen frame after it comes to the top.
        f.view->verticalScrollBar()->setValue(int(top + 1));
        f.action("FilterMenu")->trigger();
        QCOMPARE(f.view->firstVisibleLine(), 41);
    }

    // The view paints only the lines that changed: a frame that comes while a filter, a pause or neither is
    // on leaves the screen as a paint of the whole view shows it.
    void newFramesShowOnScreenWhateverTheFilter()
    {
        Fixture f;
        QVERIFY(f.replay(longSite()));
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const auto onScreen = [&f] {
            QWidget *viewport = f.view->viewport();
            const QPoint at = viewport->mapTo(f.window.get(), QPoint());
            return f.window->screen()
                ->grabWindow(f.window->winId(), at.x(), at.y(), viewport->width(), viewport->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB888);
        };
        const auto paintedWhole = [&f] {
            return f.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
        };
        const auto arrives = [&f](const QByteArray &frame) {
            f.live(frame);
            QTest::qWait(showWait);
        };
        arrives(kitchenOn);
        QCOMPARE(onScreen(), paintedWhole());

        // Fewer lines shown than before, then more again, and a pause between.
        f.action("FilterMenu")->trigger();
        f.control<QLineEdit>("FilterPatterns")->setText(QStringLiteral("0B/13"));
        QTest::qWait(showWait);
        arrives(kitchenOff);
        QVERIFY(f.shownLines().endsWith(kitchenOff));
        QCOMPARE(onScreen(), paintedWhole());
        arrives(hallOn);
        QCOMPARE(onScreen(), paintedWhole());
        f.action("PauseLogMenu")->trigger();
        arrives(kitchenOn);
        f.action("PauseLogMenu")->trigger();
        arrives(kitchenOff);
        QCOMPARE(onScreen(), paintedWhole());
        f.control<QToolButton>("FilterClose")->click();
        QTest::qWait(showWait);
        arrives(hallOn);
        QCOMPARE(f.view->shown().count(), f.view->lines().count());
        QCOMPARE(onScreen(), paintedWhole());
    }

    void pauseFreezesTheViewWhileTheBusGoesOn()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        const QString recording = f.dir.filePath(QStringLiteral("recorded.txt"));
        QVERIFY(!f.core().startRecording(recording));
        QAction *pause = f.action("PauseLogMenu");
        pause->trigger();
        QVERIFY(pause->isChecked());
        QVERIFY(f.view->isPaused());
        const QList<QByteArray> shown = f.shownLines();
        const int scrollEnd = f.view->verticalScrollBar()->maximum();
        const qint64 journalled = f.core().journal().size();

        f.live(kitchenOn);
        f.live(hallOn);
        f.core().log().LogPrint("a line of the tool's");
        f.live(kitchenOff);
        QTRY_COMPARE(f.label("StatusPaused"), QStringLiteral("paused: 4 new lines"));
        QVERIFY(f.control<QLabel>("StatusPaused")->isVisible());
        QCOMPARE(f.shownLines(), shown);
        QCOMPARE(f.view->verticalScrollBar()->maximum(), scrollEnd);
        // Logged, decoded, journalled and recorded all the same.
        QVERIFY(f.core().log().toBytes().endsWith(kitchenOff + "\r\n"));
        QCOMPARE(f.core().table().text(f.core().table().rowOf(kitchen), DeviceTable::Status),
                 QStringLiteral("OFF "));
        QCOMPARE(f.core().journal().size(), journalled + 3);
        QCOMPARE(f.core().recorder().framesRecorded(), 3);

        // With a filter, the new lines counted are its frames.
        f.action("FilterMenu")->trigger();
        f.control<QLineEdit>("FilterPatterns")->setText(QStringLiteral("0B/13"));
        QTRY_COMPARE(f.label("StatusPaused"), QStringLiteral("paused: 2 new lines"));
        QCOMPARE(f.shownLines(), (QList<QByteArray>{kitchenOn, kitchenOff}));

        // The pause button of the bar is the menu's entry.
        f.control<QToolButton>("FilterPause")->click();
        QVERIFY(!pause->isChecked());
        QVERIFY(!f.view->isPaused());
        QCOMPARE(f.shownLines(), (QList<QByteArray>{kitchenOn, kitchenOff, kitchenOn, kitchenOff}));
        QTRY_VERIFY(!f.control<QLabel>("StatusPaused")->isVisible());
        f.control<QToolButton>("FilterClose")->click();
        QVERIFY(f.view->followsEnd());
        QCOMPARE(f.view->shown().count(), f.view->lines().count());
        QCOMPARE(f.view->firstVisibleLine(), f.view->verticalScrollBar()->maximum());
    }

    // A paused view of a replay: the replay runs on to its end, the view shows what had come.
    void pauseHoldsDuringAReplay()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        f.action("PauseLogMenu")->trigger();
        const qint64 shown = f.view->shown().count();
        QVERIFY(f.replay(longSite()));
        QCOMPARE(f.view->shown().count(), shown);
        // START replay, the link it was recorded on, 300 frames, END replay.
        QTRY_COMPARE(f.label("StatusPaused"), QStringLiteral("paused: 303 new lines"));
        QCOMPARE(f.core().journal().size(), 306);
    }

    void historyListsADevicesTelegrams()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        f.doubleClick(f.cellCentre(kitchen, DeviceTable::Adrs));
        QCOMPARE(f.histories().size(), 1);
        HistoryWindow *history = f.histories().front();
        QVERIFY(history->isVisible());
        QCOMPARE(history->windowTitle(), QStringLiteral("History of 0B/13"));
        const QStringList replayed{"2026-12-16 01:47:03.000|BC 11 01 0B 13 E1 00 80 2A|off|OFF",
                                   "2026-12-16 01:47:00.000|BC 11 01 0B 13 E1 00 81 2B|on|ON"};
        QCOMPARE(rowsOf(*history), replayed);
        QCOMPARE(history->status(), QStringLiteral("2 telegrams"));

        // Live while open: a frame of the device comes to the top, with the time it came.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        f.live(hallOn);
        f.live(kitchenOn);
        QCOMPARE(history->history().rowCount(), 3);
        const QStringList top = history->history().texts(0);
        QCOMPARE(top.mid(1), (QStringList{"BC 11 01 0B 13 E1 00 81 2B", "on", "ON"}));
        const QDateTime came = QDateTime::fromString(top[0], QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        QVERIFY2(came >= before && came <= QDateTime::currentDateTime(), qPrintable(top[0]));
        QCOMPARE(rowsOf(*history).mid(1), replayed);
        QCOMPARE(history->status(), QStringLiteral("3 telegrams"));

        // Copy: the selected rows, or all of them, under the titles, as a spreadsheet pastes them.
        auto *copy = history->findChild<QPushButton *>(QStringLiteral("HistoryCopy"));
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("time\tframe\tcommand\tstatus\n") + history->history().texts(0).join(u'\t') +
                     u'\n' + QString(replayed.join(u'\n')).replace(u'|', u'\t') + u'\n');
        auto *table = history->findChild<QTableView *>(QStringLiteral("HistoryTable"));
        table->selectRow(2);
        copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("time\tframe\tcommand\tstatus\n") +
                                                           QString(replayed[1]).replace(u'|', u'\t') + u'\n');

        // Save as CSV, through the one file prompt.
        const QString path = f.dir.filePath(QStringLiteral("kitchen.csv"));
        f.prompts.saveAnswer = path;
        history->findChild<QPushButton *>(QStringLiteral("HistorySave"))->click();
        QCOMPARE(f.prompts.saveQuestions.last().fileName, QStringLiteral("history-0B13.csv"));
        QCOMPARE(f.prompts.saveQuestions.last().defaultSuffix, QStringLiteral("csv"));
        QList<QStringList> expected{{"time", "frame", "command", "status"}, history->history().texts(0)};
        for (const QString &row : replayed)
            expected.append(row.split(u'|'));
        QCOMPARE(CsvReader::readFile(path), expected);
        QCOMPARE(history->status(), QStringLiteral("3 telegrams saved to %1").arg(path));

        // Asked again, the same window; the Line cell asks too, other cells do not.
        f.doubleClick(f.cellCentre(kitchen, DeviceTable::Line));
        f.doubleClick(f.cellCentre(hall, DeviceTable::Status));
        QCOMPARE(f.histories().size(), 1);
        QVERIFY(f.prompts.messages.isEmpty());
    }

    // The row's context menu opens its history and filters the log to the rows selected.
    void rowMenu()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        const QPoint hallCell = f.cellCentre(hall, DeviceTable::DeviceName);
        inPopup([&] { emit f.grid->customContextMenuRequested(hallCell); },
                [](QMenu &menu) { menu.actions().at(0)->trigger(); });
        QCOMPARE(f.histories().size(), 1);
        QCOMPARE(rowsOf(*f.histories().front()),
                 QStringList{"2026-12-16 01:47:02.000|BC 11 02 0B 15 E1 00 81 2E|on|ON"});
        // The row asked about was selected; the second entry filters the log to it.
        inPopup([&] { emit f.grid->customContextMenuRequested(hallCell); },
                [](QMenu &menu) { menu.actions().at(1)->trigger(); });
        QVERIFY(f.control<FilterBar>("FilterBar")->isVisible());
        QCOMPARE(f.control<QLineEdit>("FilterPatterns")->text(), QStringLiteral("0B/15"));
        QCOMPARE(f.shownLines(), QList<QByteArray>{hallOn});

        // A row keyed by texts the bus does not give has no history.
        const int hallRow = f.modelRow(hall);
        f.core().table().setText(hallRow + 1, DeviceTable::Line, QStringLiteral("b"));
        f.doubleClick(f.grid->visualRect(f.core().table().index(hallRow, DeviceTable::Line)).center());
        QCOMPARE(f.histories().size(), 1);
        QCOMPARE(f.prompts.messages,
                 QStringList{"The row b/15 names no bus device: its line and address are not two hex digits "
                             "each, as the bus gives them."});
    }

    void exportWritesEveryTelegramOrTheFilters()
    {
        Fixture f;
        QVERIFY(f.replay(site));
        const QByteArray logBefore = f.core().log().toBytes();
        const QString path = f.dir.filePath(QStringLiteral("telegrams.csv"));
        f.prompts.saveAnswer = path;
        f.action("ExportTelegramsMenu")->trigger();
        const Prompts::FileQuestion asked = f.prompts.saveQuestions.last();
        QCOMPARE(asked.title, QStringLiteral("Export telegrams"));
        QCOMPARE(asked.defaultSuffix, QStringLiteral("csv"));
        QVERIFY2(QRegularExpression(QStringLiteral("^ponteva-telegrams-20\\d{6}-\\d{4}\\.csv$"))
                     .match(asked.fileName)
                     .hasMatch(),
                 qPrintable(asked.fileName));
        const QString link = QStringLiteral("COM1 /dev/ttyS0");
        const QList<QStringList> all{
            {"time", "link", "bus", "line", "address", "sub-address", "command", "value", "raw"},
            {"2026-12-16 01:47:00.000", link, "KNX", "0B", "13", "00", "on", "81", kitchenOn.trimmed()},
            {"2026-12-16 01:47:01.000", link, "KNX", "", "", "", "", "", "CC"},
            {"2026-12-16 01:47:02.000", link, "KNX", "0B", "15", "00", "on", "81", hallOn.trimmed()},
            {"2026-12-16 01:47:03.000", link, "KNX", "0B", "13", "00", "off", "80", kitchenOff.trimmed()},
            {"2026-12-16 01:47:04.000", link, "KNX", "0C", "01", "00", "on", "81", garageOn.trimmed()},
            {"2026-12-16 01:47:05.000", link, "KNX", "0B", "31", "01", "up", "80", shutterUp.trimmed()}};
        QCOMPARE(CsvReader::readFile(path), all);
        QCOMPARE(f.window->statusBar()->currentMessage(),
                 QStringLiteral("6 frames exported to %1").arg(path));

        // With a filter set, the frames it shows.
        f.action("FilterMenu")->trigger();
        f.control<QLineEdit>("FilterPatterns")->setText(QStringLiteral("0B/13"));
        f.action("ExportTelegramsMenu")->trigger();
        QCOMPARE(f.prompts.saveQuestions.last().title,
                 QStringLiteral("Export the telegrams the filter shows"));
        QCOMPARE(CsvReader::readFile(path), (QList<QStringList>{all[0], all[1], all[4]}));

        // A file that cannot be written is told.
        f.prompts.saveAnswer = f.dir.filePath(QStringLiteral("gone/telegrams.csv"));
        f.action("ExportTelegramsMenu")->trigger();
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages[0].startsWith(QStringLiteral("The telegrams could not be exported to ")),
                 qPrintable(f.prompts.messages[0]));
        QCOMPARE(f.core().log().toBytes(), logBefore);
    }
};

QTEST_MAIN(TestWatchWindow)
#include "tst_watchwindow.moc"
