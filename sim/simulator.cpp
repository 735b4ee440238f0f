#include "simulator.h"

#include "ptylink.h"
#include "simulatedbus.h"
#include "udplink.h"

#include <QFile>

Simulator::Simulator(SimOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_log(m_options.quiet)
{}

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
        devices = parsed.devices;
    }
    m_store.records = ConfigRecords::fromDevices(devices);

    if (!m_options.transcriptFile.isEmpty()) {
        QString why;
        if (!m_transcript.open(m_options.transcriptFile, &why)) {
            *error = QStringLiteral("transcript %1: %2").arg(m_options.transcriptFile, why);
            return false;
        }
    }

    m_bus = std::make_unique<SimulatedBus>(BusModel(m_options.bus, devices), m_options.seed,
                                           m_options.trafficRate());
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

    m_log.info(QStringLiteral("%1 bus, %2 device(s), version \"%3\", %4 telegram(s)/s, seed %5")
                   .arg(m_options.bus == BusKind::Knx ? QStringLiteral("KNX") : QStringLiteral("SCS"))
                   .arg(devices.size())
                   .arg(QString::fromLatin1(m_options.version))
                   .arg(m_options.trafficRate())
                   .arg(m_options.seed));
    m_bus->start();
    *readyLine = parts.join(QLatin1Char(' '));
    return true;
}
