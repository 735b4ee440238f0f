#include "core.h"

#include "devicecolumns.h"
#include "frontend.h"

#include <QDir>
#include <QMetaObject>

Core::Core(Frontend &frontend, const Options &options)
    : m_frontend(frontend), m_link(m_state, m_log, frontend, options.udpPorts),
      m_loop(m_state, m_link, m_log, m_table, m_rowTlg),
      m_session(m_state, m_activity, m_link.dispatch(), m_log, m_loop),
      m_monitor(m_state, m_activity, m_link.dispatch(), m_log, m_loop),
      m_commands(m_state, m_link.dispatch(), m_log, m_table, m_rowTlg),
      m_firmware(m_state, m_activity, m_link, m_log, frontend, m_loop, options.firmwareImage),
      m_feed(m_loop, m_health, m_rowActivity),
      m_watch(m_state, m_activity, m_link, m_session, m_log, m_clock), m_recorder(m_state, m_link),
      m_replay(m_log, m_table, m_rowTlg), m_configLink(m_log, m_table, m_tapPct)
{
    DeviceColumns::setUp(m_table);
    // What a row learned belongs to the device it held, and so does what the bus did to it.
    m_rowTlg.follow(m_table);
    connect(&m_table, &QAbstractItemModel::modelReset, this, [this] { m_rowActivity.clear(); });
    connect(&m_table, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first) { m_rowActivity.removeFrom(first + 1); });

    // A command's reply must be what the gateway sends after it: the frames already come go first.
    m_commands.setBeforeSend([this] { m_loop.handleReceived(); });
    m_watch.watchMonitor(m_monitor);

    // The live feed takes each frame, live or replayed, to the health and the rows; only live ones are
    // recorded.
    m_feed.setRecorder([this](const HandledFrame &frame) { recordFrame(frame); });
    connect(&m_replay, &CaptureReplay::frameReplayed, &m_feed, &LiveFeed::replayedFrame);
    // The frame goes on to the bus load's series, the group values and the journal of the run's frames; the
    // journal keeps a live frame with the time it came and the link chosen, a replayed one as recorded.
    connect(&m_feed, &LiveFeed::frameShown, this, [this](const HandledFrame &frame) {
        m_busLoad.frame(frame);
        if (frame.busMode == BusMode::Knx)
            m_groupValues.knxFrame(frame.payload);
        if (frame.recorded.isValid())
            m_journal.add(frame, frame.recorded, frame.recordedLink);
        else
            m_journal.add(frame, m_clock.wallTime(), m_recorder.linkName());
    });
    connect(&m_replay, &CaptureReplay::finished, this, [this] {
        if (m_activity.is(Activity::Replay))
            m_activity.end();
    });
    connect(&m_configLink, &ConfigLink::activeChanged, &m_activity, &ActivityState::setExchanging);
}

Core::~Core()
{
    // The recording's file is closed before the parts it reads go.
    m_recorder.stop();
}

void Core::chooseChannel(qint16 commPort)
{
    m_state.commPort = commPort;
    if (commPort == CommPort::Udp)
        m_log.LogPrint("communication on UDP port:" + QByteArray::number(m_link.udp().gatewayPort()));
    else
        m_log.LogPrint(QByteArray("communication on COM") + QByteArray::number(commPort) + ":");
}

void Core::setGatewayAddress(const QString &text)
{
    m_link.setGatewayAddress(text);
}

QString Core::gatewayAddress() const
{
    return m_link.udp().gatewayAddress();
}

void Core::setSerialDevice(int port, const QString &path)
{
    m_link.modComm().setDevicePath(port, path);
}

QString Core::serialDevice(int port) const
{
    return m_link.modComm().devicePath(port);
}

QString Core::channelName() const
{
    return m_watch.channelName();
}

void Core::takeLink()
{
    m_watch.stopRetrying();
}

SessionControl::Opening Core::openChannel()
{
    if (!m_activity.mayStart(Activity::Opening))
        return SessionControl::Opening::NotStarted;
    takeLink();
    m_health.reset();
    // The load of a replay gives way to the bus's own.
    if (m_busLoad.source() == BusLoadSeries::Source::Replay)
        m_busLoad.restart(BusLoadSeries::Source::Live);
    return m_session.openClicked();
}

void Core::closeChannel()
{
    m_session.closeClicked();
}

qint16 Core::queryFirmware()
{
    if (!m_activity.mayStart(Activity::Query))
        return 1;
    takeLink();
    return m_session.queryClicked();
}

void Core::toggleMonitor()
{
    if (m_activity.mayStart(Activity::Monitor))
        takeLink();
    m_monitor.serMonitorClicked();
}

void Core::typeToGateway(char code)
{
    m_monitor.keyTyped(code);
}

void Core::clickCell(int row, int col)
{
    m_commands.cellClicked(row, col);
}

FirmwareUpdate::Result Core::updateFirmware(const QString &hexFile, const FirmwareUpdate::Confirm &confirm)
{
    if (m_activity.mayStart(Activity::FirmwareUpdate))
        takeLink();
    return m_firmware.run(hexFile, confirm);
}

void Core::cancelFirmwareUpdate()
{
    m_firmware.cancel();
}

void Core::setReconnect(bool on)
{
    m_watch.setReconnect(on);
}

std::optional<QString> Core::startRecording(const QString &path)
{
    if (m_recorder.isRecording())
        stopRecording();
    if (auto failure = m_recorder.start(path))
        return failure;
    m_recordPath = path;
    m_log.LogPrint(QStringLiteral("START recording the bus to %1").arg(QDir::toNativeSeparators(path)));
    emit recordingChanged(true);
    return std::nullopt;
}

void Core::stopRecording()
{
    if (!m_recorder.isRecording())
        return;
    m_recorder.stop();
    m_log.LogPrint(QStringLiteral("END recording the bus: %1 frames").arg(m_recorder.framesRecorded()));
    emit recordingChanged(false);
}

void Core::recordFrame(const HandledFrame &frame)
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
        this, [this, text] { m_frontend.showMessage(text); }, Qt::QueuedConnection);
}

bool Core::mayReplay() const
{
    return m_activity.mayStart(Activity::Replay) && !m_link.busy();
}

std::optional<QString> Core::startReplay(const QString &path, ReplayPace pace)
{
    if (!mayReplay())
        return ReplayRefused;
    takeLink();
    if (!m_activity.start(Activity::Replay))
        return ReplayRefused;
    // The health counts the replayed bus from its start, as it counts a session's from "Open channel".
    m_health.reset();
    if (auto failure = m_replay.start(path, pace)) {
        m_activity.end();
        return failure;
    }
    m_busLoad.restart(BusLoadSeries::Source::Replay);
    return std::nullopt;
}

void Core::cancelReplay()
{
    m_replay.cancel();
}

bool Core::download()
{
    if (!m_activity.mayExchange())
        return false;
    m_configLink.startDownload(gatewayAddress());
    return true;
}

bool Core::upload()
{
    if (!m_activity.mayExchange())
        return false;
    m_configLink.startUpload(gatewayAddress());
    return true;
}

bool Core::setClock(const QByteArray &command)
{
    if (!m_activity.mayExchange())
        return false;
    m_configLink.startSetup(gatewayAddress(), command);
    return true;
}

BusMode Core::lastBus() const
{
    if (m_state.busMode != BusMode::Unknown)
        return m_state.busMode;
    return m_link.lastReportedBus();
}
