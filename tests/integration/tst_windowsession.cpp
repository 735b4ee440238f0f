// The window against pontebox-sim on its pseudo-terminal, chosen as COM1, driven with the mouse and the
// keyboard as the operator does: "Open channel", rows filling from the simulated bus, a click on a command
// cell, the serial monitor typed into the log pane, and a flood that the window keeps repainting through.

#include "datafile.h"
#include "hexstring.h"
#include "logview.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "simprocess.h"
#include "simtool.h"
#include "simtranscript.h"
#include "windowrig.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestWindowSession : public QObject
{
    Q_OBJECT

private:
    // The window on COM1 as `device`.
    static std::unique_ptr<WindowRig> windowOn(const QString &device)
    {
        auto rig = std::make_unique<WindowRig>([&](Settings &settings) {
            settings.setChannel(1);
            settings.setSerialDevice(1, device);
        });
        rig->window->show();
        return rig;
    }
    static QPushButton *button(MainWindow &window, const char *name)
    {
        return window.findChild<QPushButton *>(QLatin1String(name));
    }
    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    QTemporaryDir m_dir;

private slots:
    void init() { failOnQtWarnings(); }
    void openWatchSwitchAndClose()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "20"});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath);
        auto &window = rig->window;
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        click(button(*window, "Openb"));
        QVERIFY(window->core().log().toBytes().contains("@lk"));
        QVERIFY(window->core().log().toBytes().contains("START connection\r\n"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Ponteva - KNX MODE"));
        QVERIFY(button(*window, "Closeb")->isVisible());
        for (const char *hidden : {"Openb", "firmware", "query", "SerMonitor"})
            QVERIFY2(!button(*window, hidden)->isVisible(), hidden);

        // Rows fill from the simulated bus; wait for a light whose off telegram is known.
        auto *grid = window->findChild<QTableView *>(QStringLiteral("Griglia1"));
        const DeviceTable &table = window->core().table();
        int row = 0;
        QVERIFY(runUntil(
            [&] {
                for (int r = 1; r < table.rows(); ++r) {
                    if (table.text(r, DeviceTable::Tipo) == u"LUCE" &&
                        !window->core().rowTlg().isEmpty(r, TelegramStore::SwitchOff)) {
                        row = r;
                        return true;
                    }
                }
                return false;
            },
            15s));
        QCOMPARE(grid->model()->rowCount(), table.rows() - 1);

        // The operator clicks its "OFF " cell.
        const QByteArray telegram = window->core().rowTlg().slot(row, TelegramStore::SwitchOff);
        const QModelIndex cell = grid->model()->index(row - 1, DeviceTable::Cmd2);
        QCOMPARE(cell.data().toString(), QStringLiteral("OFF "));
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        // The echo, then the gateway's one-byte reply on the same line, though the bus here never pauses.
        QVERIFY(window->core().log().toBytes().contains(DeviceCommands::writeEcho(telegram) + "k\r\n"));
        QVERIFY(runUntil(
            [&] { return window->core().log().toBytes().count(Hex::StringToHex(telegram).toLatin1()) >= 2; },
            5s));
        QVERIFY(SimTranscript(sim.transcriptPath())
                    .received(QStringLiteral("pty"))
                    .join()
                    .contains(DeviceCommands::writeCommand(telegram)));

        // "Load data" puts another device into the row: its "OFF " cell then sends nothing.
        {
            DeviceTable file;
            file.setCols(DeviceTable::ColumnCount);
            file.setRows(row + 1);
            for (int r = 1; r <= row; ++r) {
                file.setText(r, DeviceTable::Line, QStringLiteral("ZZ"));
                file.setText(r, DeviceTable::Adrs, QString::number(r));
            }
            file.setText(row, DeviceTable::Cmd2, QStringLiteral("OFF "));
            rig->prompts.openAnswer = m_dir.filePath(QStringLiteral("other.txt"));
            QVERIFY(DataFileWrite(file, rig->prompts.openAnswer).ok);
        }
        // The devices the session found are in no file: the operator lets them go.
        rig->prompts.unsavedAnswer = Prompts::Unsaved::Discard;
        window->findChild<QAction *>(QStringLiteral("LoadDataMenu"))->trigger();
        QCOMPARE(rig->prompts.unsavedQuestions.size(), 1);
        QCOMPARE(table.text(row, DeviceTable::Line), QStringLiteral("ZZ"));
        const QModelIndex loadedCell = grid->model()->index(row - 1, DeviceTable::Cmd2);
        QCOMPARE(loadedCell.data().toString(), QStringLiteral("OFF "));
        grid->scrollTo(loadedCell);
        const qsizetype loggedBefore = window->core().log().toBytes().size();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(loadedCell).center());
        QCOMPARE(grid->currentIndex(), loadedCell);
        QVERIFY(!window->core().log().toBytes().mid(loggedBefore).contains("@W"));

        click(button(*window, "Closeb"));
        QVERIFY(window->core().log().toBytes().endsWith("SERIAL CHANNEL CLOSED\r\nEND connection\r\n"));
        QVERIFY(button(*window, "Openb")->isVisible());
        QVERIFY(!button(*window, "Closeb")->isVisible());
        QVERIFY(!window->core().receiveLoop().isActive());
        QVERIFY(rig->prompts.messages.isEmpty());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // A name typed while the bus writes the table goes into the cell the operator chose, one key after the
    // other, however many rows the telegrams between the keys write.
    void typingWhileTelegramsArrive()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--rate", "100"});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath);
        auto &window = rig->window;
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        click(button(*window, "Openb"));
        QCOMPARE(window->core().state().linkMode, LinkMode::Session);
        const DeviceTable &table = window->core().table();
        QVERIFY(runUntil([&] { return table.rows() > 3; }, 15s));

        auto *grid = window->findChild<QTableView *>(QStringLiteral("Griglia1"));
        const QModelIndex name = grid->model()->index(1, DeviceTable::DeviceName);
        grid->scrollTo(name);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(name).center());
        QCOMPARE(grid->currentIndex(), name);
        const QString typed = QStringLiteral("hall lamp");
        for (const QChar key : typed) {
            QTest::keyClicks(grid, QString(key));
            const qsizetype lines = window->core().log().toBytes().count("\r\n");
            QVERIFY(runUntil([&] { return window->core().log().toBytes().count("\r\n") >= lines + 3; }, 5s));
        }
        QCOMPARE(table.text(2, DeviceTable::DeviceName), typed);
        for (int r = 1; r < table.rows(); ++r) {
            if (r != 2)
                QVERIFY2(table.text(r, DeviceTable::DeviceName).isEmpty(), qPrintable(QString::number(r)));
        }
        QCOMPARE(grid->currentIndex(), name);
        click(button(*window, "Closeb"));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // The serial monitor: keys typed in the log pane go to the gateway's console, its answers show there.
    void monitorTypedInTheLogPane()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath);
        auto &window = rig->window;
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        click(button(*window, "SerMonitor"));
        QCOMPARE(window->core().state().linkMode, LinkMode::Monitor);
        QVERIFY(button(*window, "SerMonitor")->isVisible());
        for (const char *hidden : {"Openb", "Closeb", "firmware", "query"})
            QVERIFY2(!button(*window, hidden)->isVisible(), hidden);

        auto *rich = window->findChild<LogView *>(QStringLiteral("Rich"));
        rich->setFocus();
        QTest::keyClicks(rich, QStringLiteral("help"));
        QTest::keyClick(rich, Qt::Key_Return);
        QVERIFY(runUntil([&] { return window->core().log().toBytes().contains("help     this list"); }, 5s));
        QVERIFY(
            SimTranscript(sim.transcriptPath()).received(QStringLiteral("pty")).join().endsWith("@MAhelp\r"));

        click(button(*window, "SerMonitor"));
        QCOMPARE(window->core().state().linkMode, LinkMode::Idle);
        QVERIFY(window->core().log().toBytes().endsWith("END serial monitor mode\r\n"));
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // A flood of telegrams: the table and the log keep repainting while the receive loop works through it.
    void floodKeepsTheWindowRepainting()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {"--control"});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath);
        auto &window = rig->window;
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *grid = window->findChild<QTableView *>(QStringLiteral("Griglia1"));
        PaintCounter gridPaints;
        grid->viewport()->installEventFilter(&gridPaints);
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
        turn.start(20ms);

        click(button(*window, "Openb"));
        QCOMPARE(window->core().state().linkMode, LinkMode::Session);
        QCOMPARE(sim.control("flood 3000 3").left(2), QByteArray("ok"));
        gridPaints.paints = 0;
        turns = 0;
        runFor(2s);
        QVERIFY2(turns >= 40, qPrintable(QString::number(turns)));
        QVERIFY2(gridPaints.paints >= 10, qPrintable(QString::number(gridPaints.paints)));
        QVERIFY(window->core().table().rows() > 2);
        click(button(*window, "Closeb"));
        QCOMPARE(window->core().state().linkMode, LinkMode::Idle);
    }
};

QTEST_MAIN(TestWindowSession)
#include "tst_windowsession.moc"
