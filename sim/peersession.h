#pragma once

#include "commandreader.h"
#include "firmwarereceiver.h"
#include "frameshaper.h"
#include "monitorconsole.h"
#include "outputscheduler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <memory>

class SimLog;
class SimulatedBus;
class Transcript;
struct SimOptions;

// The gateway as one peer sees it, on UDP or on the serial line: the peer's byte stream, its mode
// (commands, monitor, firmware update), whether its session is open, and everything sent back to it.
// The link only delivers received chunks and carries out the bytes handed to its sink.
//
// Commands are read by a CommandReader, strict unless lenient was asked; every breach of the protocol is
// reported as a protocol error. A session opens when, since the last "@q", the six opening commands were
// acknowledged in order; while it is open the peer receives the bus traffic. "@q" resets the peer. At the
// start of a chunk after a pause, "@q" also ends firmware mode, and as a chunk of its own it ends the
// monitor: the protocol has no other way to tell that the tool closed its channel and came back. Sticky
// drops all of that: nothing but "exit" typed in the monitor ends a mode, and once open a session streams
// until the peer is forgotten.
class PeerSession : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Command, Monitor, Firmware };
    enum class Link { Udp, Serial };
    static constexpr std::chrono::milliseconds ResetPause{200};
    // How long a glued frame waits for something to travel with.
    static constexpr std::chrono::milliseconds GlueHold{250};

    PeerSession(QString name, Link link, const SimOptions &options, SimulatedBus &bus, const SimLog &log,
                Transcript &transcript, OutputScheduler::Sink sink, QObject *parent = nullptr);
    ~PeerSession() override;

    void receive(const QByteArray &bytes);

    const QString &name() const { return m_name; }
    bool sessionOpen() const { return m_sessionOpen; }
    Mode mode() const { return m_mode; }

private:
    void dispatch(QByteArray bytes);
    void readCommands(QByteArray &bytes);
    void handleCommand(const GatewayCommand &command);
    void handleOpeningStep(int step);
    void handleWrite(const GatewayCommand &command);
    void handleFirmware(const QList<FirmwareReceiver::Outcome> &outcomes);
    void finishFirmware();
    void feedFirmware(QByteArray &bytes);
    bool flashBusy() const { return m_clock.elapsed() < m_flashUntil; }
    void lostWhileWriting(const QByteArray &bytes);
    void reply(const QByteArray &bytes, std::chrono::milliseconds extraDelay = {});
    void replyToProbe();
    void closeSession(const QString &why);
    void protocolError(const QString &what);
    void note(const QString &what);
    bool refused(const QByteArray &commandName) const;
    void onBusTelegram(const QByteArray &telegram);

    QString m_name;
    Link m_link;
    const SimOptions &m_options;
    SimulatedBus &m_bus;
    const SimLog &m_log;
    Transcript &m_transcript;
    OutputScheduler m_output;
    CommandReader m_reader;
    FrameShaper m_shaper;
    std::unique_ptr<MonitorConsole> m_console;
    std::unique_ptr<FirmwareReceiver> m_firmware;
    Mode m_mode = Mode::Command;
    bool m_probed = false;
    int m_nextStep = -1;
    bool m_sessionOpen = false;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceLastChunk;
    QRandomGenerator m_replyRandom;
    qint64 m_flashUntil = 0; // on m_clock: the flash chip is busy writing a block until then
};
