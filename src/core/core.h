#pragma once

#include "activitystate.h"
#include "appstate.h"
#include "bushealth.h"
#include "busloadseries.h"
#include "capturerecorder.h"
#include "capturereplay.h"
#include "configlink.h"
#include "devicecommands.h"
#include "devicetable.h"
#include "eventlog.h"
#include "firmwareupdate.h"
#include "framejournal.h"
#include "gatewaylink.h"
#include "groupvalues.h"
#include "linkwatch.h"
#include "liveclock.h"
#include "livefeed.h"
#include "receiveloop.h"
#include "rowactivity.h"
#include "serialmonitor.h"
#include "sessioncontrol.h"
#include "tappctsetting.h"
#include "telegramstore.h"

#include <QObject>
#include <QString>

#include <optional>

class Frontend;

// The whole tool without its window: every subsystem, owned here and wired here, in the order of the
// members below. The window, the command line, the tests and the benchmarks each build one Core and only
// show it and forward the operator's actions to it.
//
// The road of a telegram: the link (serial or UDP) fills its receive buffer; the receive loop's tick takes
// a frame, logs it and hands it to the decoder of the bus, which writes the device table and the telegram
// store; the live feed takes what the decoder found to the bus health, the row activity and the recorder,
// and the frame to the bus load's series, to the group values that the rows' tooltips read and to the
// journal of the run's frames.
// A replayed capture takes the same road from the replay. A click on a command cell goes the other way:
// the device commands send the row's learned telegram over the link.
//
// What may run is decided by the activity (ActivityState), which every start below asks first. A start
// by the operator also ends the link watch's reconnecting, so that no ping holds the port it opens.
class Core : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The gateway's UDP port and the tool's own; tests use free ones.
        UdpPorts udpPorts;
        // Where the firmware image is written before it is sent.
        QString firmwareImage = HexFlashFile::DefaultImageFile;
    };

    explicit Core(Frontend &frontend, const Options &options);
    explicit Core(Frontend &frontend) : Core(frontend, Options{}) {}
    ~Core() override;

    // The channel: 1 to 4 for COM1 to COM4, CommPort::Udp for UDP. Logged as the Communication menu logs it.
    void chooseChannel(qint16 commPort);
    qint16 channel() const { return m_state.commPort; }
    // The gateway's address as the operator typed it: the UDP channel's and the configuration link's.
    void setGatewayAddress(const QString &text);
    QString gatewayAddress() const;
    // The device behind COM1 to COM4; empty for the platform's default.
    void setSerialDevice(int port, const QString &path);
    QString serialDevice(int port) const;
    // "COM2 (/dev/ttyUSB0)", "UDP gateway 192.168.1.20": the channel chosen now, as the log names it.
    QString channelName() const;

    // The operator's actions on the gateway link.
    SessionControl::Opening openChannel();
    void closeChannel();
    // 0 when the gateway answered.
    qint16 queryFirmware();
    // The serial monitor: on from the idle window, off while it runs.
    void toggleMonitor();
    // A key typed while the monitor runs, as its one-byte code.
    void typeToGateway(char code);
    // A click on cell (row, col) of the device table, rows from 1.
    void clickCell(int row, int col);
    // The firmware update with the HEX file; `confirm` is asked about a doubtful file.
    FirmwareUpdate::Result updateFirmware(const QString &hexFile, const FirmwareUpdate::Confirm &confirm);
    void cancelFirmwareUpdate();
    // Reconnect automatically after a lost session.
    void setReconnect(bool on);

    // Recording the bus to a capture file: why not, when it cannot start.
    std::optional<QString> startRecording(const QString &path);
    // Ends a recording; the log says how many frames it kept.
    void stopRecording();
    bool recording() const { return m_recorder.isRecording(); }
    // A capture replayed through the log and the table: why not, when it cannot start.
    static constexpr QLatin1String ReplayRefused{
        "A replay starts only from the idle window: close the session, "
        "the serial monitor or the firmware update first."};
    bool mayReplay() const;
    std::optional<QString> startReplay(const QString &path, ReplayPace pace);
    void cancelReplay();

    // The configuration link, to the gateway at gatewayAddress(); false when the activity forbids it now.
    bool download();
    bool upload();
    bool setClock(const QByteArray &command);

    // The bus the gateway serves, or the one it last reported once the channel has closed.
    BusMode lastBus() const;

    // The parts, for the views and for tests that look inside.
    AppState &state() { return m_state; }
    const AppState &state() const { return m_state; }
    ActivityState &activity() { return m_activity; }
    const ActivityState &activity() const { return m_activity; }
    EventLog &log() { return m_log; }
    const EventLog &log() const { return m_log; }
    DeviceTable &table() { return m_table; }
    const DeviceTable &table() const { return m_table; }
    TelegramStore &rowTlg() { return m_rowTlg; }
    const TelegramStore &rowTlg() const { return m_rowTlg; }
    GatewayLink &link() { return m_link; }
    ReceiveLoop &receiveLoop() { return m_loop; }
    SessionControl &session() { return m_session; }
    SerialMonitor &monitor() { return m_monitor; }
    DeviceCommands &commands() { return m_commands; }
    FirmwareUpdate &firmwareUpdate() { return m_firmware; }
    const LiveClock &clock() const { return m_clock; }
    BusHealth &busHealth() { return m_health; }
    const BusHealth &busHealth() const { return m_health; }
    RowActivity &rowActivity() { return m_rowActivity; }
    const BusLoadSeries &busLoad() const { return m_busLoad; }
    GroupValues &groupValues() { return m_groupValues; }
    const GroupValues &groupValues() const { return m_groupValues; }
    LiveFeed &liveFeed() { return m_feed; }
    const FrameJournal &journal() const { return m_journal; }
    LinkWatch &linkWatch() { return m_watch; }
    CaptureRecorder &recorder() { return m_recorder; }
    CaptureReplay &replay() { return m_replay; }
    ConfigLink &configLink() { return m_configLink; }
    TapPctSetting &tapPct() { return m_tapPct; }

signals:
    void recordingChanged(bool on);

private:
    // Ends reconnecting before the operator takes the link.
    void takeLink();
    void recordFrame(const HandledFrame &frame);

    Frontend &m_frontend;
    AppState m_state;
    ActivityState m_activity;
    EventLog m_log;
    DeviceTable m_table;
    TelegramStore m_rowTlg;
    GatewayLink m_link;
    ReceiveLoop m_loop;
    SessionControl m_session;
    SerialMonitor m_monitor;
    DeviceCommands m_commands;
    FirmwareUpdate m_firmware;
    LiveClock m_clock;
    BusHealth m_health{m_clock};
    RowActivity m_rowActivity{m_clock};
    BusLoadSeries m_busLoad{m_clock};
    GroupValues m_groupValues;
    LiveFeed m_feed;
    FrameJournal m_journal;
    LinkWatch m_watch;
    CaptureRecorder m_recorder;
    CaptureReplay m_replay;
    TapPctSetting m_tapPct;
    ConfigLink m_configLink;
    QString m_recordPath;
};
