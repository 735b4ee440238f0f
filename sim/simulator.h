#pragma once

#include "configserver.h"
#include "simlog.h"
#include "simoptions.h"
#include "transcript.h"

#include <QObject>
#include <memory>

class PtyLink;
class SimulatedBus;
class UdpLink;

// The whole gateway: the bus with its installation, the links that were asked for, the device list of the
// configuration server and the transcript. start() opens everything and returns the ready line.
class Simulator : public QObject
{
public:
    Simulator(SimOptions options, QObject *parent = nullptr);
    ~Simulator() override;

    // Opens every link asked for. On success returns "pontebox-sim ready udp=... tcp=... pty=...".
    bool start(QString *readyLine, QString *error);

    const SimLog &log() const { return m_log; }

private:
    SimOptions m_options;
    SimLog m_log;
    Transcript m_transcript;
    DeviceStore m_store;
    std::unique_ptr<SimulatedBus> m_bus;
    std::unique_ptr<UdpLink> m_udp;
    std::unique_ptr<ConfigServer> m_tcp;
    std::unique_ptr<PtyLink> m_pty;
};
