#include "busstatusbar.h"
#include "devicetable.h"
#include "eventlog.h"
#include "fakegateway.h"
#include "findbar.h"
#include "logview.h"
#include "mainwindow.h"
#include "manualclock.h"
#include "paintbeat.h"
#include "qtwarnings.h"
#include "rowactivity.h"
#include "rowhighlighter.h"
#include "settings.h"
#include "windowbeat.h"
#include "windowrig.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// A device table of a few rows shown with the highlighter, on a clock the test moves.
struct HighlightedTable
{
    HighlightedTable()
    {
        table.setCols(DeviceTable::ColumnCount);
        table.setRows(4);
        for (int row = 1; row < 4; ++row) {
            table.setText(row, DeviceTable::Line, QStringLiteral("0B"));
            table.setText(row, DeviceTable::Adrs, QString::number(row));
            table.setCommand(row, DeviceTable::Cmd1, CommandRole::On);
        }
        table.setGrid(2, DeviceTable::Status, CellColour::yellow, false, QStringLiteral("ON  "));
        table.flushChanges();
        view.setModel(&table);
        view.resize(800, 200);
        view.show();
    }
    QColor colourAt(int row, int column)
    {
        const QRect cell = view.visualRect(table.index(row - 1, column));
        return view.viewport()->grab().toImage().pixelColor(cell.left() + 2, cell.center().y());
    }

    ManualClock clock;
    RowActivity activity{clock};
    DeviceTable table;
    QTableView view;
    RowHighlighter *highlighter = new RowHighlighter(view, table, activity);
};

// Counts the events of one type that reach an object.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *object, QEvent::Type type, int &count) : m_type(type), m_count(count)
    {
        object->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int &m_count;
};

} // namespace

class TestLiveView : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void reconnectIsKeptInTheSettings()
    {
        {
            WindowRig w;
            QAction *reconnect = w.window->findChild<QAction *>(QStringLiteral("ReconnectMenu"));
            QVERIFY(reconnect->isCheckable());
            QVERIFY(reconnect->isChecked());
            QVERIFY(w.window->core().linkWatch().reconnect());
            reconnect->trigger();
            QVERIFY(!w.stored()->reconnect());
            QVERIFY(!w.window->core().linkWatch().reconnect());
        }
        WindowRig w([](Settings &settings) { settings.setReconnect(false); });
        QVERIFY(!w.window->findChild<QAction *>(QStringLiteral("ReconnectMenu"))->isChecked());
        QVERIFY(!w.window->core().linkWatch().reconnect());
    }

    void statusBarShowsTheLink()
    {
        WindowRig w([](Settings &settings) {
            settings.setChannel(2);
            settings.setSerialDevice(2, QStringLiteral("/dev/ttyUSB7"));
        });
        // Refreshed a few times a second, not at once.
        QTRY_COMPARE(w.label("StatusChannel"), QStringLiteral("COM2 /dev/ttyUSB7"));
        QCOMPARE(w.label("StatusBusMode"), QStringLiteral("bus not known"));
        QCOMPARE(w.label("StatusLinkState"), QStringLiteral("idle"));
        QCOMPARE(w.label("StatusRate"), QStringLiteral("0.0 telegrams/s"));
        QCOMPARE(w.label("StatusFaults"), QStringLiteral("cut frames 0, check byte wrong 0"));

        w.window->chooseChannel(CommPort::Udp);
        w.window->findChild<QLineEdit *>(QStringLiteral("UdpText"))->setText(QStringLiteral("10.1.2.3"));
        QTRY_COMPARE(w.label("StatusChannel"), QStringLiteral("UDP 10.1.2.3"));
        // The log and the data file know nothing of it.
        QVERIFY(!w.window->core().log().toBytes().contains("telegrams/s"));
    }

    // The bus the gateway reported stays in sight after the channel that told it has closed, and after a
    // connect that got no answer.
    void statusBarKeepsTheBusLastReported()
    {
        FakeGateway gateway(FakeGateway::Kind::Udp);
        Core::Options options;
        options.udpPorts = UdpPorts{0, gateway.udpPort()};
        WindowRig w(
            [](Settings &settings) {
                settings.setChannel(CommPort::Udp);
                settings.setGatewayAddress(QStringLiteral("127.0.0.1"));
            },
            options);
        ChannelDispatch &channel = w.core().link().dispatch();
        QTRY_COMPARE(w.label("StatusBusMode"), QStringLiteral("bus not known"));
        gateway.answerOnce("@q", {"qkKNX 2.1"});
        QCOMPARE(channel.TryConnect(w.core().state().comBaud), 0);
        QTRY_COMPARE(w.label("StatusBusMode"), QStringLiteral("KNX"));
        channel.CloseChannel();
        QTRY_COMPARE(w.label("StatusBusMode"), QStringLiteral("KNX (last reported)"));
        QVERIFY(channel.TryConnect(w.core().state().comBaud) != 0);
        channel.CloseChannel();
        QTRY_COMPARE(w.label("StatusBusMode"), QStringLiteral("KNX (last reported)"));
        gateway.answerOnce("@q", {"qkSCS 1.0"});
        QCOMPARE(channel.TryConnect(w.core().state().comBaud), 0);
        QTRY_COMPARE(w.label("StatusBusMode"), QStringLiteral("SCS"));
        channel.CloseChannel();
    }

    // While the monitor runs, the log pane is a terminal: Ctrl+F is the byte 06 for the gateway, not the
    // find bar. Outside the monitor Ctrl+F opens the find bar as before.
    void controlKeysGoToTheGatewayInTheMonitor()
    {
        WindowRig w;
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        auto *rich = w.window->findChild<LogView *>(QStringLiteral("Rich"));
        auto *find = w.window->findChild<FindBar *>();
        QByteArray typed;
        connect(rich, &LogView::keyTyped, this, [&](char c) { typed.append(c); });
        rich->setFocus();
        QTRY_VERIFY(rich->hasFocus());

        w.window->core().activity().become(Activity::Monitor);
        QTest::keyClick(rich, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(find->isHidden());
        QTest::keyClick(rich, Qt::Key_Tab);
        QVERIFY(rich->hasFocus());
        QTest::keyClick(rich, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(rich, Qt::Key_A);
        QTest::keyClick(rich, Qt::Key_Return);
        QTest::keyClick(rich, Qt::Key_Escape);
        QCOMPARE(typed, QByteArray("\x06\x09\x03"
                                   "a\r\x1B"));
        // With text selected, Ctrl+C copies and sends nothing.
        w.window->core().log().LogPrint("gateway says hello");
        rich->selectAll();
        typed.clear();
        QTest::keyClick(rich, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(typed, QByteArray());

        w.window->core().activity().become(Activity::Idle);
        QTest::keyClick(rich, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(find->isVisible());
        QCOMPARE(typed, QByteArray());
    }

    // A beat kept between calls is the widget's window's, also after the widget has moved to another window.
    void keptBeatFollowsTheWindow()
    {
        QWidget first, second;
        auto *view = new QWidget(&first);
        QPointer<PaintBeat> kept;
        QCOMPARE(&windowBeat(*view, kept), &windowBeat(first));
        QCOMPARE(kept.data(), &windowBeat(first));
        view->setParent(&second);
        QCOMPARE(&windowBeat(*view, kept), &windowBeat(second));
        QVERIFY(&windowBeat(second) != &windowBeat(first));
    }

    // A row a telegram updated shows the highlight in all but its command cells, on the next beat, and its
    // own colours again once the fade is over; the tooltip tells its count and last time.
    void rowsLightUpAndFade()
    {
        HighlightedTable t;
        QVERIFY(QTest::qWaitForWindowExposed(&t.view));
        // Row 3: the view may tint its current cell, in row 1.
        const QColor base = t.colourAt(3, DeviceTable::Line);
        const QColor yellow = t.colourAt(2, DeviceTable::Status);
        const QColor green = t.colourAt(2, DeviceTable::Cmd1);
        QCOMPARE(yellow, CellColour::yellow);

        // The lit row asks for the window's next beat at once: on a busy bus the beats step the fade, and
        // its own timer wakes the window only when none comes.
        const PaintBeat &beat = windowBeat(t.view);
        QTRY_VERIFY(!beat.isAsked());
        t.activity.telegram(2);
        t.highlighter->rowLit();
        QVERIFY(beat.isAsked());
        QTRY_COMPARE(t.colourAt(2, DeviceTable::Line), RowHighlighter::blend(base, 1.0));
        QCOMPARE(t.colourAt(2, DeviceTable::Status), RowHighlighter::blend(yellow, 1.0));
        QCOMPARE(t.colourAt(2, DeviceTable::Cmd1), green);
        QCOMPARE(t.colourAt(3, DeviceTable::Line), base);

        t.clock.advance(1500);
        QTRY_COMPARE(t.colourAt(2, DeviceTable::Line), RowHighlighter::blend(base, 0.5));
        // The fade shows in steps of a quarter of a second: within one, the row keeps its colour.
        t.clock.advance(100);
        QTest::qWait(3 * int(RowHighlighter::RepaintInterval.count()));
        QCOMPARE(t.colourAt(2, DeviceTable::Line), RowHighlighter::blend(base, 0.5));
        t.clock.advance(200);
        QTRY_COMPARE(t.colourAt(2, DeviceTable::Line), RowHighlighter::blend(base, 5.0 / 12));
        QCOMPARE(t.colourAt(2, DeviceTable::Status), RowHighlighter::blend(yellow, 5.0 / 12));
        t.clock.advance(1200);
        QTRY_COMPARE(t.colourAt(2, DeviceTable::Line), base);
        QCOMPARE(t.colourAt(2, DeviceTable::Status), yellow);

        const QRect cell = t.view.visualRect(t.table.index(1, DeviceTable::DeviceName));
        QHelpEvent help(QEvent::ToolTip, cell.center(), t.view.viewport()->mapToGlobal(cell.center()));
        QCoreApplication::sendEvent(t.view.viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("1 telegram, the last at 14:03:07.000"));
    }

    // A busy bus changes the log, the table and the fading rows between any two paints: the window paints
    // them together, one pass a beat, and each shows what changed.
    void liveViewsPaintInOnePassABeat()
    {
        EventLog log;
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        HighlightedTable t;
        auto *logView = new LogView(log);
        layout->addWidget(&t.view);
        layout->addWidget(logView);
        t.table.setChangeBeat(&windowBeat(window));
        window.resize(1000, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(int(PaintBeat::LongestWait.count()));

        PaintBeat &beat = windowBeat(window);
        QCOMPARE(&windowBeat(*logView), &beat);
        int passes = 0, tablePaints = 0, logPaints = 0;
        EventCounter updates(&window, QEvent::UpdateRequest, passes);
        EventCounter tablePainted(t.view.viewport(), QEvent::Paint, tablePaints);
        EventCounter logPainted(logView->viewport(), QEvent::Paint, logPaints);
        const quint64 beatsBefore = beat.beats();
        QElapsedTimer busy;
        busy.start();
        for (int i = 0; busy.elapsed() < 600; ++i) {
            log.LogPrint(QByteArray("BC 11 01 0B 13 E1 00 81 2B ") + QByteArray::number(i));
            t.table.setText(1 + i % 3, DeviceTable::Line, QString::number(i));
            t.activity.telegram(1 + i % 3);
            t.highlighter->rowLit();
            t.clock.advance(20);
            QTest::qWait(7);
        }
        QTest::qWait(int(PaintBeat::LongestWait.count()));
        const quint64 beats = beat.beats() - beatsBefore;
        QVERIFY2(beats <= quint64(2 + busy.elapsed() / PaintBeat::Pace.count()),
                 qPrintable(QString::number(beats)));
        QVERIFY2(quint64(passes) <= beats + 1,
                 qPrintable(QStringLiteral("%1 passes on %2 beats").arg(passes).arg(beats)));
        QVERIFY(tablePaints > 3);
        QVERIFY(logPaints > 3);
    }

    // On a KNX bus a row's tooltip gives its group address as installers write it, beside its telegrams.
    void tooltipGivesTheKnxGroupAddress()
    {
        HighlightedTable t;
        bool knx = true;
        t.highlighter->setKnx([&knx] { return knx; });
        t.table.setText(1, DeviceTable::Adrs, QStringLiteral("15"));
        QCOMPARE(t.highlighter->toolTip(1), QStringLiteral("group address 1/3/21"));
        t.activity.telegram(1);
        QCOMPARE(t.highlighter->toolTip(1),
                 QStringLiteral("group address 1/3/21\n1 telegram, the last at 14:03:07.000"));
        // A row whose cells are no address, and any row on another bus, show the telegrams alone.
        t.table.setText(1, DeviceTable::Line, QStringLiteral("kitchen"));
        QCOMPARE(t.highlighter->toolTip(1), QStringLiteral("1 telegram, the last at 14:03:07.000"));
        knx = false;
        QCOMPARE(t.highlighter->toolTip(2), QString());
    }
};

QTEST_MAIN(TestLiveView)
#include "tst_liveview.moc"
