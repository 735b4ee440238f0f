#pragma once

#include "appstate.h"
#include "buscaptureactions.h"
#include "bushealth.h"
#include "configlink.h"
#include "datafileactions.h"
#include "devicecommands.h"
#include "devicetable.h"
#include "eventlog.h"
#include "firmwareupdate.h"
#include "frontend.h"
#include "gatewaylink.h"
#include "linkwatch.h"
#include "liveclock.h"
#include "livefeed.h"
#include "printrun.h"
#include "receiveloop.h"
#include "rowactivity.h"
#include "serialmonitor.h"
#include "sessioncontrol.h"
#include "tappctcheckbox.h"
#include "telegramstore.h"

#include <QMainWindow>

class BusStatusBar;
class FindBar;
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

// The one window of the tool, frmPonteva: it owns the application state, the log and the device table,
// lays out every control, restores the channel choice and the gateway address at start-up, and keeps the
// buttons in step with linkMode. The subsystems reach it through Frontend.
class MainWindow : public QMainWindow, public Frontend
{
    Q_OBJECT

public:
    MainWindow(Settings &settings, Prompts &prompts, QWidget *parent = nullptr);

    AppState &state() { return m_state; }
    EventLog &log() { return m_log; }
    DeviceTable &table() { return m_table; }

    // Frontend
    void setCaption(const QString &caption) override;
    void showMessage(const QString &text) override;
    void showLinkMode(LinkMode linkMode) override;

    // Selects the channel: 1 to 4 for COM1 to COM4, CommPort::Udp for UDP.
    void chooseChannel(qint16 commPort);
    void showAbout();
    // Help > "User guide".
    void showUserGuide();
    void chooseSerialDevices();
    GatewayLink &link() { return m_link; }
    ReceiveLoop &receiveLoop() { return m_loop; }
    const TelegramStore &rowTlg() const { return m_rowTlg; }
    ConfigLink &configLink() { return m_configLink; }
    FirmwareUpdate &firmwareUpdate() { return m_firmwareUpdate; }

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
    // File > "Record bus..." and "Replay bus...".
    BusCaptureActions &busCapture() { return m_busCapture; }
    // Communication > "Reconnect automatically": a lost session is opened again; kept in the settings.
    void setReconnect(bool on);

    BusHealth &busHealth() { return m_health; }
    RowActivity &rowActivity() { return m_activity; }
    LinkWatch &linkWatch() { return m_watch; }
    BusStatusBar *busStatusBar() { return m_statusBar; }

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
    void createMenus();
    void createLogMenus();
    void createCaptureMenus();
    void createLiveView();
    void createHelpMenu();
    void lockWhileFirmwareRuns();
    void placeLog(const QRect &area);
    // Marks the address box when its text can be no gateway's address.
    void showAddressCheck(const QString &text);
    void logPrinted(const QByteArray &what, const PrintResult &result);
    void startUp();
    void restoreSerialDevices();
    void placeControls();

    Settings &m_settings;
    Prompts &m_prompts;

    AppState m_state;
    EventLog m_log;
    DeviceTable m_table;
    TelegramStore m_rowTlg;
    GatewayLink m_link{m_state, m_log, *this};
    ReceiveLoop m_loop{m_state, m_link, m_log, m_table, m_rowTlg, this};
    SessionControl m_session{m_state, m_link.dispatch(), m_log, *this, m_loop};
    SerialMonitor m_monitor{m_state, m_link.dispatch(), m_log, *this, m_loop};
    DeviceCommands m_commands{m_state, m_link.dispatch(), m_log, m_table, m_rowTlg};
    FirmwareUpdate m_firmwareUpdate{m_state, m_link, m_log, *this, m_loop};
    TapPctCheckBox m_tapPct;
    ConfigLink m_configLink{m_log, m_table, m_tapPct};
    DataFileActions m_dataFile{m_settings, m_prompts, m_table, m_log};
    PrintRun m_printRun{m_settings, m_prompts};
    BusCaptureActions m_busCapture{m_settings, m_prompts, m_state, m_link, m_log, m_table, m_rowTlg, this};
    LiveClock m_clock;
    BusHealth m_health{m_clock};
    RowActivity m_activity{m_clock};
    LiveFeed m_feed{m_state, m_loop, m_table, m_health, m_activity};
    LinkWatch m_watch{m_state, m_link, m_session, m_log, m_clock};

    QTableView *m_grid = nullptr;
    LogView *m_rich = nullptr;
    FindBar *m_findBar = nullptr;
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

    QList<QAction *> m_channelActions; // COM1..COM4, UDP
    bool m_sizedOnce = false;
};
