#pragma once

#include "buscaptureactions.h"
#include "core.h"
#include "datafileactions.h"
#include "devicetablelayout.h"
#include "frontend.h"
#include "logfilter.h"
#include "nameimportactions.h"
#include "printrun.h"
#include "telegramactions.h"

#include <QMainWindow>

class BusLoadWindow;
class BusStatusBar;
class FilterBar;
class FindBar;
class HistoryWindow;
class RowHighlighter;
class FirmwareActions;
class FirmwareProgress;
class LogView;
class Prompts;
class Settings;
class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

// The one window of the tool, frmPonteva: it holds the core and its own widgets, lays out every control,
// restores the channel choice and the gateway address at start-up, shows what the core holds (the table,
// the log, the activity in the buttons and menus, the bus in the status bar) and forwards the operator's
// actions to it. The core reaches it through Frontend.
class MainWindow : public QMainWindow, public Frontend
{
    Q_OBJECT

public:
    MainWindow(Settings &settings, Prompts &prompts, const Core::Options &options = {},
               QWidget *parent = nullptr);

    Core &core() { return m_core; }

    // Frontend
    void setCaption(const QString &caption) override;
    void showMessage(const QString &text) override;

    // Selects the channel: 1 to 4 for COM1 to COM4, CommPort::Udp for UDP.
    void chooseChannel(qint16 commPort);
    void showAbout();
    // Help > "User guide".
    void showUserGuide();
    void chooseSerialDevices();

    // "Print log" and "Print grid".
    void printLog();
    void printGrid();
    PrintRun &printRun() { return m_printRun; }
    // The grid's column widths as the view lays them out, in twips.
    QList<qreal> gridColumnWidths() const;

    // File > "Save log...": the log's bytes to a file the operator names.
    void saveLog();
    // View > "Timestamps": every line written from now on starts with the time; kept in the settings.
    void setTimestamps(bool on);
    // Communication > "Reconnect automatically": a lost session is opened again; kept in the settings.
    void setReconnect(bool on);

    BusStatusBar *busStatusBar() { return m_statusBar; }
    // View > "Bus load": the chart's window, made the first time.
    void showBusLoad();

    // A device's history in a window of its own; the one open comes to the front.
    HistoryWindow *openHistory(BusKey key);

    static QString aboutText();
    // Twips (1/1440 inch) to pixels at the screen's logical resolution.
    int twipsX(int twips) const;
    int twipsY(int twips) const;

    // Exit and the window's close button: true when the window may close, after asking what would be lost
    // (an update half written, a table not saved).
    bool mayExit();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void connectControls();
    void createMenus();
    void createLogMenus();
    void createCaptureMenus();
    void createLiveView();
    void createHelpMenu();
    // The log's filter and pause, the export, and the table's way to a device's history.
    void createWatchTools();
    // The history of the device in grid row `row`; a row keyed by no bus address is told so.
    void openRowHistory(int row);
    // The bus keys of the rows selected in the table, top to bottom.
    QList<BusKey> selectedKeys() const;
    // The buttons and menus as what runs allows them: the one place they are shown, hidden, enabled or
    // disabled.
    void showActivity();
    void placeLog(const QRect &area);
    // Marks the address box when its text can be no gateway's address.
    void showAddressCheck(const QString &text);
    void logPrinted(const QByteArray &what, const PrintResult &result);
    void startUp();
    void placeControls();
    QAction *menuAction(const char *name) const;

    Settings &m_settings;
    Prompts &m_prompts;
    const DeviceTableLayout::Fonts m_gridFonts;
    Core m_core;
    DataFileActions m_dataFile{m_settings, m_prompts, m_core.table(), m_core.log()};
    PrintRun m_printRun{m_settings, m_prompts};
    BusCaptureActions m_busCapture{m_settings, m_prompts, m_core};
    NameImportActions m_nameImport{m_settings, m_prompts, m_core};
    LogFilter m_logFilter{m_core.journal()};
    TelegramActions m_telegrams{m_settings, m_prompts, m_core, m_logFilter};

    QTableView *m_grid = nullptr;
    LogView *m_rich = nullptr;
    FindBar *m_findBar = nullptr;
    FilterBar *m_filterBar = nullptr;
    QAction *m_pauseLog = nullptr;
    QPushButton *m_openb = nullptr;
    QPushButton *m_closeb = nullptr;
    QPushButton *m_print = nullptr;
    QGroupBox *m_udpFrame = nullptr;
    QLineEdit *m_udpText = nullptr;
    QPushButton *m_firmware = nullptr;
    QPushButton *m_query = nullptr;
    QPushButton *m_serMonitor = nullptr;
    QPushButton *m_printLog = nullptr;
    QPushButton *m_cmdExit = nullptr;
    QPushButton *m_cmdAbout = nullptr;
    QCheckBox *m_checkTapPct = nullptr;
    RowHighlighter *m_highlighter = nullptr;
    BusStatusBar *m_statusBar = nullptr;
    FirmwareProgress *m_firmwareProgress = nullptr;
    FirmwareActions *m_firmwareActions = nullptr;
    BusLoadWindow *m_busLoad = nullptr;

    QList<QAction *> m_channelActions; // COM1..COM4, UDP
    bool m_sizedOnce = false;
    int m_captionsDpi = 0; // the resolution the buttons' captions were last fitted at
};
