/*
 * Builds the gateway from the options and steers it while it runs. start() settles the device
 * list, then opens the transcript, the bus and the links, and last sets the traffic and the
 * console going; the first failure ends it with the reason in error. Console lines arrive in
 * control(), which changes the rate, the silence fault or a link. Both can begin a timed flood,
 * after which m_floodEnd puts back m_rateAfterFlood.
 */
#include "simulator.h"

#include "ptylink.h"
#include "simulatedbus.h"
#include "udplink.h"

#include <QFile>

Simulator::Simulator(SimOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_log(m_options.quiet)
{
    m_floodEnd.setSingleShot(true);
    connect(&m_floodEnd, &QTimer::timeout, this, [this] {
        m_log.info(QStringLiteral("flood over"));
        setRate(m_rateAfterFlood);
    });
    connect(&m_console, &ControlConsole::commandReceived, this, &Simulator::control);
}

Simulator::~Simulator()
{
    // Links first: they hold peers that listen to the bus.
    m_pty.reset();
    m_udp.reset();
    m_tcp.reset();
    m_bus.reset();
}

bool Simulator::start(QString *readyLine, QString *error)
{
    QList<Device> devices = Installation::builtIn(m_options.bus);
    if (!m_options.installationFile.isEmpty()) {
        QFile file(m_options.installationFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error =
                QStringLiteral("installation %1: %2").arg(m_options.installationFile, file.errorString());
            return false;
        }
        const Installation::ParseResult parsed = Installation::parse(file.readAll(), m_options.bus);
        if (!parsed.error.isEmpty()) {
            *error = QStringLiteral("installation %1: %2").arg(m_options.installationFile, parsed.error);
            return false;
        }
        // The file's devices replace the built-in ones; the two lists are not merged.
        devices = parsed.devices;
    }
    // The configuration records and the bus model below start from the same list.
    m_store.records = ConfigRecords::fromDevices(devices);

    if (!m_options.transcriptFile.isEmpty()) {
        QString why;
        if (!m_transcript.open(m_options.transcriptFile, &why)) {
            *error = QStringLiteral("transcript %1: %2").arg(m_options.transcriptFile, why);
            return false;
        }
    }

    m_bus = std::make_unique<SimulatedBus>(BusModel(m_options.bus, devices), TrafficMix(m_options.traffic),
                                           m_options.seed, m_options.trafficRate());
    // The links are made only after this, so the check tests the pointers each time it is called.
    // A TCP connection does not count as listening: a download alone starts no traffic.
    m_bus->setListenerCheck(
        [this] { return (m_udp && m_udp->anySessionOpen()) || (m_pty && m_pty->sessionOpen()); });

    QStringList parts{QStringLiteral("pontebox-sim ready")};
    if (m_options.udpEnabled) {
        m_udp = std::make_unique<UdpLink>(m_options, *m_bus, m_log, m_transcript);
        if (!m_udp->open(error))
            return false;
        parts << QStringLiteral("udp=") + m_udp->boundAddress();
    }
    if (m_options.tcpEnabled) {
        m_tcp = std::make_unique<ConfigServer>(m_options, m_store, m_log, m_transcript);
        if (!m_tcp->open(error))
            return false;
        parts << QStringLiteral("tcp=") + m_tcp->boundAddress();
    }
    if (!m_options.ptyPath.isEmpty()) {
        m_pty = std::make_unique<PtyLink>(m_options, *m_bus, m_log, m_transcript);
        if (!m_pty->open(error))
            return false;
        parts << QStringLiteral("pty=") + m_pty->path();
    }

    m_log.info(
        QStringLiteral("%1 bus, %2 device(s), version \"%3\", %4 telegram(s)/s of %5 traffic, seed %6, %7")
            .arg(m_options.bus == BusKind::Knx ? QStringLiteral("KNX") : QStringLiteral("SCS"))
            .arg(devices.size())
            .arg(QString::fromLatin1(m_options.version))
            .arg(m_options.trafficRate())
            .arg(trafficName(m_options.traffic))
            .arg(m_options.seed)
            .arg(m_options.lenient ? QStringLiteral("lenient") : QStringLiteral("strict")));
    m_bus->start();
    // The bus already runs at the flood rate. With flood 50, rate 2 and floodFor 10 s it falls
    // back to 2 after 10 s; with floodFor 0 the timer stays off and the flood goes on.
    if (m_options.faults.flood > 0 && m_options.faults.floodFor.count() > 0) {
        m_rateAfterFlood = m_options.rate;
        m_floodEnd.start(m_options.faults.floodFor);
    }
    // Last, because control commands use the bus and the links.
    if (m_options.control)
        m_console.start();
    *readyLine = parts.join(QLatin1Char(' '));
    return true;
}

void Simulator::setRate(double rate)
{
    m_log.info(QStringLiteral("%1 telegram(s)/s").arg(rate));
    m_bus->setRate(rate);
}

// Gives one answer per command: "ok" with the line echoed, or "error:" with the reason.
void Simulator::control(const QString &line)
{
    const ControlCommand c = parseControl(line);
    const auto done = [&] { m_console.answer(QStringLiteral("ok ") + line); };
    const auto refuse = [&](const QString &why) { m_console.answer(QStringLiteral("error: ") + why); };
    switch (c.kind) {
    case ControlCommand::Kind::Invalid:
        refuse(c.error);
        return;
    case ControlCommand::Kind::Rate:
        // Without this, the timer of a running flood would still fire and overwrite the rate set
        // here.
        m_floodEnd.stop();
        setRate(c.rate);
        done();
        return;
    case ControlCommand::Kind::Flood:
        // A flood during a timed flood keeps the rate saved first: from 2, flood 50 and then flood
        // 80 still end at 2. A flood without end runs no timer, so its own rate is the one to
        // return to.
        if (!m_floodEnd.isActive())
            m_rateAfterFlood = m_bus->rate();
        setRate(c.rate);
        m_floodEnd.start(std::chrono::seconds(c.seconds));
        done();
        return;
    case ControlCommand::Kind::Silent:
        m_options.faults.silent = c.on;
        m_log.info(c.on ? QStringLiteral("silent") : QStringLiteral("speaking again"));
        done();
        return;
    case ControlCommand::Kind::Udp:
        if (!m_udp)
            return refuse(QStringLiteral("no UDP link"));
        m_udp->setOnline(c.on);
        done();
        return;
    case ControlCommand::Kind::Pty: {
        if (!m_pty)
            return refuse(QStringLiteral("no pseudo-terminal"));
        QString error;
        // Only reappear() can report a failure, and its message becomes the answer.
        if (!c.on)
            m_pty->vanish();
        else if (!m_pty->reappear(&error))
            return refuse(error);
        done();
        return;
    }
    }
}
