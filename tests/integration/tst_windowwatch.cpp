// The window against pontebox-sim's field traffic on its pseudo-terminal, as the operator watches a busy
// site: the log paused while the bus goes on, filtered to a device, that device's history open and growing,
// and every telegram of the session exported.

#include "csvreader.h"
#include "devicehistory.h"
#include "historywindow.h"
#include "logview.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "simprocess.h"
#include "simtool.h"
#include "testfiles.h"
#include "windowrig.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

class TestWindowWatch : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void watchABusySite()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--traffic", "field", "--rate", "100"});
        QVERIFY2(sim.start(), sim.errors().constData());
        WindowRig w([&](Settings &settings) {
            settings.setChannel(1);
            settings.setSerialDevice(1, sim.ptyPath);
        });
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        Core &core = w.core();
        auto *view = w.control<LogView>("Rich");
        QTest::mouseClick(w.button("Openb"), Qt::LeftButton);
        QCOMPARE(core.state().linkMode, LinkMode::Session);
        QVERIFY(runUntil([&] { return core.table().rowOf(BusKey{0x0B, 0x13}) > 0; }, 20s));

        // Paused, the view stands while the frames go on into the log, the table and the journal.
        w.action("PauseLogMenu")->trigger();
        const qint64 shown = view->shown().count();
        const qint64 journalled = core.journal().size();
        const qint64 logged = core.log().text().size();
        QVERIFY(runUntil([&] { return core.journal().size() >= journalled + 50; }, 20s));
        QCOMPARE(view->shown().count(), shown);
        QVERIFY(core.log().text().size() > logged);
        static const QRegularExpression paused(QStringLiteral("^paused: (\\d+) new lines$"));
        QTRY_VERIFY(paused.match(w.label("StatusPaused")).hasMatch() &&
                    paused.match(w.label("StatusPaused")).captured(1).toLongLong() >= 50);

        // Filtered to the kitchen, still paused: its frames that had come.
        w.action("FilterMenu")->trigger();
        w.control<QLineEdit>("FilterPatterns")->setText(QStringLiteral("0B/13"));
        const int kitchen = core.table().rowOf(BusKey{0x0B, 0x13});
        QVERIFY(view->shown().count() <= core.rowActivity().count(kitchen));
        w.action("PauseLogMenu")->trigger();
        QVERIFY(!view->isPaused());

        // The kitchen's history, open while the bus goes on, holds every frame the row counted.
        HistoryWindow *history = w.window->openHistory(BusKey{0x0B, 0x13});
        const int before = history->history().rowCount();
        QVERIFY(runUntil([&] { return history->history().rowCount() > before; }, 20s));
        QTest::mouseClick(w.button("Closeb"), Qt::LeftButton);
        QCOMPARE(core.state().linkMode, LinkMode::Idle);
        QCOMPARE(history->history().rowCount(), core.rowActivity().count(kitchen));
        QCOMPARE(view->shown().count(), core.rowActivity().count(kitchen));
        for (qint64 i = 0; i < view->shown().count(); ++i) {
            const QByteArray line =
                core.log().text().mid(view->shown().start(i), view->shown().end(i) - view->shown().start(i));
            QVERIFY2(line.contains("0B 13 ") || line.contains("0B 14 "), line.constData());
        }

        // Every telegram of the run, exported with the filter cleared.
        w.control<QToolButton>("FilterClose")->click();
        const QString path = w.dir.filePath(QStringLiteral("site.csv"));
        w.prompts.saveAnswer = path;
        w.action("ExportTelegramsMenu")->trigger();
        const QList<QStringList> records = CsvReader::readFile(path);
        qint64 expected = 1;
        for (qint64 i = 0; i < core.journal().size(); ++i)
            expected += qMax(1, core.journal().at(i).deviceCount);
        QCOMPARE(records.size(), expected);
        const QString link = QStringLiteral("COM1 ") + sim.ptyPath;
        for (qsizetype r = 1; r < records.size(); ++r)
            QCOMPARE(records[r][1], link);
        QVERIFY(w.prompts.messages.isEmpty());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }
};

QTEST_MAIN(TestWindowWatch)
#include "tst_windowwatch.moc"
