#pragma once

#include "firmwaretransfer.h"
#include "hexflashfile.h"
#include "linkfirmwaresink.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ActivityState;
struct AppState;
class EventLog;
class Frontend;
class GatewayLink;
class ReceiveLoop;

// The "new firmware" button's work once the operator has chosen a HEX file: the file is converted to the
// image file ("temp.bin"), a file the conversion found fault with is put to the operator (nothing is sent
// unless they confirm), the channel is opened and the gateway identified, and the transfer starts; from
// then on the receive loop's tick drives it until it ends, is cancelled or gives up. Widget-free: the
// question goes through the function the caller hands in, messages through Frontend.
//
// An update runs only when the activity lets it start, and only one at a time: from run() to finished()
// the activity is FirmwareUpdate, so nothing else takes the link, and a second run() is refused here.
//
// After the end frame the gateway is asked its version once more, on a connect of its own, and the answer
// is logged ("firmware after the update: KNX 2.2"), or that it gave none: the proof that the gateway came
// back, and with which program. finished() follows that.
class FirmwareUpdate : public QObject
{
    Q_OBJECT

public:
    // Asked when the file has findings: true sends the image all the same.
    using Confirm = std::function<bool(const QString &question)>;

    enum class Result { Started, Refused, FileFailed, NotConfirmed, ConnectFailed, StartFailed };
    Q_ENUM(Result)

    FirmwareUpdate(AppState &state, ActivityState &activity, GatewayLink &link, EventLog &log,
                   Frontend &frontend, ReceiveLoop &loop,
                   const QString &imageFile = HexFlashFile::DefaultImageFile, QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    Result run(const QString &hexFile, const Confirm &confirm);
    // The activity ends with the update: when run() returns anything but Started, or at finished().
    // Stops a running transfer: no end frame, the channel closed.
    void cancel();

    // From the start of run() to the end of the transfer.
    bool busy() const { return m_preparing || m_transfer.running() || m_checking; }
    const FirmwareTransfer &transfer() const { return m_transfer; }
    // What the gateway answered when asked its version after the last completed update: the version,
    // empty when it gave none; nothing when it did not answer (or no update has completed yet).
    const std::optional<QByteArray> &versionAfter() const { return m_versionAfter; }
    const QString &imageFile() const { return m_hexFile.imageFile(); }

    // The question put to the operator about a file with findings.
    static QString question(const QString &hexFile, const QStringList &findings);

signals:
    // The transfer started with this many blocks to send.
    void started(int blocksToSend);
    void progress(int blocksSent, int blocksToSend);
    void finished(FirmwareTransfer::Outcome outcome);

private:
    // run() once the activity is taken: the file, the connect and the transfer's start.
    Result prepare(const QString &hexFile, const Confirm &confirm);
    void transferFinished(FirmwareTransfer::Outcome outcome);
    void askVersion();

    AppState &m_state;
    ActivityState &m_activity;
    GatewayLink &m_link;
    EventLog &m_log;
    Frontend &m_frontend;
    ReceiveLoop &m_loop;
    HexFlashFile m_hexFile;
    LinkFirmwareSink m_sink;
    FirmwareTransfer m_transfer;
    bool m_preparing = false;
    bool m_checking = false;
    std::optional<QByteArray> m_versionAfter;
};
