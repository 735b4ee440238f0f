/*
 * Builds a real main window for each case, works it through its menus, buttons, text boxes and
 * table, and then checks what the operator and the settings would be left with. Fixture takes an
 * optional callback that fills the settings before the window starts, so start-up can be tested
 * with stored values. After each step the tests read the result from the core (log, state, table,
 * link), from the stored settings, and from the recorded prompts, whose answers are set before the
 * step that asks for them. Slots ending in _data supply the rows for the slot of the same name.
 * Tests of geometry or focus first show the window and wait for it, because sizes and focus are
 * not settled before.
 */
#include "devicecolumns.h"
#include "devicetable.h"
#include "devicetablelayout.h"
#include "findbar.h"
#include "knxdecoder.h"
#include "logview.h"
#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "windowrig.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QTest::addColumn and QFETCH carry an Activity through Qt's meta-type system, which this
// registers. The macro must stand at global scope, outside the unnamed namespace below, and before
// the first use as a column type.
Q_DECLARE_METATYPE(Activity)

namespace {

// The window, and which of the Communication menu's channels it ticks.
struct Fixture : WindowRig
{
    using WindowRig::WindowRig;

    // The names come back in the fixed order of the list below, whatever was chosen first. Tests
    // compare the whole list, so a second tick left standing fails them as surely as a missing
    // one.
    QList<QString> checkedChannels() const
    {
        QList<QString> checked;
        for (const char *name : {"Comm_1", "Comm_2", "Comm_3", "Comm_4", "Udp_connection"}) {
            if (action(name)->isChecked())
                checked.append(QLatin1String(name));
        }
        return checked;
    }
};

} // namespace

// QtTest runs the private slots as test cases, in the order they are declared. No state is kept in
// the class: each case builds its own Fixture, so cases can be moved, added or run alone.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and again before each data row, so every case
    // starts with the check on Qt warnings in force.
    void init() { failOnQtWarnings(); }
    // The channel stored by the last run is chosen again (what a stored text means, Settings says).
    void startUpRestoresTheChannel_data()
    {
        // The column types must match the values streamed into the rows exactly, which is why the
        // CommPort constants are cast to int in the rows.
        QTest::addColumn<int>("stored"); // CommPort::NoPort: nothing stored
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QList<QString>>("checked");
        QTest::addColumn<bool>("udpFrame");
        QTest::newRow("nothing stored") << int(CommPort::NoPort) << QByteArray() << QList<QString>{} << false;
        QTest::newRow("COM4") << 4 << QByteArray("communication on COM4:\r\n") << QList<QString>{"Comm_4"}
                              << false;
        QTest::newRow("COM1") << 1 << QByteArray("communication on COM1:\r\n") << QList<QString>{"Comm_1"}
                              << false;
        QTest::newRow("UDP") << int(CommPort::Udp) << QByteArray("communication on UDP port:52056\r\n")
                             << QList<QString>{"Udp_connection"} << true;
    }
    // Goes from the stored channel to everything that shows it: the log line, the tick in the
    // menu, the UDP frame, the state, and the setting itself, which start-up must leave as it was.
    void startUpRestoresTheChannel()
    {
        QFETCH(int, stored);
        QFETCH(QByteArray, log);
        QFETCH(QList<QString>, checked);
        QFETCH(bool, udpFrame);

        // The callback runs before the window reads its settings. For NoPort nothing is written at
        // all, so that row tests settings without a channel entry and not an entry that holds
        // NoPort.
        Fixture f([stored](Settings &settings) {
            if (stored != CommPort::NoPort)
                settings.setChannel(qint16(stored));
        });
        QCOMPARE(f.core().log().toBytes(), log);
        QCOMPARE(f.checkedChannels(), checked);
        // isVisibleTo asks whether the frame would show if the window did. The window is never
        // shown here, so isVisible would be false in every row.
        QCOMPARE(f.control<QGroupBox>("UdpFrame")->isVisibleTo(f.window.get()), udpFrame);
        QCOMPARE(int(f.core().state().commPort), stored);
        // With nothing stored this must still read NoPort: starting the program does not store a
        // channel by itself.
        QCOMPARE(int(f.stored()->channel()), stored);
    }

    // With empty settings the window starts idle, and no receive loop runs until something asks
    // for one.
    void startUpSetsTheInitialState()
    {
        Fixture f;
        const AppState &state = f.window->core().state();
        QCOMPARE(state.comBaud, 115200);
        QCOMPARE(state.fwState, 0);
        QCOMPARE(state.linkMode, LinkMode::Idle);
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Ponteva"));
        QCOMPARE(f.control<QLineEdit>("UdpText")->text(), QString());
        QCOMPARE(f.stored()->gatewayAddress(), QString());
        QVERIFY(!f.control<QCheckBox>("CheckTapPct")->isChecked());
        QVERIFY(!f.window->core().receiveLoop().isActive());
    }

    // Follows one address through three places: the box, the settings and the UDP link. Each
    // keystroke is stored, so unfinished text such as "10.0.0." is stored too.
    void gatewayAddressIsStoredOnEveryChange()
    {
        Fixture f([](Settings &settings) { settings.setGatewayAddress(QStringLiteral("10.0.0.7")); });
        auto *udpText = f.control<QLineEdit>("UdpText");
        QCOMPARE(udpText->text(), QStringLiteral("10.0.0.7"));
        // The stored address must reach the link at start-up, without an edit in the box to push
        // it there.
        QCOMPARE(f.window->core().link().udp().gatewayAddress(), QStringLiteral("10.0.0.7"));
        udpText->setFocus();
        udpText->end(false);
        QTest::keyClick(udpText, Qt::Key_Backspace);
        QCOMPARE(f.stored()->gatewayAddress(), QStringLiteral("10.0.0."));
        QTest::keyClicks(udpText, "9x");
        // "9x" makes an address that cannot be right, yet it is stored and handed to the link: the
        // box may point out a mistake but does not hold the text back.
        QCOMPARE(f.stored()->gatewayAddress(), QStringLiteral("10.0.0.9x"));
        QCOMPARE(f.window->core().link().udp().gatewayAddress(), QStringLiteral("10.0.0.9x"));
    }

    // A mistyped gateway address shows in the box at once, not only when the channel fails to open.
    void addressBoxPointsOutAMistake_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // the tooltip; empty: none
        QTest::newRow("IPv4") << "192.168.1.20"
                              << "";
        QTest::newRow("host name") << "pontebox.lan"
                                   << "";
        // An empty box is no mistake, so it must not turn red in a fresh installation.
        QTest::newRow("nothing typed") << ""
                                       << "";
        // A part of an IPv4 address ends at 255, so 300 is too large, and the text must not slip
        // through as a host name made of digits and dots.
        QTest::newRow("a part too large") << "192.168.1.300"
                                          << "\"192.168.1.300\" is not an IPv4 address or a host name";
        QTest::newRow("comma") << "192,168,1,20"
                               << "\"192,168,1,20\" is not an IPv4 address or a host name";
    }
    void addressBoxPointsOutAMistake()
    {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        Fixture f;
        auto *box = f.control<QLineEdit>("UdpText");
        box->setText(text);
        QCOMPARE(box->toolTip(), problem);
        // Compares two truth values: the text is red exactly when there is a tooltip. A red box
        // without an explanation fails, and so does an explanation without the colour.
        QCOMPARE(box->palette().color(QPalette::Text) == QColor(Qt::red), !problem.isEmpty());
        // Kept as typed all the same: the operator may be half way through.
        QCOMPARE(f.stored()->gatewayAddress(), text);
    }

    // Moves from a serial port to UDP and back to a serial port, checking after each step that one
    // channel is ticked and that the UDP frame is there only for UDP.
    void choosingAChannel()
    {
        Fixture f;
        f.action("Comm_2")->trigger();
        // Choosing the ticked channel again must not untick it, as a plain checkable action would.
        // It counts as a new choice and writes its log line a second time.
        f.action("Comm_2")->trigger();
        QCOMPARE(f.window->core().log().toBytes(),
                 QByteArray("communication on COM2:\r\ncommunication on COM2:\r\n"));
        QCOMPARE(f.checkedChannels(), QList<QString>{"Comm_2"});
        QCOMPARE(f.stored()->channel(), 2);

        f.action("Udp_connection")->trigger();
        QCOMPARE(f.checkedChannels(), QList<QString>{"Udp_connection"});
        QVERIFY(f.control<QGroupBox>("UdpFrame")->isVisibleTo(f.window.get()));
        // The number is written out here, while the next line uses the name. Giving CommPort::Udp
        // another value therefore fails this line, and a channel stored under the old number would
        // no longer be recognised.
        QCOMPARE(f.window->core().state().commPort, 99);
        QCOMPARE(f.stored()->channel(), CommPort::Udp);

        f.action("Comm_3")->trigger();
        QVERIFY(!f.control<QGroupBox>("UdpFrame")->isVisibleTo(f.window.get()));
        QCOMPARE(f.checkedChannels(), QList<QString>{"Comm_3"});
        // endsWith leaves out the two COM2 lines written earlier and checks just the order of the
        // last two choices.
        QVERIFY(f.window->core().log().toBytes().endsWith(
            "communication on UDP port:52056\r\ncommunication on COM3:\r\n"));
    }

    // Covers how device paths travel: from the settings to the ports at start-up, from the ports
    // to the dialog, and from the dialog's answer back to both.
    void serialDevicesAreChosenAndKept()
    {
        // Indexed by port number, 1 to 4, so that the indexes below read like the ports. Element 0
        // stays empty.
        QString defaults[5];
        for (qint16 port = 1; port <= 4; ++port)
            defaults[port] = ModComm::defaultDevicePath(port);
        QStringList paths;
        {
            Fixture f([](Settings &settings) {
                settings.setSerialDevice(3, QStringLiteral("/tmp/ponteva-sim-tty"));
            });
            ModComm &ports = f.window->core().link().modComm();
            QCOMPARE(ports.devicePath(1), defaults[1]);
            QCOMPARE(ports.devicePath(3), QStringLiteral("/tmp/ponteva-sim-tty"));

            // Cancelling changes nothing.
            f.action("SerialDevicesMenu")->trigger();
            // The dialog gets the paths in use for ports 1 to 4, with defaults filled in where
            // nothing is stored. value(0) gives an empty list if no dialog came up, so the
            // comparison fails instead of reading past the end.
            QCOMPARE(
                f.prompts.devicesShown.value(0),
                (QStringList{defaults[1], defaults[2], QStringLiteral("/tmp/ponteva-sim-tty"), defaults[4]}));
            QCOMPARE(ports.devicePath(3), QStringLiteral("/tmp/ponteva-sim-tty"));

            // One answer with three kinds of entry: port 1 gets a new path, ports 2 and 4 are
            // handed back their defaults, and port 3 is emptied to drop its stored path.
            f.prompts.devicesAnswer =
                QStringList{QStringLiteral("/dev/ttyUSB0"), defaults[2], QString(), defaults[4]};
            f.action("SerialDevicesMenu")->trigger();
            QCOMPARE(ports.devicePath(1), QStringLiteral("/dev/ttyUSB0"));
            QCOMPARE(ports.devicePath(3), defaults[3]); // an empty path means the default
            QCOMPARE(f.stored()->serialDevice(1), QStringLiteral("/dev/ttyUSB0"));
            // A path equal to the default is stored as empty, like one that was cleared. Such a
            // port then goes on following the default instead of being tied to today's path.
            QCOMPARE(f.stored()->serialDevice(2), QString());
            QCOMPARE(f.stored()->serialDevice(3), QString());
        }
    }

    // Pins the order and wording of the menus, and the rule that the letters for the keyboard do
    // not clash. An added entry needs a line here and a letter that is still free on its menu.
    void menusHoldTheirEntries()
    {
        Fixture f;
        // Each pair holds a menu's object name and its entries without the '&'. The visible titles
        // stand in a list of their own below, matched by position, so both lists must keep the
        // same order.
        const QList<QPair<QString, QList<QString>>> menus = {
            {"Comm", {"COM1", "COM2", "COM3", "COM4", "UDP", "Serial devices...", "Reconnect automatically"}},
            {"FILE",
             {"Load data", "Save data", "Import names...", "Download data", "Upload data", "Save log...",
              "Record bus...", "Replay bus...", "Export telegrams..."}},
            {"SYSTEM", {"80Mhz", "160Mhz"}},
            {"VIEW", {"Timestamps", "Find in log...", "Bus load", "Filter log...", "Pause log"}},
            {"HELP", {"User guide", "About Ponteva"}}};
        const QList<QString> titles = {"Communication", "File", "System", "View", "Help"};
        // Every title and entry has a mnemonic (Alt and a letter), none twice on one menu or on the bar.
        const auto mnemonic = [](const QString &text) {
            // The letter after the '&' is the mnemonic, in lower case because Alt does not tell
            // cases apart: "&File" would give 'f'. Without an '&', or with one at the very end,
            // the result is a null QChar, which the checks below refuse.
            const qsizetype at = text.indexOf(u'&');
            return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
        };
        QSet<QChar> barKeys;
        for (int i = 0; i < menus.size(); ++i) {
            auto *menu = f.window->menuBar()->findChild<QMenu *>(menus[i].first);
            QVERIFY2(menu, qPrintable(menus[i].first));
            QCOMPARE(QString(menu->title()).remove(u'&'), titles[i]);
            QVERIFY2(!mnemonic(menu->title()).isNull(), qPrintable(menu->title()));
            barKeys.insert(mnemonic(menu->title()));
            QList<QString> entries;
            QSet<QChar> keys;
            for (QAction *action : menu->actions()) {
                // A separator is an action too, but it has no text and would fail the mnemonic
                // check.
                if (action->isSeparator())
                    continue;
                entries.append(QString(action->text()).remove(u'&'));
                QVERIFY2(!mnemonic(action->text()).isNull(), qPrintable(action->text()));
                keys.insert(mnemonic(action->text()));
            }
            QCOMPARE(entries, menus[i].second);
            // A set keeps equal letters once, so the sizes agree only if no letter is used twice.
            // The File menu with its nine entries needs nine different letters.
            QCOMPARE(keys.size(), entries.size());
        }
        QCOMPARE(barKeys.size(), menus.size());
    }

    // Help shows the user guide that comes with the program, and the About box.
    void helpMenu()
    {
        Fixture f;
        // Compared with the standard key and not with F1, because the key for help depends on the
        // platform.
        QCOMPARE(f.action("UserGuideMenu")->shortcut(), QKeySequence(QKeySequence::HelpContents));
        f.action("UserGuideMenu")->trigger();
        QCOMPARE(f.prompts.documentsShown.size(), 1);
        // The shown document is recorded as title, '|' and path. Taking everything from field 1 on
        // keeps a path whole even if it has a '|' in it.
        const QString file = f.prompts.documentsShown[0].section(u'|', 1);
        QCOMPARE(f.prompts.documentsShown[0].section(u'|', 0, 0), QStringLiteral("Ponteva user guide"));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("README.md"));
        // The file must really be there and hold the guide's heading, so a help entry that points
        // to a missing or wrong file fails here.
        QFile guide(file);
        QVERIFY(guide.open(QIODevice::ReadOnly));
        QVERIFY(guide.readAll().contains("## User guide"));
        f.action("AboutMenu")->trigger();
        QCOMPARE(f.prompts.aboutTexts, QList<QString>{MainWindow::aboutText()});
    }

    // Positions and sizes are in twips, 1440 to the inch, so the same numbers hold at any screen
    // resolution. The visible column describes the idle window with a serial or no channel.
    void controlsStandAtTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<bool>("visible");
        QTest::newRow("Griglia1") << "Griglia1"
                                  << "" << QRect(120, 120, 9405, 7335) << true;
        QTest::newRow("Rich") << "Rich"
                              << "" << QRect(9667, 0, 4815, 7440) << true;
        QTest::newRow("Openb") << "Openb"
                               << "Open channel" << QRect(360, 7680, 975, 495) << true;
        QTest::newRow("Closeb") << "Closeb"
                                << "Close channel" << QRect(1560, 7680, 975, 495) << false;
        QTest::newRow("Print") << "Print"
                               << "Print grid" << QRect(2760, 7680, 975, 495) << true;
        QTest::newRow("UdpFrame") << "UdpFrame"
                                  << "UDP - IP address" << QRect(4800, 7680, 1815, 615) << false;
        // This box lies inside UdpFrame, so its place is measured from the frame's corner. It
        // counts as visible although the frame is hidden, because visibility is asked relative to
        // the parent.
        QTest::newRow("UdpText") << "UdpText"
                                 << "" << QRect(240, 240, 1335, 285) << true;
        QTest::newRow("firmware") << "firmware"
                                  << "new firmware" << QRect(7560, 7680, 975, 495) << true;
        QTest::newRow("query") << "query"
                               << "query firmware" << QRect(8640, 7680, 975, 495) << true;
        QTest::newRow("SerMonitor") << "SerMonitor"
                                    << "serial monitor" << QRect(9720, 7680, 1095, 495) << true;
        QTest::newRow("PrintLog") << "PrintLog"
                                  << "Print log" << QRect(10920, 7680, 1095, 495) << true;
        QTest::newRow("cmdExit") << "cmdExit"
                                 << "Exit" << QRect(12120, 7680, 2055, 255) << true;
        QTest::newRow("cmdAbout") << "cmdAbout"
                                  << "About" << QRect(12120, 7920, 2055, 255) << true;
        QTest::newRow("CheckTapPct") << "CheckTapPct"
                                     << "tapparelle %" << QRect(360, 8280, 1335, 375) << true;
    }
    void controlsStandAtTheirPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        QFETCH(bool, visible);
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QWidget *widget = f.window->findChild<QWidget *>(name);
        QVERIFY(widget);
        // Each of the four values is converted on its own, as the geometry is expected to be. At
        // 96 dots per inch a pixel is 15 twips, so a button 975 twips wide gets 65 pixels.
        const QRect expected(f.window->twipsX(twips.x()), f.window->twipsY(twips.y()),
                             f.window->twipsX(twips.width()), f.window->twipsY(twips.height()));
        QCOMPARE(widget->geometry(), expected);
        QCOMPARE(widget->isVisibleTo(widget->parentWidget()), visible);
        // QAbstractButton covers both the push buttons and the check box. Table, log and text box
        // match neither cast, and the empty caption in their rows is not compared.
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            QCOMPARE(button->text(), caption);
        if (auto *frame = qobject_cast<QGroupBox *>(widget))
            QCOMPARE(frame->title(), caption);
    }

    // Where the window's font is wider than the captions were made for, a caption's font shrinks until it
    // fits its button, and no further; resizing the window keeps those fonts.
    void captionsFitTheirButtons()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Closeb is hidden while idle but is fitted like the others, since it appears as soon as a
        // session starts.
        const char *names[] = {"Openb", "Closeb", "Print", "firmware", "query", "SerMonitor", "PrintLog"};
        QList<QFont> fitted;
        for (const char *name : names) {
            const auto *button = f.control<QPushButton>(name);
            const QFont font = button->font();
            // The font may shrink down to 6.5 points and never grows beyond the window's own.
            QVERIFY2(font.pointSizeF() >= 6.5 && font.pointSizeF() <= f.window->font().pointSizeF(), name);
            // Six pixels of the width are kept free for the button's edges, so a button of 65
            // pixels leaves 59 for its text. At 6.5 points the caption is allowed to be too wide,
            // because the font shrinks no further.
            QVERIFY2(QFontMetrics(font).horizontalAdvance(button->text()) <= button->width() - 6 ||
                         font.pointSizeF() == 6.5,
                     name);
            // A font that was shrunk must have been shrunk for a reason: a quarter of a point more
            // would no longer fit.
            if (font.pointSizeF() < f.window->font().pointSizeF()) {
                QFont larger = font;
                larger.setPointSizeF(font.pointSizeF() + 0.25);
                QVERIFY2(QFontMetrics(larger).horizontalAdvance(button->text()) > button->width() - 6, name);
            }
            fitted.append(font);
        }
        const QSize start = f.window->size();
        // Larger, as small as allowed, then back to the start. Fitting again on each resize, or
        // adding up rounding errors, would show as a font that differs from the first.
        for (const QSize size : {start + QSize(200, 120), f.window->minimumSize(), start}) {
            f.window->resize(size);
            QTRY_COMPARE(f.window->size(), size);
            for (int i = 0; i < fitted.size(); ++i)
                QCOMPARE(f.control<QPushButton>(names[i])->font(), fitted[i]);
        }
    }

    void windowTakesItsStartSize()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // The start size counts the frame and the title bar, so it is the outer geometry that is
        // compared and not the size of the inner area.
        QCOMPARE(f.window->frameGeometry().size(), QSize(f.window->twipsX(15000), f.window->twipsY(10000)));
        // 96 dots per inch give 1000 by about 667 pixels.
        if (f.window->logicalDpiX() == 96)
            QCOMPARE(f.window->twipsX(15000), 1000);
    }

    // Shares out 200 extra pixels in width and 100 in height: the height goes to the table and the
    // log, the width is split between them, and the buttons just move down.
    void largerWindowGrowsTableAndLog()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto *grid = f.control<QTableView>("Griglia1");
        auto *rich = f.control<LogView>("Rich");
        auto *openb = f.control<QPushButton>("Openb");
        const QRect grid0 = grid->geometry();
        const QRect rich0 = rich->geometry();
        const QRect openb0 = openb->geometry();
        f.window->resize(f.window->size() + QSize(200, 100));
        // The layout follows once the event loop has run, so this waits. The checks after it rely
        // on the new geometry being in place.
        QTRY_COMPARE(grid->height(), grid0.height() + 100);
        QVERIFY(grid->width() > grid0.width());
        // The log's right edge moves by the full 200 pixels, while the last check holds the gap to
        // the table constant. Together they leave no pixel of the added width unused.
        QCOMPARE(rich->geometry().right(), rich0.right() + 200);
        QCOMPARE(openb->geometry().topLeft(), openb0.topLeft() + QPoint(0, 100));
        QCOMPARE(rich->geometry().left() - grid->geometry().right(), rich0.left() - grid0.right());
    }

    // Made as small as it goes, the window still shows every control whole; the table and the log keep
    // their places.
    void smallestWindowKeepsEveryControl()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        const QSize start = f.window->size();
        const QRect rich0 = f.control<QWidget>("Rich")->geometry();
        QVERIFY(f.window->minimumSize().width() <= start.width());
        QVERIFY(f.window->minimumSize().height() <= start.height());
        // Far below the minimum on purpose; the window must stop at its minimum size.
        f.window->resize(100, 100);
        QTRY_COMPARE(f.window->size(), f.window->minimumSize());
        // Done only after shrinking, so the frame has to find its place in the smallest window.
        f.window->chooseChannel(CommPort::Udp); // the address box shows
        const QWidget *client = f.window->centralWidget();
        QVERIFY(f.window->statusBar()->geometry().top() >= client->geometry().bottom());
        // Closeb is left out because it is hidden while no session runs. The geometry of a control
        // is measured in its parent, which is why it can be held against the client's own
        // rectangle.
        for (const char *name : {"Griglia1", "Rich", "Openb", "Print", "UdpFrame", "firmware", "query",
                                 "SerMonitor", "PrintLog", "cmdExit", "cmdAbout", "CheckTapPct"}) {
            const QWidget *control = f.control<QWidget>(name);
            QVERIFY2(control->isVisible(), name);
            QVERIFY2(client->rect().contains(control->geometry()), name);
        }
        // Larger again, the table and the log take the room.
        f.window->resize(start + QSize(100, 100));
        // Growing again must give the same place as growing from the start would, so nothing may
        // be lost on the way through the minimum size.
        QTRY_COMPARE(f.control<QWidget>("Rich")->geometry().bottomRight(),
                     rich0.bottomRight() + QPoint(100, 100));
    }

    void deviceTableLayout()
    {
        Fixture f;
        DeviceTable &table = f.window->core().table();
        QCOMPARE(table.cols(), 12);
        // Row 0 holds the titles and is counted, so an empty table has one row and the first
        // device goes to row 1.
        QCOMPARE(table.rows(), 1);
        // The blanks belong to the titles: they take part in the comparison of the texts and in
        // the width of the columns.
        const QList<QString> titles = {"Line",   "Adrs", "Sub",   "Tipo ", "Device name", "last cmd",
                                       "Status", "CLK ", "  COM", "MANDS", "    ",        "maxP"};
        auto *grid = f.control<QTableView>("Griglia1");
        QHeaderView *header = grid->horizontalHeader();
        const QFontMetrics measure(DeviceTableLayout::measureFont());
        const QFontMetrics cells(DeviceTableLayout::cellFont());
        const QFontMetrics titleFont(header->font());
        // The room an item view keeps beside a cell's text: the style's focus margin plus one
        // pixel, on both sides.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        const int titleMargins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int widthInChars[] = {5, 5, 3, 5, 22, 3, 7, 5, 5, 5, 5, 6};
        for (int col = 0; col < 12; ++col) {
            QCOMPARE(table.text(0, col), titles[col]);
            QCOMPARE(table.headerData(col, Qt::Horizontal, Qt::DisplayRole).toString(), titles[col]);
            const Qt::Alignment expected = col == DeviceTable::DeviceName ? Qt::AlignLeft : Qt::AlignRight;
            QCOMPARE(table.columnAlignment(col), expected);
            const auto headerAlign =
                Qt::Alignment(table.headerData(col, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
            // The model may add a vertical alignment to the flags, so only the horizontal part is
            // compared.
            QCOMPARE(headerAlign & Qt::AlignHorizontal_Mask, expected);
            // The name column is measured with "__" and 20 blanks, 22 characters in all. The other
            // columns are measured with blanks alone, for example five for the first.
            const QString placeholder = col == DeviceTable::DeviceName
                                            ? QStringLiteral("__") + QString(20, u' ')
                                            : QString(widthInChars[col], u' ');
            // Wide enough for the placeholder in either font and for the whole title, blanks included.
            const int width = header->sectionSize(col);
            QVERIFY2(width >= measure.horizontalAdvance(placeholder) + margins, qPrintable(titles[col]));
            QVERIFY2(width >= cells.horizontalAdvance(placeholder) + margins, qPrintable(titles[col]));
            QVERIFY2(width >= titleFont.horizontalAdvance(titles[col]) + titleMargins,
                     qPrintable(titles[col]));
        }
        // The table still fits its view.
        QVERIFY(header->length() < grid->width());
        // Widths come from the proportional font; the cells then show the fixed one.
        QCOMPARE(grid->font().family(), DeviceTableLayout::cellFont().family());
        QCOMPARE(grid->font().pointSizeF(), 8.25);
        // QFontInfo describes the font the system really found, whereas QFont only repeats what
        // was asked for. A missing font replaced by a proportional one is noticed here.
        QVERIFY(QFontInfo(DeviceTableLayout::cellFont()).fixedPitch());
        QVERIFY(!grid->currentIndex().isValid());
        QVERIFY(!grid->verticalHeader()->isVisible());
    }

    // The view's current cell is the only one: the operator's keys go to the cell chosen, entering a name
    // cell arms the first key, and the rows that telegrams write move nothing.
    void typingGoesToTheCellTheOperatorChose()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        DeviceTable &table = f.window->core().table();
        TelegramStore learned;
        // Feeds a telegram straight into the decoder, with no channel open. The table changes as
        // it would during reception, but at a moment the test chooses.
        const auto telegram = [&](const char *hex) {
            decodeKnxTlg(QByteArray::fromHex(hex), table, learned);
        };
        // The two telegrams differ in their address, 0B13 and 0B15, so each makes its own row: 1
        // and 2. The first row's name is then typed over below.
        telegram("BC11010B13E100812B");
        telegram("BC11010B15E1008129");
        table.setText(1, DeviceTable::DeviceName, QStringLiteral("kitchen"));
        auto *grid = f.control<QTableView>("Griglia1");
        grid->setFocus();
        QVERIFY(!grid->currentIndex().isValid());
        QTest::keyClicks(grid, QStringLiteral("xy")); // no cell chosen: nothing is typed
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("kitchen"));

        // The view's model leaves out the title row, so index row 0 is row 1 of the table. The
        // same step of one applies to every index in this test.
        const QModelIndex name = table.index(0, DeviceTable::DeviceName);
        grid->setCurrentIndex(name);
        // Armed means that the next key replaces the cell's text. Of the "ha" typed next, 'h'
        // wipes out "kitchen" and 'a' is appended.
        QVERIFY(table.firstKey());
        QTest::keyClicks(grid, QStringLiteral("ha"));
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("ha"));
        // Telegrams for both rows, a new one too; the view repaints them.
        telegram("BC11010B13E100802A");
        telegram("BC11010B15E1008028");
        // The address 0B17 is new, so a third row is added while the operator is still typing in
        // the first.
        telegram("BC11010B17E100812F");
        QCoreApplication::processEvents();
        QCOMPARE(grid->currentIndex(), name);
        // The name must go on from "ha" to "hall". Had the telegrams armed the first key again, it
        // would read "ll"; had they moved the current cell, the letters would be in another row.
        QTest::keyClicks(grid, QStringLiteral("ll"));
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("hall"));
        QCOMPARE(table.text(2, DeviceTable::DeviceName), QString());
        QCOMPARE(table.text(3, DeviceTable::DeviceName), QString());
        // Shows that the telegrams did reach the operator's row: its status changed while its name
        // was being typed.
        QCOMPARE(table.text(1, DeviceTable::Status), QStringLiteral("OFF "));

        // Another cell of the operator's: its first key replaces the text.
        grid->setCurrentIndex(table.index(1, DeviceTable::MaxP));
        QTest::keyClicks(grid, QStringLiteral("42"));
        QCOMPARE(table.text(2, DeviceTable::MaxP), QStringLiteral("42"));
        QCOMPARE(table.text(1, DeviceTable::DeviceName), QStringLiteral("hall"));
    }

    // Checks the parser without a window, at the name column (4), which alone is aligned left
    // above, and at the last one (11), so a column lost or added in the format string shifts the
    // results.
    void columnFormatsParse()
    {
        const auto columns = DeviceColumns::parseFormat(QLatin1String(DeviceColumns::formatString));
        QCOMPARE(columns.size(), 12);
        QCOMPARE(columns[4].alignment, Qt::AlignLeft);
        QCOMPARE(columns[4].placeholder, QStringLiteral("__") + QString(20, u' '));
        QCOMPARE(columns[11].alignment, Qt::AlignRight);
        QCOMPARE(columns[11].placeholder, QString(6, u' '));
    }

    // The buttons and menus follow what runs, from one place: shown as the idle window, the session or the
    // monitor shows them, and enabled only where they cannot take the link from what holds it.
    void buttonsFollowTheActivity_data()
    {
        QTest::addColumn<Activity>("activity");
        QTest::addColumn<QList<QString>>("visible");
        QTest::addColumn<QList<QString>>("hidden");
        QTest::addColumn<QList<QString>>("enabled"); // of the visible buttons and of the menu entries
        QTest::addColumn<QList<QString>>("disabled");
        // The groups are named by what they touch: these buttons and linkMenus would take or
        // change the link, exchangeMenus start an exchange. Each row then says which groups its
        // activity allows.
        const QList<QString> idleButtons{"Openb", "firmware", "query", "SerMonitor"};
        const QList<QString> linkMenus{"Comm_1", "Udp_connection", "SerialDevicesMenu", "ReplayBusMenu"};
        const QList<QString> exchangeMenus{"DownloadMenu", "UploadMenu", "Speed80Menu", "Speed160Menu"};
        QTest::newRow("idle") << Activity::Idle << idleButtons << QList<QString>{"Closeb"}
                              << idleButtons + linkMenus + exchangeMenus << QList<QString>{};
        QTest::newRow("reconnecting") << Activity::Reconnecting << idleButtons << QList<QString>{"Closeb"}
                                      << idleButtons + linkMenus + exchangeMenus << QList<QString>{};
        // While a channel opens the window looks idle but the link is already spoken for, so the
        // buttons stay visible and are disabled.
        QTest::newRow("opening") << Activity::Opening << idleButtons << QList<QString>{"Closeb"}
                                 << exchangeMenus << idleButtons + linkMenus;
        // A session puts Closeb in the place of the idle buttons. Data exchanges stay allowed, but
        // nothing that would change the link under it.
        QTest::newRow("session") << Activity::Session << QList<QString>{"Closeb"} << idleButtons
                                 << QList<QString>{"Closeb"} + exchangeMenus << linkMenus;
        QTest::newRow("monitor") << Activity::Monitor << QList<QString>{"SerMonitor"}
                                 << QList<QString>{"Openb", "firmware", "query", "Closeb"}
                                 << QList<QString>{"SerMonitor"} + exchangeMenus << linkMenus;
        // During a firmware update nothing listed here may be used, not even the exchanges that a
        // session allows.
        QTest::newRow("firmware update")
            << Activity::FirmwareUpdate << idleButtons << QList<QString>{"Closeb"} << QList<QString>{}
            << idleButtons + linkMenus + exchangeMenus;
        // The replay's entry cancels it.
        QTest::newRow("replay") << Activity::Replay << idleButtons << QList<QString>{"Closeb"}
                                << QList<QString>{"ReplayBusMenu"}
                                << idleButtons + exchangeMenus +
                                       QList<QString>{"Comm_1", "SerialDevicesMenu"};
    }
    void buttonsFollowTheActivity()
    {
        QFETCH(Activity, activity);
        QFETCH(QList<QString>, visible);
        QFETCH(QList<QString>, hidden);
        QFETCH(QList<QString>, enabled);
        QFETCH(QList<QString>, disabled);
        Fixture f;
        // Going through Session first makes even the idle row a real change, so it tests the way
        // back and not the state from start-up. In the session row the same activity is set twice,
        // which must do no harm.
        f.window->core().activity().become(Activity::Session);
        f.window->core().activity().become(activity);
        for (const QString &name : visible)
            QVERIFY2(f.window->findChild<QWidget *>(name)->isVisibleTo(f.window.get()), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!f.window->findChild<QWidget *>(name)->isVisibleTo(f.window.get()), qPrintable(name));
        for (const char *always : {"Print", "PrintLog", "cmdAbout", "cmdExit", "CheckTapPct"})
            QVERIFY2(f.window->findChild<QWidget *>(QLatin1String(always))->isVisibleTo(f.window.get()),
                     always);
        // The lists mix buttons and menu entries. An action is not a widget, so when no widget has
        // the name it is looked up as an action; each name must belong to one of the two.
        const auto isEnabled = [&f](const QString &name) {
            if (auto *widget = f.window->findChild<QWidget *>(name))
                return widget->isEnabled();
            return f.window->findChild<QAction *>(name)->isEnabled();
        };
        for (const QString &name : enabled)
            QVERIFY2(isEnabled(name), qPrintable(name));
        for (const QString &name : disabled)
            QVERIFY2(!isEnabled(name), qPrintable(name));
    }

    // Tests switching while the program runs, where a line keeps the form it was written in, and
    // then a start with the setting already on. The first window is destroyed before the second is
    // built.
    void timestampsAreKeptInTheSettings()
    {
        {
            Fixture f([](Settings &settings) { settings.setChannel(4); });
            QAction *timestamps = f.action("TimestampsMenu");
            QVERIFY(timestamps->isCheckable());
            QVERIFY(!timestamps->isChecked());
            EventLog &log = f.window->core().log();
            QCOMPARE(log.toBytes(), QByteArray("communication on COM4:\r\n"));

            // A fixed clock makes the stamp predictable. Three digits in each part of it would be
            // cut or padded wrongly most easily at such an edge, here 23:59:59.999.
            log.setClock([] { return QTime(23, 59, 59, 999); });
            timestamps->trigger();
            QVERIFY(f.stored()->timestamps());
            f.action("Comm_2")->trigger();
            // The COM4 line stays without a stamp, and switching the stamps on writes no line of
            // its own.
            QCOMPARE(log.toBytes(),
                     QByteArray("communication on COM4:\r\n23:59:59.999 communication on COM2:\r\n"));

            timestamps->trigger();
            QVERIFY(!f.stored()->timestamps());
            f.action("Comm_1")->trigger();
            QVERIFY(log.toBytes().endsWith("COM2:\r\ncommunication on COM1:\r\n"));
        }
        // On from the first line start-up writes.
        Fixture f([](Settings &settings) {
            // The channel is stored along with the setting so that start-up has a line to write,
            // which must already be stamped.
            settings.setChannel(4);
            settings.setTimestamps(true);
        });
        QVERIFY(f.action("TimestampsMenu")->isChecked());
        const QString log = QString::fromLatin1(f.window->core().log().toBytes());
        // The real clock runs here, so just the form of the stamp can be checked. The anchors at
        // both ends make sure that this is the only line.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d "
                                                   "communication on COM4:\r\n$"))
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));
    }

    // Saves three times: cancelled, to a good path, and to a folder that does not exist. The
    // remembered folder and the messages are checked along the way.
    void saveLogWritesTheLogsBytes()
    {
        Fixture f([](Settings &settings) { settings.setChannel(4); });
        EventLog &log = f.window->core().log();
        // Six bytes, with the length given. 0x01 and 0xE9 must reach the file as single bytes;
        // written as UTF-8, the second would become two.
        log.LogPrintContSer(QByteArray("@MX\x01\xe9\r", 6));
        // Continues the line the raw bytes began and ends it, so the file is expected to have "k"
        // and a line end right after the lone \r.
        log.LogPrint("k");
        QAction *save = f.action("SaveLogMenu");

        // No answer has been set yet, and an empty one stands for a cancelled dialog. The question
        // is recorded all the same, so its title, name and folder can be checked.
        save->trigger(); // cancelled
        QCOMPARE(f.prompts.saveQuestions.size(), 1);
        QCOMPARE(f.prompts.saveQuestions[0].title, QStringLiteral("Save log"));
        QCOMPARE(f.prompts.saveQuestions[0].fileName, QStringLiteral("ponteva-log.txt"));
        // No documents folder in the test's home: the home folder itself.
        QCOMPARE(f.prompts.saveQuestions[0].folder, QDir::homePath());
        // Cancelling must not store the folder that was merely offered.
        QCOMPARE(f.stored()->folder(Folder::Log), QString());

        const QString path = f.dir.filePath(QStringLiteral("site.log"));
        f.prompts.saveAnswer = path;
        save->trigger();
        QFile file(path);
        // Opened without text mode, so the line ends are compared as they are in the file on every
        // platform.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("communication on COM4:\r\n@MX\x01\xe9\rk\r\n"));
        QCOMPARE(f.stored()->folder(Folder::Log), f.dir.path());
        QVERIFY(f.prompts.messages.isEmpty());
        // The log then says where it went; the file holds the log as it was.
        QCOMPARE(log.toBytes(), QByteArray("communication on COM4:\r\n@MX\x01\xe9\rk\r\nlog saved to ") +
                                    QDir::toNativeSeparators(path).toLatin1() + "\r\n");

        // The folder "gone" is never made, so opening the file for writing fails and the error
        // path is taken.
        f.prompts.saveAnswer = f.dir.filePath(QStringLiteral("gone/site.log"));
        save->trigger();
        // The dialog opens in the folder of the save that worked. One message in all means that
        // the successful save showed none.
        QCOMPARE(f.prompts.saveQuestions.last().folder, f.dir.path());
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages[0].startsWith(QStringLiteral("The log could not be saved to ")),
                 qPrintable(f.prompts.messages[0]));
        // The message goes on after the file name with the reason, whose words come from the
        // system and are left unchecked.
        QVERIFY(f.prompts.messages[0].contains(QStringLiteral("site.log: ")));
    }

    void findBarTakesTheBottomOfTheLog()
    {
        Fixture f;
        f.window->show();
        // Waits for an active window and not just an exposed one, because keyboard focus is
        // checked below and is given only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        auto *rich = f.control<LogView>("Rich");
        auto *bar = f.control<FindBar>("FindBar");
        const QRect place = rich->geometry();
        QVERIFY(bar->isHidden());
        QCOMPARE(f.action("FindMenu")->shortcut(), QKeySequence(QKeySequence::Find));

        // The key is sent to the log, where the operator's focus would be. It has to reach the
        // Find action from there instead of being used up by the view.
        QTest::keyClick(rich, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->findChild<QLineEdit *>(QStringLiteral("FindText"))->hasFocus());
        QCOMPARE(rich->geometry().topLeft(), place.topLeft());
        QCOMPARE(rich->width(), place.width());
        QVERIFY(rich->height() < place.height());
        // The bar takes exactly the height the log gave up. QRect::bottom is the last row inside,
        // hence the 1: a log from 0 with 466 rows ends at 465, and the bar starts at 466.
        QCOMPARE(bar->geometry(), QRect(place.left(), rich->geometry().bottom() + 1, place.width(),
                                        place.height() - rich->height()));

        QTest::keyClick(bar->findChild<QLineEdit *>(QStringLiteral("FindText")), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        // Closing the bar gives back the full height, so opening and closing it repeatedly must
        // not make the log shrink.
        QCOMPARE(rich->geometry(), place);
    }

    void aboutBox()
    {
        Fixture f;
        QTest::mouseClick(f.control<QPushButton>("cmdAbout"), Qt::LeftButton);
        QCOMPARE(f.prompts.aboutTitles, QList<QString>{"Ponteva"});
        const QString text = f.prompts.aboutTexts.value(0);
        QVERIFY(text.startsWith(QStringLiteral("Versione 4.0\r")));
        // The text has three lines, each ended by a single \r, the last one included. No \n may
        // creep in, for instance when the text is edited.
        QCOMPARE(text.count(u'\r'), 3);
        QVERIFY(text.endsWith(u'\r'));
        QVERIFY(!text.contains(u'\n'));
    }

    // Exit and the close button end at once when nothing is at stake, and ask first when devices typed
    // or found are in no file.
    void exitAsksOnlyWhenWorkWouldBeLost_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<Prompts::Unsaved>("answer");
        QTest::addColumn<bool>("closes");
        // The answer is set to Cancel although no question should come. If one did, the window
        // would stay open and the row would fail.
        QTest::newRow("nothing changed") << false << Prompts::Unsaved::Cancel << true;
        QTest::newRow("cancel") << true << Prompts::Unsaved::Cancel << false;
        QTest::newRow("discard") << true << Prompts::Unsaved::Discard << true;
        // No save path is set, so the file dialog counts as cancelled. The window must then stay
        // open, or the devices would be lost after the operator asked to save them.
        QTest::newRow("save, dialog cancelled") << true << Prompts::Unsaved::Save << false;
    }
    void exitAsksOnlyWhenWorkWouldBeLost()
    {
        QFETCH(bool, changed);
        QFETCH(Prompts::Unsaved, answer);
        QFETCH(bool, closes);
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        if (changed) {
            DeviceTable &table = f.window->core().table();
            // Looking up an address the table does not have adds a row for it, here row 1, which
            // the next line names.
            table.findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
            table.setText(1, DeviceTable::DeviceName, QStringLiteral("kitchen"));
        }
        f.prompts.unsavedAnswer = answer;

        QTest::mouseClick(f.control<QPushButton>("cmdExit"), Qt::LeftButton);
        // The click closes once the event loop turns.
        QTRY_VERIFY(!f.prompts.unsavedQuestions.isEmpty() || !f.window->isVisible());
        // By now either the question was asked or the window is gone, so its visibility is final
        // for this click.
        QCOMPARE(f.window->isVisible(), !closes);
        if (changed)
            QCOMPARE(f.prompts.unsavedQuestions,
                     QList<QString>{"The device table has changes that are not saved. Save them before "
                                    "exiting?"});
        // The file dialog may follow only on the answer Save; discarding or cancelling must not
        // bring it up.
        QCOMPARE(f.prompts.saveQuestions.size(), answer == Prompts::Unsaved::Save ? 1 : 0);
    }

    void savingAtExitKeepsTheTable()
    {
        Fixture f;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // No name is typed here: a device that was merely found already counts as an unsaved
        // change.
        f.window->core().table().findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
        f.prompts.unsavedAnswer = Prompts::Unsaved::Save;
        f.prompts.saveAnswer = f.dir.filePath(QStringLiteral("house.txt"));
        // close returns true only if the window accepted it, which after the answer Save means
        // that the table was written first.
        QVERIFY(f.window->close());
        QVERIFY(QFile::exists(f.prompts.saveAnswer));
        // The dialog must ask before it writes over an existing file, since the window closes
        // right afterwards.
        QVERIFY(f.prompts.saveQuestions.value(0).confirmOverwrite);
    }

    // Download data replaces the table only once the operator has said what becomes of unsaved devices.
    void downloadAsksBeforeReplacingUnsavedDevices()
    {
        Fixture f;
        f.window->core().table().findGridRow(QStringLiteral("0B"), QStringLiteral("13"));
        f.prompts.unsavedAnswer = Prompts::Unsaved::Cancel;
        // Taken before the download is triggered, to show afterwards that a cancelled one leaves
        // no trace in the log.
        const QByteArray log = f.window->core().log().toBytes();
        f.action("DownloadMenu")->trigger();
        QCOMPARE(f.prompts.unsavedQuestions,
                 QList<QString>{"The device table has changes that are not saved. Save them before the "
                                "gateway's table replaces it?"});
        // Together with the unchanged log this shows that the question comes before the
        // connection: after Cancel, none has been started.
        QCOMPARE(f.window->core().configLink().tcpState(), 0);
        QCOMPARE(f.window->core().log().toBytes(), log);
    }

    void frontendReachesTheWindow()
    {
        Fixture f;
        // Calls go through the interface, as from code that knows only Frontend, so this also
        // checks that the window overrides these methods.
        Frontend &frontend = *f.window;
        frontend.setCaption(QStringLiteral("Ponteva - KNX MODE"));
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Ponteva - KNX MODE"));
        // The text goes to the recorded prompts. A real message box would wait for a click and
        // hold up the test.
        frontend.showMessage(QStringLiteral("COM Error: x"));
        QCOMPARE(f.prompts.messages, QList<QString>{"COM Error: x"});
    }
};

// Provides main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header; without that the
// class's meta-object code would be missing.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
