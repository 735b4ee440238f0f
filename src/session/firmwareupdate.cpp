#include "firmwareupdate.h"

#include "activitystate.h"
#include "appstate.h"
#include "eventlog.h"
#include "frontend.h"
#include "gatewaylink.h"
#include "receiveloop.h"

#include <QDir>
#include <QScopedValueRollback>
#include <QTimer>

FirmwareUpdate::FirmwareUpdate(AppState &state, ActivityState &activity, GatewayLink &link, EventLog &log,
                               Frontend &frontend, ReceiveLoop &loop, const QString &imageFile,
                               QObject *parent)
    : QObject(parent), m_state(state), m_activity(activity), m_link(link), m_log(log), m_frontend(frontend),
      m_loop(loop), m_hexFile(log, imageFile), m_sink(link, loop), m_transfer(state, log, m_sink)
{
    m_loop.setFirmwareTransfer(&m_transfer);
    connect(&m_transfer, &FirmwareTransfer::progress, this, &FirmwareUpdate::progress);
    connect(&m_transfer, &FirmwareTransfer::finished, this, &FirmwareUpdate::transferFinished);
}

FirmwareUpdate::~FirmwareUpdate()
{
    // The loop holds a bare pointer to a member of this object, so it is cleared here, before the
    // members are destroyed.
    m_loop.setFirmwareTransfer(nullptr);
}

QString FirmwareUpdate::question(const QString &hexFile, const QStringList &findings)
{
    QString text =
        QStringLiteral("The firmware file %1 does not look sound:\n").arg(QDir::toNativeSeparators(hexFile));
    // Findings are appended rather than passed through arg(), so a percent sign in one stays as it
    // is. Each brings its own leading line break, which leaves a blank line between the heading
    // and the list.
    for (const QString &finding : findings)
        text += QStringLiteral("\n- ") + finding;
    text += QStringLiteral("\n\nAn image made from a damaged file can leave the gateway without a working "
                           "program. Send it to the gateway all the same?");
    return text;
}

FirmwareUpdate::Result FirmwareUpdate::run(const QString &hexFile, const Confirm &confirm)
{
    if (busy()) {
        m_log.LogPrint("firmware update refused: an update is already running");
        return Result::Refused;
    }
    // The session and the monitor hold the channel and the timer; a replay writes the log.
    if (!m_activity.start(Activity::FirmwareUpdate))
        return Result::Refused;
    // The dialog, the question and the connect's waits all run event loops.
    const QScopedValueRollback<bool> preparing(m_preparing, true);
    m_versionAfter.reset();
    const Result result = prepare(hexFile, confirm);
    if (result != Result::Started)
        m_activity.end();
    return result;
}

FirmwareUpdate::Result FirmwareUpdate::prepare(const QString &hexFile, const Confirm &confirm)
{

    const HexFlashFile::Result converted = m_hexFile.HexFlashFileRead(hexFile);
    if (!converted.ok()) {
        m_frontend.showMessage(converted.error + QStringLiteral("\nNothing was sent to the gateway."));
        return Result::FileFailed;
    }
    if (!converted.check.sound()) {
        const QStringList findings = converted.check.describe();
        for (const QString &finding : findings)
            m_log.LogPrint(QStringLiteral("firmware file check: ") + finding);
        if (!confirm || !confirm(question(hexFile, findings))) {
            m_log.LogPrint("firmware update not sent");
            return Result::NotConfirmed;
        }
        m_log.LogPrint("firmware file sent as confirmed by the operator");
    }

    ChannelDispatch &channel = m_link.dispatch();
    m_loop.stop();
    if (channel.TryConnect(m_state.comBaud) != 0) {
        // Closed again, as after any failed connect: an idle window holds no port.
        channel.CloseChannel();
        return Result::ConnectFailed;
    }
    m_log.LogPrint("send firmware update request");
    channel.Flush();
    const QString failure = m_transfer.start(m_hexFile.imageFile());
    if (!failure.isEmpty()) {
        m_log.LogPrint(failure);
        channel.CloseChannel();
        m_frontend.showMessage(failure + QStringLiteral("\nNothing was sent to the gateway."));
        return Result::StartFailed;
    }
    emit started(m_transfer.blocksToSend());
    return Result::Started;
}

void FirmwareUpdate::transferFinished(FirmwareTransfer::Outcome outcome)
{
    if (outcome != FirmwareTransfer::Outcome::Completed) {
        m_activity.end();
        emit finished(outcome);
        return;
    }
    // The transfer ends inside the receive loop's tick: the gateway is asked once that is over.
    m_checking = true;
    QTimer::singleShot(0, this, [this] {
        askVersion();
        m_checking = false;
        m_activity.end();
        emit finished(FirmwareTransfer::Outcome::Completed);
    });
}

void FirmwareUpdate::askVersion()
{
    ChannelDispatch &channel = m_link.dispatch();
    const qint16 connectResult = channel.TryConnect(m_state.comBaud);
    const QByteArray version = m_link.firmwareVersion();
    if (connectResult == 0) {
        channel.Flush();
        m_versionAfter = version;
    }
    channel.CloseChannel();
    if (connectResult != 0)
        m_log.LogPrint("firmware after the update: the gateway did not answer");
    else if (version.isEmpty())
        m_log.LogPrint("firmware after the update: the gateway answered without a version");
    else
        m_log.LogPrint("firmware after the update: " + version);
}

void FirmwareUpdate::cancel()
{
    m_transfer.cancel();
}
