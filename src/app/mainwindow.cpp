/*
 * Builds the main window, with the device table, the log and their buttons and menus, and links it
 * to the core that does the work. Clicks and menu entries call the core or a helper object, and
 * the core's activity signals come back to showActivity, which derives from them what is visible
 * and enabled. The constructor's order matters: later menu builders look up menus made earlier by
 * object name, and startUp applies the stored settings once all of it is connected. Places are
 * kept in twips and turned into pixels by placeControls at start-up, at each resize and when a bar
 * opens or closes. Table rows are counted from 1 where the grid's model counts from 0, hence the
 * added 1 in the handlers.
 */
#include "mainwindow.h"

#include "busloadwindow.h"
#include "busstatusbar.h"
#include "configmessages.h"
#include "devicetablelayout.h"
#include "filterbar.h"
#include "findbar.h"
#include "firmwareactions.h"
#include "firmwareprogress.h"
#include "gatewayaddress.h"
#include "gridprinter.h"
#include "historywindow.h"
#include "logfile.h"
#include "logprinter.h"
#include "logview.h"
#include "modcomm.h"
#include "pausestatus.h"
#include "prompts.h"
#include "rowhighlighter.h"
#include "savefileprompt.h"
#include "serialdevicesdialog.h"
#include "settings.h"
#include "userguide.h"
#include "windowbeat.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>

namespace {

const QString captionIdle = QStringLiteral("Ponteva");

// The client area of the window: black, as the operator has always known it.
class BlackPane : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
};

// Passes the operator's typing in the device table to the table, for the cell the view has current;
// navigation keys stay with the view.
class GridKeys : public QObject
{
public:
    // The view is the parent, so the filter lives as long as the view it refers to.
    GridKeys(DeviceTable &table, QTableView &view) : QObject(&view), m_table(table), m_view(view) {}

protected:
    // Returning true ends the key's way here, so the view does not also use a typed letter to
    // search its rows. A character is swallowed even when no cell is current.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Arrows and function keys carry no text and so go on to the view. Tab and Ctrl+C do carry
        // a one-character text and need their own tests. "A" (0x41) passes to the table; a
        // character above 0xFF stays with the view.
        if (text.size() != 1 || text[0].unicode() > 0xFF || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->matches(QKeySequence::Copy))
            return QObject::eventFilter(watched, event);
        const QModelIndex current = m_view.currentIndex();
        // Model row 0 is table row 1; the columns count alike in both.
        if (current.isValid())
            m_table.typeKey(current.row() + 1, current.column(), text[0].unicode());
        return true;
    }

private:
    DeviceTable &m_table;
    QTableView &m_view;
};

// The captions were made for a narrow bitmap font: where the fallback font is wider, the caption's font
// shrinks a little until it fits its button.
void fitCaption(QPushButton *button, const QFont &font)
{
    // Stops the shrinking at a size that can still be read; a caption that is too wide even then
    // is cut by its button.
    constexpr qreal smallest = 6.5;
    // Leaves 3 pixels on either side for the button's border.
    const int room = button->width() - 6;
    QFont fitted = font;
    // Goes down in quarter points from the font passed in, not from the button's present one, so a
    // caption can also grow again after a change of resolution. From 8 points it tries 7.75, 7.5
    // and so on until the text fits.
    while (fitted.pointSizeF() > smallest && QFontMetrics(fitted).horizontalAdvance(button->text()) > room)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.25);
    button->setFont(fitted);
}

// A control's rectangle in twips, 1440 to the inch, so the layout keeps its physical size at any
// resolution. At 96 dpi 15 twips make a pixel: a left edge of 120 lies 8 pixels in.
struct Place
{
    int left, top, width, height;
};

// Places and sizes in twips, relative to the client area (the address box relative to its frame).
constexpr Place gridPlace{120, 120, 9405, 7335};
// The grid ends at 120 + 9405 = 9525, which leaves a gap of 142 twips before the log.
constexpr Place richPlace{9667, 0, 4815, 7440};
constexpr Place openbPlace{360, 7680, 975, 495};
constexpr Place closebPlace{1560, 7680, 975, 495};
constexpr Place printPlace{2760, 7680, 975, 495};
constexpr Place udpFramePlace{4800, 7680, 1815, 615};
constexpr Place udpTextPlace{240, 240, 1335, 285};
constexpr Place firmwarePlace{7560, 7680, 975, 495};
constexpr Place queryPlace{8640, 7680, 975, 495};
constexpr Place serMonitorPlace{9720, 7680, 1095, 495};
constexpr Place printLogPlace{10920, 7680, 1095, 495};
constexpr Place cmdExitPlace{12120, 7680, 2055, 255};
constexpr Place cmdAboutPlace{12120, 7920, 2055, 255};
constexpr Place checkTapPctPlace{360, 8280, 1335, 375};
// Below "new firmware" and its neighbours, shown only while an update runs.
constexpr Place firmwareProgressPlace{7560, 8280, 4455, 375};
constexpr int windowWidth = 15000;
constexpr int windowHeight = 10000;
// The client area that keeps every control in sight: the log's right edge and the bottom of "tapparelle %",
// each with the grid's margin beyond it.
constexpr int smallestClientWidth = richPlace.left + richPlace.width + gridPlace.left;
// With the places above the least client area is 9667 + 4815 + 120 = 14602 by 8280 + 375 + 120 =
// 8775 twips, or 973 by 585 pixels at 96 dpi. Moving one of these controls moves the limit with
// it.
constexpr int smallestClientHeight = checkTapPctPlace.top + checkTapPctPlace.height + gridPlace.top;

// The object name is more than a label: --click on the command line finds the button by it, so
// renaming one changes what users can type there.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The core receives this window while it is still under construction. Both activity signals are
// connected after the menus are made, because showActivity looks up their entries by name and uses
// them without a null test. startUp comes last, so what it sets off finds every control in place.
MainWindow::MainWindow(Settings &settings, Prompts &prompts, const Core::Options &options, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_prompts(prompts), m_core(*this, options)
{
    setObjectName(QStringLiteral("frmPonteva"));
    setWindowTitle(captionIdle);
    // The window's controls use the grid's proportional font, the log the fixed one.
    setFont(m_gridFonts.measure);
    createControls();
    connectControls();
    createMenus();
    createLogMenus();
    createCaptureMenus();
    createLiveView();
    createWatchTools();
    createHelpMenu();
    connect(&m_core.activity(), &ActivityState::changed, this, &MainWindow::showActivity);
    connect(&m_core.activity(), &ActivityState::exchangingChanged, this, &MainWindow::showActivity);
    startUp();
}

// Creates the controls as children of the client pane, which deletes them with the window. None
// gets a place here; placeControls does that, and the two bars call it again whenever they open or
// close.
void MainWindow::createControls()
{
    auto *client = new BlackPane(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_grid = new QTableView(client);
    m_grid->setObjectName(QStringLiteral("Griglia1"));
    // Its own font before the model: the header measures its titles in it, and would else load the
    // window's font in bold for that alone.
    m_grid->setFont(m_gridFonts.cells);
    m_grid->setModel(&m_core.table());
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Holds until createWatchTools turns on the selection of whole rows.
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setWordWrap(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setSectionsClickable(false);
    // The filter object takes the grid as its parent, so nothing here needs to delete it.
    m_grid->installEventFilter(new GridKeys(m_core.table(), *m_grid));
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one. The index is invalid when no cell is current.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                if (index.isValid())
                    m_core.table().enterCell(index.row() + 1, index.column());
            });

    // Takes the font in the constructor, so the system's fixed font is not loaded first only to be
    // replaced.
    m_rich = new LogView(m_core.log(), m_gridFonts.cells, client);
    m_rich->setObjectName(QStringLiteral("Rich"));
    m_findBar = new FindBar(m_core.log(), *m_rich, client);
    m_findBar->hide();
    connect(m_findBar, &FindBar::openChanged, this, &MainWindow::placeControls);
    // Made here and not with the menus because the filter bar needs it; createWatchTools puts the
    // same action in the View menu, so both places show one state.
    m_pauseLog = new QAction(QStringLiteral("&Pause log"), this);
    m_pauseLog->setObjectName(QStringLiteral("PauseLogMenu"));
    m_pauseLog->setCheckable(true);
    m_pauseLog->setToolTip(QStringLiteral("Freeze the log's view while the bus goes on being logged"));
    m_filterBar = new FilterBar(m_logFilter, *m_pauseLog, client);
    m_filterBar->hide();
    connect(m_filterBar, &FilterBar::openChanged, this, &MainWindow::placeControls);

    m_openb = makeButton(client, "Openb", QStringLiteral("Open channel"));
    m_closeb = makeButton(client, "Closeb", QStringLiteral("Close channel"));
    m_print = makeButton(client, "Print", QStringLiteral("Print grid"));
    m_firmware = makeButton(client, "firmware", QStringLiteral("new firmware"));
    m_query = makeButton(client, "query", QStringLiteral("query firmware"));
    m_serMonitor = makeButton(client, "SerMonitor", QStringLiteral("serial monitor"));
    m_printLog = makeButton(client, "PrintLog", QStringLiteral("Print log"));
    m_cmdExit = makeButton(client, "cmdExit", QStringLiteral("Exit"));
    m_cmdAbout = makeButton(client, "cmdAbout", QStringLiteral("About"));

    m_udpFrame = new QGroupBox(QStringLiteral("UDP - IP address"), client);
    m_udpFrame->setObjectName(QStringLiteral("UdpFrame"));
    // Lets the frame paint its own background; otherwise the pane's black would show through
    // behind its title.
    m_udpFrame->setAutoFillBackground(true);
    m_udpFrame->setPalette(QApplication::palette(m_udpFrame));
    m_udpText = new QLineEdit(m_udpFrame);
    m_udpText->setObjectName(QStringLiteral("UdpText"));

    m_checkTapPct = new QCheckBox(QStringLiteral("tapparelle %"), client);
    m_checkTapPct->setObjectName(QStringLiteral("CheckTapPct"));
    m_checkTapPct->setAutoFillBackground(true);

    // Comes before the firmware actions, which are given a reference to it.
    m_firmwareProgress = new FirmwareProgress(client);
    m_firmwareActions = new FirmwareActions(this, m_settings, m_prompts, m_core, *m_firmwareProgress);

    // The idle look: "Close channel" appears with a session, and the address box when
    // chooseChannel picks UDP.
    m_closeb->hide();
    m_udpFrame->hide();
}

// Routes the operator's actions to the core. Handlers name an object as context, so their
// connections end with it.
void MainWindow::connectControls()
{
    // Runs at each keystroke, so half-typed addresses also reach the core and the settings.
    // startUp relies on this handler to hand over the stored address.
    connect(m_udpText, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_core.setGatewayAddress(text);
        m_settings.setGatewayAddress(text);
        showAddressCheck(text);
    });
    // The box and the setting follow each other. This does not go round in circles, since
    // setChecked emits toggled only when the check really changes.
    connect(m_checkTapPct, &QCheckBox::toggled, &m_core.tapPct(), &TapPctSetting::setTicked);
    connect(&m_core.tapPct(), &TapPctSetting::changed, m_checkTapPct, &QCheckBox::setChecked);
    connect(m_cmdAbout, &QPushButton::clicked, this, &MainWindow::showAbout);
    connect(m_query, &QPushButton::clicked, this, [this] { m_core.queryFirmware(); });
    connect(m_openb, &QPushButton::clicked, this, [this] { m_core.openChannel(); });
    connect(m_closeb, &QPushButton::clicked, this, [this] { m_core.closeChannel(); });
    // One button starts and ends the monitor; showActivity keeps it enabled while the monitor
    // holds the link.
    connect(m_serMonitor, &QPushButton::clicked, this, [this] { m_core.toggleMonitor(); });
    connect(m_firmware, &QPushButton::clicked, m_firmwareActions, &FirmwareActions::firmwareClicked);
    connect(m_rich, &LogView::keyTyped, this, [this](char code) { m_core.typeToGateway(code); });
    // The row and column clicked, not the table's current cell, which the decoders move meanwhile.
    connect(m_grid, &QTableView::clicked, this,
            [this](const QModelIndex &index) { m_core.clickCell(index.row() + 1, index.column()); });
    connect(m_printLog, &QPushButton::clicked, this, &MainWindow::printLog);
    connect(m_print, &QPushButton::clicked, this, &MainWindow::printGrid);
    // The last window closing ends the tool, after closeEvent has asked what would be lost.
    connect(m_cmdExit, &QPushButton::clicked, this, &QWidget::close, Qt::QueuedConnection);
}

// Makes the Communication, File and System menus. The object names set here are used later: by the
// builders that add entries to these menus, by menuAction and by --click.
void MainWindow::createMenus()
{
    QMenu *comm = menuBar()->addMenu(QStringLiteral("&Communication"));
    comm->setObjectName(QStringLiteral("Comm"));
    const struct
    {
        const char *name;
        const char *caption;
        qint16 port;
    } channels[] = {{"Comm_1", "COM&1", 1},
                    {"Comm_2", "COM&2", 2},
                    {"Comm_3", "COM&3", 3},
                    {"Comm_4", "COM&4", 4},
                    {"Udp_connection", "&UDP", CommPort::Udp}};
    for (const auto &channel : channels) {
        QAction *action = comm->addAction(QLatin1String(channel.caption));
        action->setObjectName(QLatin1String(channel.name));
        action->setCheckable(true);
        // Copied for the handler, because the array is gone by the time the entry is used.
        const qint16 port = channel.port;
        connect(action, &QAction::triggered, this, [this, port] { chooseChannel(port); });
        // The order counts: COM1 to COM4 take the indexes 0 to 3 and UDP takes 4, which
        // chooseChannel relies on.
        m_channelActions.append(action);
    }
    comm->addSeparator();
    QAction *devices = comm->addAction(QStringLiteral("Serial &devices..."));
    devices->setObjectName(QStringLiteral("SerialDevicesMenu"));
    connect(devices, &QAction::triggered, this, &MainWindow::chooseSerialDevices);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FILE"));
    // Gives an entry its name and handler in one step. The handler is copied into the connection,
    // so it may capture locals by value but not by reference.
    const auto addEntry = [this](QMenu *menu, const char *name, const QString &caption, auto handler) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
    };
    addEntry(file, "LoadDataMenu", QStringLiteral("&Load data"), [this] { m_dataFile.load(this); });
    addEntry(file, "SaveDataMenu", QStringLiteral("&Save data"), [this] { m_dataFile.save(this); });
    addEntry(file, "ImportNamesMenu", QStringLiteral("&Import names..."),
             [this] { m_nameImport.importClicked(this); });
    file->addSeparator();
    // The configuration link takes the gateway's address from the UDP box when an action starts.
    addEntry(file, "DownloadMenu", QStringLiteral("&Download data"), [this] {
        // The download replaces the table, so it starts only when the check for unsaved changes
        // returns true.
        if (m_dataFile.mayDropTable(this,
                                    QStringLiteral("The device table has changes that are not saved. "
                                                   "Save them before the gateway's table replaces it?")))
            m_core.download();
    });
    addEntry(file, "UploadMenu", QStringLiteral("&Upload data"), [this] {
        // rows() also counts row 0, which the grid does not show as a row. With rows() at 2 the
        // question reads "Send 1 row".
        const int rows = m_core.table().rows() - 1;
        if (m_prompts.confirm(this,
                              QStringLiteral("Send %1 %2 to the gateway at %3? Its device table will be "
                                             "replaced.")
                                  .arg(rows)
                                  .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                                  .arg(m_core.gatewayAddress())))
            m_core.upload();
    });

    QMenu *system = menuBar()->addMenu(QStringLiteral("&System"));
    system->setObjectName(QStringLiteral("SYSTEM"));
    // Reclocking the gateway's processor is not done on a slip of the mouse.
    const auto setClock = [this](int megahertz, const QByteArray &command) {
        if (m_prompts.confirm(this,
                              QStringLiteral("Change the processor clock of the gateway at %1 to %2 MHz?")
                                  .arg(m_core.gatewayAddress())
                                  .arg(megahertz)))
            m_core.setClock(command);
    };
    // The handler holds its own copy of setClock, as the local one ends with this method.
    addEntry(system, "Speed80Menu", QStringLiteral("&80Mhz"),
             [setClock] { setClock(80, ConfigMessages::setup80); });
    addEntry(system, "Speed160Menu", QStringLiteral("&160Mhz"),
             [setClock] { setClock(160, ConfigMessages::setup160); });
}

// Adds to the File menu and creates the View menu. It has to run after createMenus, as the lookup
// would otherwise give null, and before createLiveView and createWatchTools, which look up the
// View menu.
void MainWindow::createLogMenus()
{
    QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("FILE"));
    file->addSeparator();
    QAction *save = file->addAction(QStringLiteral("Save l&og..."));
    save->setObjectName(QStringLiteral("SaveLogMenu"));
    connect(save, &QAction::triggered, this, &MainWindow::saveLog);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("VIEW"));
    QAction *timestamps = view->addAction(QStringLiteral("&Timestamps"));
    timestamps->setObjectName(QStringLiteral("TimestampsMenu"));
    timestamps->setCheckable(true);
    // Before start-up writes its first line.
    timestamps->setChecked(m_settings.timestamps());
    // The signal is connected only after this, so the stored choice is handed to the log directly
    // and is not written back to the settings.
    m_core.log().setTimestamps(timestamps->isChecked());
    connect(timestamps, &QAction::toggled, this, &MainWindow::setTimestamps);
    QAction *find = view->addAction(QStringLiteral("&Find in log..."));
    find->setObjectName(QStringLiteral("FindMenu"));
    // While the serial monitor runs, Ctrl+F typed in the log goes to the gateway and does not open
    // the find bar.
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, m_findBar, &FindBar::open);
}

// Adds the entries that start and stop recording and replaying. Each shows a check while its job
// runs, and choosing it again goes to the same handler.
void MainWindow::createCaptureMenus()
{
    QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("FILE"));
    const auto addToggle = [this, file](const char *name, const QString &caption, auto handler) {
        QAction *action = file->addAction(caption);
        action->setObjectName(QLatin1String(name));
        // Checked while it runs; the check follows what runs, not the click.
        action->setCheckable(true);
        // Qt has already flipped the check when this runs, so it is flipped back before the
        // handler is called. From unchecked, a click checks the entry and this line clears it;
        // only a recording or replay that really starts checks it again. If the handler starts
        // nothing, the entry stays unchecked. Flipping after the handler would undo a check set
        // during it.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            (m_busCapture.*handler)(this);
        });
        return action;
    };
    QAction *record =
        addToggle("RecordBusMenu", QStringLiteral("Record &bus..."), &BusCaptureActions::recordClicked);
    // Sets the check from the core's state, so it is right however a recording begins or ends. The
    // replay entry gets its check in showActivity.
    connect(&m_core, &Core::recordingChanged, record, &QAction::setChecked);
    addToggle("ReplayBusMenu", QStringLiteral("Re&play bus..."), &BusCaptureActions::replayClicked);
}

// Connects the parts that follow the bus while it runs: the grid's repainting, the row highlights,
// the status bar and the bus load entry. It also adds the reconnect choice.
void MainWindow::createLiveView()
{
    // The bus may write the table every tick; the grid repaints on the window's paint beat, with the log.
    m_core.table().setChangeBeat(&windowBeat(*this));
    m_highlighter = new RowHighlighter(*m_grid, m_core.table(), m_core.rowActivity());
    // The feed names the rows to light and the highlighter draws them; this window takes no part
    // in between.
    connect(&m_core.liveFeed(), &LiveFeed::rowsLit, m_highlighter, &RowHighlighter::rowLit);
    // A row's Line and Adrs are a group address on the bus the gateway serves or last reported.
    m_highlighter->setKnx([this] { return m_core.lastBus() == BusMode::Knx; });
    // The readings are looked up when the highlighter asks for them, from the row's texts at that
    // moment, so an edited line or address is followed without further notice.
    m_highlighter->setReadings([this](int row) {
        const DeviceTable &table = m_core.table();
        return m_core.groupValues().rowLines(table.text(row, DeviceTable::Line),
                                             table.text(row, DeviceTable::Adrs));
    });

    m_statusBar = new BusStatusBar(*statusBar(), m_core);
    // Recording is refreshed through its own signal, while changes of activity reach the bar
    // through showActivity.
    connect(&m_core, &Core::recordingChanged, m_statusBar, &BusStatusBar::refresh);
    statusBar()->setSizeGripEnabled(false);

    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("VIEW"));
    QAction *busLoad = view->addAction(QStringLiteral("&Bus load"));
    busLoad->setObjectName(QStringLiteral("BusLoadMenu"));
    connect(busLoad, &QAction::triggered, this, &MainWindow::showBusLoad);

    QMenu *comm = menuBar()->findChild<QMenu *>(QStringLiteral("Comm"));
    comm->addSeparator();
    QAction *reconnect = comm->addAction(QStringLiteral("&Reconnect automatically"));
    reconnect->setObjectName(QStringLiteral("ReconnectMenu"));
    reconnect->setCheckable(true);
    // On unless the operator has turned it off.
    reconnect->setChecked(m_settings.reconnect());
    // As with the timestamps, the stored value is applied before the signal is connected, so
    // start-up does not store it again.
    m_core.setReconnect(reconnect->isChecked());
    connect(reconnect, &QAction::toggled, this, &MainWindow::setReconnect);
}

// Built last, so that Help stands at the end of the menu bar.
void MainWindow::createHelpMenu()
{
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HELP"));
    QAction *guide = help->addAction(QStringLiteral("&User guide"));
    guide->setObjectName(QStringLiteral("UserGuideMenu"));
    guide->setShortcut(QKeySequence::HelpContents);
    connect(guide, &QAction::triggered, this, &MainWindow::showUserGuide);
    QAction *about = help->addAction(QStringLiteral("&About Ponteva"));
    about->setObjectName(QStringLiteral("AboutMenu"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

// Adds the tools for watching single devices: the log filter, the pause, the export and the device
// histories. They meet in the grid's row selection, which selectedKeys turns into the devices to
// filter by.
void MainWindow::createWatchTools()
{
    m_rich->setFilter(&m_logFilter);
    // Passed as a function, so the bar gets the selection of the moment it asks and not the one at
    // start-up.
    m_filterBar->setSelectedKeys([this] { return selectedKeys(); });
    QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("VIEW"));
    QAction *filter = view->addAction(QStringLiteral("Fi&lter log..."));
    filter->setObjectName(QStringLiteral("FilterMenu"));
    // Ctrl+F is taken by the find bar, hence the added Shift.
    filter->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    connect(filter, &QAction::triggered, m_filterBar, &FilterBar::open);
    view->addAction(m_pauseLog);
    m_pauseLog->setShortcut(QKeySequence(Qt::Key_Pause));
    connect(m_pauseLog, &QAction::toggled, m_rich, &LogView::setPaused);
    new PauseStatus(*statusBar(), *m_rich);

    QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("FILE"));
    QAction *exportTelegrams = file->addAction(QStringLiteral("E&xport telegrams..."));
    exportTelegrams->setObjectName(QStringLiteral("ExportTelegramsMenu"));
    // An empty text means there is nothing to report. Otherwise the result shows in the status bar
    // for ten seconds, without a dialog to close.
    connect(exportTelegrams, &QAction::triggered, this, [this] {
        if (const QString done = m_telegrams.exportClicked(this); !done.isEmpty())
            statusBar()->showMessage(done, 10000);
    });

    // Rows are selected to filter the log by them; a row's Line or Adrs opens its device's history.
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Whole rows have to be selected, because selectedKeys asks for rows in which all columns are
    // selected.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == DeviceTable::Line || index.column() == DeviceTable::Adrs)
            openRowHistory(index.row() + 1);
    });
    // Without this policy the grid does not emit the signal connected next.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position counts from the viewport, as indexAt expects it; the menu's
    // place is mapped from the viewport for the same reason.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = m_grid->indexAt(pos);
        if (!index.isValid())
            return;
        // A right click inside the selection keeps it, so with rows 3 to 5 selected a click on row
        // 4 filters by all three. A click on row 9 selects that row instead, so the menu acts on
        // what was clicked.
        if (!m_grid->selectionModel()->isRowSelected(index.row(), {}))
            m_grid->selectRow(index.row());
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("RowMenu"));
        // The row number is copied, so the entry still means the clicked row if the current cell
        // moves while the menu is open.
        menu.addAction(QStringLiteral("Device &history..."), this,
                       [this, row = index.row() + 1] { openRowHistory(row); });
        menu.addAction(QStringLiteral("Show only the selected rows in the &log"), this,
                       [this] { m_filterBar->showDevices(selectedKeys()); });
        // Waits until the menu closes, which is why the menu can be a local.
        menu.exec(m_grid->viewport()->mapToGlobal(pos));
    });
}

// Gives the devices of the selected rows in table order, without repeats. Rows whose line and
// address form no key are left out silently, so the list can be shorter than the selection or
// empty.
QList<BusKey> MainWindow::selectedKeys() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        rows.append(index.row() + 1);
    // The selection model promises no order, and rows may have been picked from the bottom up.
    std::sort(rows.begin(), rows.end());
    QList<BusKey> keys;
    const DeviceTable &table = m_core.table();
    for (const int row : std::as_const(rows)) {
        const auto key =
            BusKey::fromTexts(table.text(row, DeviceTable::Line), table.text(row, DeviceTable::Adrs));
        // Keys are compared by their code: two rows that both hold 0B/13 give one entry, at the
        // place of the first.
        if (key && !std::any_of(keys.begin(), keys.end(), [&](BusKey k) { return k.code() == key->code(); }))
            keys.append(*key);
    }
    return keys;
}

// Takes a table row, counted from 1. Double click and context menu both end here, so a row without
// a valid key gets the same message either way.
void MainWindow::openRowHistory(int row)
{
    const DeviceTable &table = m_core.table();
    const QString line = table.text(row, DeviceTable::Line);
    const QString adrs = table.text(row, DeviceTable::Adrs);
    if (const auto key = BusKey::fromTexts(line, adrs)) {
        openHistory(*key);
        return;
    }
    m_prompts.message(this, QStringLiteral("The row %1/%2 names no bus device: its line and address are not "
                                           "two hex digits each, as the bus gives them.")
                                .arg(line, adrs));
}

// Also called from main for --history, where the key comes from the command line and need not be
// in the table.
HistoryWindow *MainWindow::openHistory(BusKey key)
{
    return m_telegrams.openHistory(this, key);
}

// Looks for the guide relative to the program's own folder, not the working directory. When it is
// missing, the message lists the places that were tried, so the operator can see where it belongs.
void MainWindow::showUserGuide()
{
    const QString guide = UserGuide::find(QCoreApplication::applicationDirPath());
    if (guide.isEmpty()) {
        m_prompts.message(this, QStringLiteral("The user guide is not installed; it is looked for at %1.")
                                    .arg(UserGuide::candidates(QCoreApplication::applicationDirPath())
                                             .join(QStringLiteral(" and "))));
        return;
    }
    m_prompts.showDocument(this, QStringLiteral("Ponteva user guide"), guide);
}

// The window is made at first use, as a child of this one, and later calls find it through the
// pointer.
void MainWindow::showBusLoad()
{
    if (!m_busLoad)
        m_busLoad = new BusLoadWindow(m_core.busLoad(), this);
    m_busLoad->show();
    // show() changes nothing for a window that is already open; these two calls bring it to the
    // front and give it the focus.
    m_busLoad->raise();
    m_busLoad->activateWindow();
}

// Changes the running core and the stored choice together, so that the next start agrees with what
// is in force now.
void MainWindow::setReconnect(bool on)
{
    m_core.setReconnect(on);
    m_settings.setReconnect(on);
}

// Works like setReconnect: the log changes at once and the choice is kept for the next start.
void MainWindow::setTimestamps(bool on)
{
    m_core.log().setTimestamps(on);
    m_settings.setTimestamps(on);
}

// Saves the whole log of the core, whatever a filter or pause shows in the view.
void MainWindow::saveLog()
{
    const QString path = askSaveFile(this, m_settings, m_prompts, Folder::Log,
                                     {QStringLiteral("Save log"),
                                      {},
                                      QStringLiteral("txt"),
                                      QStringLiteral("Log files (*.txt *.log);;All files (*)"),
                                      QStringLiteral("ponteva-log.txt")});
    // No path means no file was chosen, and nothing is written or logged.
    if (path.isEmpty())
        return;
    // The log's text is read after the file prompt, so lines that arrived while it was open are
    // included. The line that reports success is logged after the save and is therefore not in the
    // file.
    if (const auto failure = LogFile::save(m_core.log().text(), path))
        m_prompts.message(this, QStringLiteral("The log could not be saved to %1: %2")
                                    .arg(QDir::toNativeSeparators(path), *failure));
    else
        m_core.log().LogPrint(QStringLiteral("log saved to ") + QDir::toNativeSeparators(path));
}

// Applies the stored settings and gives the window its first size. The serial devices are set
// before the channel is chosen, so a COM channel already has its device path.
void MainWindow::startUp()
{
    for (int port = 1; port <= 4; ++port)
        m_core.setSerialDevice(port, m_settings.serialDevice(port));
    // With no channel stored, no entry is checked and the address box stays hidden.
    if (const qint16 stored = m_settings.channel(); stored != CommPort::NoPort)
        chooseChannel(stored);

    // The change handler stores the text again, also when it is empty.
    {
        // Without the blocker a stored address would run the handler twice, here and at the emit
        // below. The inner block ends the blocking before that emit, which would otherwise be
        // lost.
        const QSignalBlocker blocker(m_udpText);
        m_udpText->setText(m_settings.gatewayAddress());
    }
    // Setting an empty text in an empty box emits nothing, so the handler is run by hand; it then
    // runs once for an empty and a filled address alike.
    emit m_udpText->textChanged(m_udpText->text());

    DeviceTableLayout::apply(*m_grid, m_gridFonts);
    // What the table holds now counts as saved, so closing the window straight away does not ask
    // about changes.
    m_dataFile.markSaved();
    // Set before the window exists: a later change of its size limits makes some platforms warn.
    setMinimumSize(twipsX(smallestClientWidth), twipsY(smallestClientHeight) +
                                                    menuBar()->sizeHint().height() +
                                                    statusBar()->sizeHint().height());
    // This sets the size without the frame, which is not known yet: 1000 by 667 pixels at 96 dpi.
    // showEvent takes the frame off later.
    resize(twipsX(windowWidth), twipsY(windowHeight));
    // Needed although resizeEvent also does it, because a hidden widget gets its resize event only
    // when it is shown.
    placeControls();
    m_grid->viewport()->update();
}

// Only marks a wrong address and explains it in the tool tip. The text has already gone to the
// core and the settings.
void MainWindow::showAddressCheck(const QString &text)
{
    // An empty box is not yet a mistake; opening the channel says so in the log.
    const bool wrong = !text.isEmpty() && !GatewayAddress::isValid(text);
    // Starts from the application's palette each time, so the red goes away as soon as the address
    // is valid.
    QPalette palette = QApplication::palette(m_udpText);
    if (wrong)
        palette.setColor(QPalette::Text, Qt::red);
    m_udpText->setPalette(palette);
    m_udpText->setToolTip(wrong ? GatewayAddress::problem(text) : QString());
}

// Called for a menu choice and by startUp for the stored channel. The core changes first, then the
// menu checks, the address box and the stored setting follow.
void MainWindow::chooseChannel(qint16 commPort)
{
    m_core.chooseChannel(commPort);
    // COM3 gives index 2 and UDP gives 4, the order in which createMenus appended the actions.
    const int chosen = commPort == CommPort::Udp ? 4 : commPort - 1;
    // The actions are not grouped, so a click on the channel already chosen has just unchecked it;
    // setting all of them restores the one check. setChecked does not emit triggered, so this
    // method is not called again.
    for (int i = 0; i < m_channelActions.size(); ++i)
        m_channelActions[i]->setChecked(i == chosen);
    m_udpFrame->setVisible(commPort == CommPort::Udp);
    m_settings.setChannel(commPort);
}

// Lets the operator edit the device paths of the four COM ports together. The list holds COM1 at
// index 0, and no result means that nothing changes.
void MainWindow::chooseSerialDevices()
{
    QStringList current;
    for (int port = 1; port <= 4; ++port)
        current.append(m_core.serialDevice(port));
    const std::optional<QStringList> chosen = m_prompts.serialDevices(this, current);
    if (!chosen)
        return;
    for (int port = 1; port <= 4; ++port) {
        // value() gives an empty text where the list is too short, instead of failing.
        const QString path = chosen->value(port - 1);
        m_core.setSerialDevice(port, path);
        // The default is not stored, so a later default (another platform) still applies.
        m_settings.setSerialDevice(port, path == ModComm::defaultDevicePath(port) ? QString() : path);
    }
}

QString MainWindow::aboutText()
{
    return QStringLiteral("Versione 4.0\r"
                          "Pontebox gateway tool for KNX and SCS installations\r"
                          "by the Ponteva developers\r");
}

void MainWindow::showAbout()
{
    m_prompts.about(this, QStringLiteral("Ponteva"), aboutText());
}

// Prints the log itself, not the filtered view. Both print methods use the same m_printRun, so the
// PDF file that main sets for --print-to applies to the log and the table.
void MainWindow::printLog()
{
    LogPrinter pages(m_core.log(), m_rich->font());
    logPrinted(QByteArray("log"), m_printRun.print(this, QStringLiteral("Ponteva log"), pages));
}

// Leaves a line such as "device table printed to log.pdf: 2 pages" in the log. Any outcome other
// than Printed adds no line here.
void MainWindow::logPrinted(const QByteArray &what, const PrintResult &result)
{
    if (result.outcome == PrintResult::Printed)
        m_core.log().LogPrint(what + " printed to " + result.destination.toLocal8Bit() + ": " +
                              QByteArray::number(result.pages) + (result.pages == 1 ? " page" : " pages"));
}

// Turns the widths on screen into twips, so the printed table follows columns the operator has
// resized. It is the reverse of twipsX but unrounded: 96 pixels at 96 dpi give 1440.
QList<qreal> MainWindow::gridColumnWidths() const
{
    QList<qreal> widths;
    for (int col = 0; col < m_core.table().cols(); ++col)
        widths.append(m_grid->columnWidth(col) * 1440.0 / m_grid->logicalDpiX());
    return widths;
}

// The widths and the font are taken from the grid when printing starts.
void MainWindow::printGrid()
{
    GridPrinter pages(m_core.table(), gridColumnWidths(), m_grid->font());
    logPrinted(QByteArray("device table"),
               m_printRun.print(this, QStringLiteral("Ponteva device table"), pages));
}

void MainWindow::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void MainWindow::showMessage(const QString &text)
{
    m_prompts.message(this, text);
}

// Finds entries that belong to the menu bar or its menus, and gives null for an unknown name. The
// pause action is a child of the window itself and is not found this way.
QAction *MainWindow::menuAction(const char *name) const
{
    return menuBar()->findChild<QAction *>(QLatin1String(name));
}

// Works out the whole look from the current activity instead of changing it step by step, so it
// can run at any time and in any order of signals. A button or entry that depends on the link
// should be set here, not in the code that starts an action.
void MainWindow::showActivity()
{
    const ActivityState &activity = m_core.activity();
    const Activity now = activity.current();
    const bool session = now == Activity::Session;
    const bool monitor = now == Activity::Monitor;
    // Idle and reconnecting leave the link to the operator; everything else holds it.
    const bool linkFree = !activity.linkBusy();

    // A session shows "Close channel", the monitor only its own button; otherwise the idle window's.
    m_openb->setVisible(!session && !monitor);
    m_firmware->setVisible(!session && !monitor);
    m_query->setVisible(!session && !monitor);
    // Shown in the place beside "Open channel", which is hidden during a session.
    m_closeb->setVisible(session);
    m_serMonitor->setVisible(!session);
    for (QPushButton *button : {m_openb, m_firmware, m_query})
        button->setEnabled(linkFree);
    // The monitor itself makes the link busy, so the button needs the second condition; without it
    // the operator could not end the monitor.
    m_serMonitor->setEnabled(linkFree || monitor);
    // In the monitor the log pane is a terminal: control keys go to the gateway, not to shortcuts.
    m_rich->setKeysToGateway(monitor);

    // The channel is not switched under whatever uses it.
    for (QAction *action : std::as_const(m_channelActions))
        action->setEnabled(linkFree);
    menuAction("SerialDevicesMenu")->setEnabled(linkFree);
    // These talk to the gateway over the configuration link and depend on mayExchange(), a
    // different condition from the free link above.
    for (const char *name : {"DownloadMenu", "UploadMenu", "Speed80Menu", "Speed160Menu"})
        menuAction(name)->setEnabled(activity.mayExchange());
    // Checked while a replay runs, which the entry then cancels.
    QAction *replay = menuAction("ReplayBusMenu");
    // A running replay keeps its entry enabled so that it can be cancelled. Otherwise the link
    // must be free and no exchange under way.
    replay->setEnabled(now == Activity::Replay || (linkFree && !activity.exchanging()));
    replay->setChecked(now == Activity::Replay);
    if (m_statusBar)
        m_statusBar->refresh();
}

// Converts with the screen's horizontal resolution: 975 twips are 65 pixels at 96 dpi and 81 at
// 120 dpi.
int MainWindow::twipsX(int twips) const
{
    return qRound(twips * logicalDpiX() / 1440.0);
}

// Kept apart from twipsX because the two directions may differ in resolution.
int MainWindow::twipsY(int twips) const
{
    return qRound(twips * logicalDpiY() / 1440.0);
}

// Asks about a running firmware update first and unsaved table changes second. Refusing the first
// question returns at once, with the update still running; agreeing stops the update before the
// second is asked.
bool MainWindow::mayExit()
{
    if (m_core.firmwareUpdate().busy()) {
        if (!m_prompts.confirm(this, QStringLiteral("A firmware update is running: the gateway is only half "
                                                    "written. Stop the update and exit?")))
            return false;
        m_core.cancelFirmwareUpdate();
    }
    return m_dataFile.mayDropTable(
        this, QStringLiteral("The device table has changes that are not saved. Save them before exiting?"));
}

// Ignoring the event keeps the window open. The Exit button and the window's own close control
// both come through here, while the timed end in main does not.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (mayExit())
        event->accept();
    else
        event->ignore();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Later shows must not undo a size the operator has given the window since.
    if (m_sizedOnce)
        return;
    m_sizedOnce = true;
    // The outer size, frame included, is what start-up sets.
    const QSize frame = frameGeometry().size() - size();
    // The frame is known only once the window is shown. A frame of 16 by 39 pixels turns 1000 by
    // 667 into 984 by 628; a platform that draws none leaves the size as it is.
    if (!frame.isEmpty())
        resize(QSize(twipsX(windowWidth), twipsY(windowHeight)) - frame);
}

// The controls are in no layout, so they are placed again by hand at each new size.
void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    placeControls();
}

// Divides the log's area between the log and the open bars. With 300 pixels of height, a find bar
// of 30 and a filter bar of 40, the log gets 230, the filter bar starts at 230 and the find bar at
// 270.
void MainWindow::placeLog(const QRect &area)
{
    // The filter bar and the find bar, while open, take the bottom of the log's place, the find bar lowest.
    const auto height = [&area](const QWidget *bar) {
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // before the window is shown. The limit of a third for each bar leaves the log at least a
        // third of the area.
        return bar->isHidden() ? 0 : qMin(bar->sizeHint().height(), area.height() / 3);
    };
    const int find = height(m_findBar);
    const int filter = height(m_filterBar);
    m_rich->setGeometry(area.adjusted(0, 0, 0, -(find + filter)));
    // QRect::bottom() is the last row inside the area, one less than its lower edge, hence the
    // added 1.
    m_filterBar->setGeometry(area.left(), area.bottom() + 1 - find - filter, area.width(), filter);
    m_findBar->setGeometry(area.left(), area.bottom() + 1 - find, area.width(), find);
}

void MainWindow::placeControls()
{
    // At the start-up size every control stands at its place; a larger window gives the extra room to
    // the table and the log, and the controls below them move down with the bottom edge.
    const QWidget *client = centralWidget();
    // The client area the start-up size leaves once frame and menus are taken off.
    const int designWidth = twipsX(windowWidth) - (frameGeometry().width() - client->width());
    const int designHeight = twipsY(windowHeight) - (frameGeometry().height() - client->height());
    // Below the start-up size the extra is 0, so controls keep their places instead of sliding
    // over each other.
    const int extraW = qMax(0, client->width() - designWidth);
    const int extraH = qMax(0, client->height() - designHeight);
    // Shares the extra width in the ratio 9405 to 4815: of 300 pixels the grid gets 198 and the
    // log the other 102. The log's left edge moves by the grid's share and its right edge by the
    // whole extra, so the gap between them stays.
    const int gridExtra = extraW * gridPlace.width / (gridPlace.width + richPlace.width);

    const auto rect = [this](const Place &p) {
        return QRect(twipsX(p.left), twipsY(p.top), twipsX(p.width), twipsY(p.height));
    };
    m_grid->setGeometry(rect(gridPlace).adjusted(0, 0, gridExtra, extraH));
    placeLog(rect(richPlace).adjusted(gridExtra, 0, extraW, extraH));
    // The controls below the table and the log, which move down but not sideways. A new button for
    // this area needs an entry here, or it stays at the pane's top left corner.
    const std::pair<QWidget *, Place> bottom[] = {{m_openb, openbPlace},
                                                  {m_closeb, closebPlace},
                                                  {m_print, printPlace},
                                                  {m_udpFrame, udpFramePlace},
                                                  {m_firmware, firmwarePlace},
                                                  {m_query, queryPlace},
                                                  {m_serMonitor, serMonitorPlace},
                                                  {m_printLog, printLogPlace},
                                                  {m_cmdExit, cmdExitPlace},
                                                  {m_cmdAbout, cmdAboutPlace},
                                                  {m_checkTapPct, checkTapPctPlace},
                                                  {m_firmwareProgress, firmwareProgressPlace}};
    for (const auto &[widget, place] : bottom)
        widget->setGeometry(rect(place).translated(0, extraH));
    // Relative to its frame, which has already been moved, so the extra height is not added again.
    m_udpText->setGeometry(rect(udpTextPlace));
    // The buttons' widths follow the resolution alone, so their captions are measured again only when it
    // changes, not at every resize.
    if (logicalDpiX() != m_captionsDpi) {
        // Remembered so that the next resize skips the measuring.
        m_captionsDpi = logicalDpiX();
        // Has to follow the placing above, since fitCaption reads the buttons' widths. Exit and
        // About are not in the list and keep the window's font at full size.
        for (QPushButton *button :
             {m_openb, m_closeb, m_print, m_firmware, m_query, m_serMonitor, m_printLog})
            fitCaption(button, font());
    }
}
