#include "buscaptureactions.h"

#include "appstate.h"
#include "eventlog.h"
#include "gatewaylink.h"
#include "prompts.h"
#include "savefileprompt.h"
#include "settings.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>

namespace {
const QString captureDirKey = QStringLiteral("CaptureDir");
const QString captureFilter = QStringLiteral("Bus captures (*.txt);;All files (*)");
} // namespace

BusCaptureActions::BusCaptureActions(Settings &settings, Prompts &prompts, AppState &state, GatewayLink &link,
                                     EventLog &log, DeviceTable &table, TelegramStore &rowTlg,
                                     QObject *parent)
    : QObject(parent), m_settings(settings), m_prompts(prompts), m_state(state), m_link(link), m_log(log),
      m_recorder(state, link), m_replay(log, table, rowTlg)
{
    connect(&m_replay, &CaptureReplay::finished, this, &BusCaptureActions::replayFinished);
}

void BusCaptureActions::recordClicked(QWidget *parent)
{
    if (recording()) {
        stopRecording();
        m_log.LogPrint(QStringLiteral("END recording the bus: %1 frames").arg(m_recorder.framesRecorded()));
        return;
    }
    const QString path = askSaveFile(
        parent, m_settings, m_prompts, captureDirKey,
        {QStringLiteral("Record bus"),
         {},
         QStringLiteral("txt"),
         captureFilter,
         QDateTime::currentDateTime().toString(QStringLiteral("'bus-capture-'yyyyMMdd-HHmm'.txt'"))});
    if (path.isEmpty())
        return;
    if (const auto failure = m_recorder.start(path)) {
        m_prompts.message(parent, QStringLiteral("The bus cannot be recorded to %1: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        return;
    }
    m_recordPath = path;
    m_log.LogPrint(QStringLiteral("START recording the bus to %1").arg(QDir::toNativeSeparators(path)));
    emit recordingChanged(true);
}

void BusCaptureActions::stopRecording()
{
    m_recorder.stop();
    emit recordingChanged(false);
}

void BusCaptureActions::record(const HandledFrame &frame)
{
    const std::optional<QString> failure = m_recorder.record(frame);
    if (!failure)
        return;
    const QString text = QStringLiteral("recording the bus stopped: %1 could not be written: %2")
                             .arg(QDir::toNativeSeparators(m_recordPath), *failure);
    m_log.LogPrint(text);
    emit recordingChanged(false);
    // The box waits for the operator; the receive tick that is running now must not.
    QMetaObject::invokeMethod(
        this, [this, text] { m_prompts.message(qobject_cast<QWidget *>(parent()), text); },
        Qt::QueuedConnection);
}

bool BusCaptureActions::idle() const
{
    return m_state.linkMode == LinkMode::Idle && m_state.fwState == 0 && !m_link.busy();
}

void BusCaptureActions::replayClicked(QWidget *parent)
{
    if (replaying()) {
        m_replay.cancel();
        return;
    }
    const QString busy = QStringLiteral("A replay starts only from the idle window: close the session, the "
                                        "serial monitor or the firmware update first.");
    if (!idle()) {
        m_prompts.message(parent, busy);
        return;
    }
    const QString path =
        askOpenFile(parent, m_settings, m_prompts, captureDirKey,
                    {QStringLiteral("Replay bus"), {}, QStringLiteral("txt"), captureFilter, {}});
    if (path.isEmpty())
        return;
    if (const auto failure = CaptureReplay::checkFile(path)) {
        m_prompts.message(parent, QStringLiteral("The capture %1 cannot be replayed: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        return;
    }
    const std::optional<ReplayPace> pace = m_prompts.replayPace(parent, path);
    if (!pace)
        return;
    // The dialogs let timers run: something may have taken the link meanwhile.
    if (!idle()) {
        m_prompts.message(parent, busy);
        return;
    }
    if (const auto failure = m_replay.start(path, *pace)) {
        m_prompts.message(parent, QStringLiteral("The capture %1 cannot be replayed: %2")
                                      .arg(QDir::toNativeSeparators(path), *failure));
        return;
    }
    m_state.replaying = true;
    emit replayingChanged(true);
}

void BusCaptureActions::replayFinished()
{
    m_state.replaying = false;
    emit replayingChanged(false);
}
