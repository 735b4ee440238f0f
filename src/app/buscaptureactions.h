#pragma once

#include "capturerecorder.h"
#include "capturereplay.h"

#include <QObject>
#include <QString>

struct AppState;
class DeviceTable;
class EventLog;
class GatewayLink;
class Prompts;
class Settings;
class TelegramStore;
class QWidget;

// The File menu's "Record bus..." and "Replay bus...". Recording writes every frame that a session
// handles to a capture file from then on, until chosen again. A replay feeds a capture through the log and
// the table with no gateway; it starts only from the idle window, and while it runs no session, monitor or
// firmware update starts (AppState::replaying). Both dialogs open in the folder of the last capture
// ("CaptureDir"). A failure tells the operator why.
class BusCaptureActions : public QObject
{
    Q_OBJECT

public:
    BusCaptureActions(Settings &settings, Prompts &prompts, AppState &state, GatewayLink &link, EventLog &log,
                      DeviceTable &table, TelegramStore &rowTlg, QObject *parent = nullptr);

    // Starts recording to a file the operator names, or stops a recording.
    void recordClicked(QWidget *parent);
    // Replays a capture the operator chooses, at the pace chosen, or cancels the replay that runs.
    void replayClicked(QWidget *parent);

    // A frame that a session handled: written while recording.
    void record(const HandledFrame &frame);

    bool recording() const { return m_recorder.isRecording(); }
    bool replaying() const { return m_replay.isRunning(); }
    CaptureRecorder &recorder() { return m_recorder; }
    CaptureReplay &replay() { return m_replay; }

signals:
    void recordingChanged(bool on);
    void replayingChanged(bool on);

private:
    void stopRecording();
    // Nothing else uses the link, the log or the table the way a replay does.
    bool idle() const;
    void replayFinished();

    Settings &m_settings;
    Prompts &m_prompts;
    AppState &m_state;
    GatewayLink &m_link;
    EventLog &m_log;
    CaptureRecorder m_recorder;
    CaptureReplay m_replay;
    QString m_recordPath;
};
