#pragma once

#include "configserver.h"
#include "controlconsole.h"
#include "simlog.h"
#include "simoptions.h"
#include "transcript.h"

#include <QObject>
#include <QTimer>
#include <memory>

class PtyLink;
class SimulatedBus;
class UdpLink;

// The whole gateway: the bus with its installation, the links that were asked for, the device list of the
// configuration server and the transcript. start() opens everything and returns the ready line.
// Everything holds the one set of options kept here; the control console changes some of them (silence)
// while the simulator runs.
class Simulator : public QObject
{
public:
    Simulator(SimOptions options, QObject *parent = nullptr);
    ~Simulator() override;

    // Opens every link asked for. On success returns "pontebox-sim ready udp=... tcp=... pty=...".
    bool start(QString *readyLine, QString *error);

    const SimLog &log() const { return m_log; }

private:
    void control(const QString &line);
    void setRate(double rate);

    SimOptions m_options;
    SimLog m_log;
    Transcript m_transcript;
    DeviceStore m_store;
    std::unique_ptr<SimulatedBus> m_bus;
    std::unique_ptr<UdpLink> m_udp;
    std::unique_ptr<ConfigServer> m_tcp;
    std::unique_ptr<PtyLink> m_pty;
    ControlConsole m_console;
    QTimer m_floodEnd;
    double m_rateAfterFlood = 0;
};
