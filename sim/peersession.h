#pragma once

#include "commandparser.h"
#include "firmwarereceiver.h"
#include "monitorconsole.h"
#include "outputscheduler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <memory>

class SimLog;
class SimulatedBus;
struct SimOptions;

// The gateway as one peer sees it, on UDP or on the serial line: the peer's byte stream, its mode
// (commands, monitor, firmware update), whether its session is open, and everything sent back to it.
// The link only delivers received chunks and carries out the bytes handed to its sink.
//
// A session opens when, since the last "@q", the six opening commands were acknowledged in order; while it
// is open the peer receives the bus traffic. "@q" resets the peer. At the start of a chunk after a pause,
// "@q" also drops a half-received command and ends firmware mode, and as a chunk of its own it ends the
// monitor: the protocol has no other way to tell that the tool closed its channel and came back.
class PeerSession : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Command, Monitor, Firmware };
    static constexpr std::chrono::milliseconds ResetPause{200};

    PeerSession(QString name, const SimOptions &options, SimulatedBus &bus, const SimLog &log,
                OutputScheduler::Sink sink, QObject *parent = nullptr);
    ~PeerSession() override;

    void receive(const QByteArray &bytes);

    const QString &name() const { return m_name; }
    bool sessionOpen() const { return m_sessionOpen; }
    Mode mode() const { return m_mode; }

private:
    void dispatch(QByteArray bytes);
    void handleCommand(const GatewayCommand &command);
    void handleFirmware(const QList<FirmwareReceiver::Outcome> &outcomes);
    void finishFirmware();
    void reply(const QByteArray &bytes);
    void replyToProbe();
    void closeSession(const QString &why);
    bool refused(const QByteArray &commandName) const;
    void onBusTelegram(const QByteArray &telegram);

    QString m_name;
    const SimOptions &m_options;
    SimulatedBus &m_bus;
    const SimLog &m_log;
    OutputScheduler m_output;
    CommandParser m_parser;
    std::unique_ptr<MonitorConsole> m_console;
    std::unique_ptr<FirmwareReceiver> m_firmware;
    Mode m_mode = Mode::Command;
    bool m_probed = false;
    int m_nextStep = -1;
    bool m_sessionOpen = false;
    QElapsedTimer m_sinceLastChunk;
    quint64 m_framesSent = 0;
    QRandomGenerator m_garbage;
};
