#include "serialchannel.h"

#include "appstate.h"
#include "eventlog.h"
#include "frontend.h"
#include "gatewayprobe.h"
#include "modcomm.h"

SerialChannel::SerialChannel(AppState &state, LinkState &link, EventLog &log, Frontend &frontend,
                             ModComm &comm, QObject *parent)
    : Channel(state, link, log, frontend, parent), m_comm(comm)
{
    connect(&m_comm, &ModComm::dataArrived, this, &Channel::arrived);
}

qint16 SerialChannel::connectChannel(qint32 &baudRate)
{
    m_log.LogPrint("COM port initialize");
    m_commStatus = m_comm.CommClose(m_state.commPort);
    const QString name = QStringLiteral("COM%1").arg(m_state.commPort);
    // No parity, 8 data bits, 1 stop bit, no flow control: the defaults of LineSettings.
    m_commStatus = m_comm.CommOpen(m_state.commPort, name, LineSettings{.baudRate = baudRate});
    if (m_commStatus != 0) {
        m_commStatus = m_comm.CommErrorMessage(m_commErrorText);
        // The device too: which one COM1 is on this machine is the operator's own setting.
        const QString device = m_comm.devicePath(m_state.commPort);
        m_frontend.showMessage(QStringLiteral("COM Error: ") + m_commErrorText +
                               (device.isEmpty() ? QString() : QStringLiteral("\nDevice: ") + device));
        return static_cast<qint16>(m_commStatus);
    }

    Flush();
    m_log.LogPrint("TRYING communication");
    Flush();
    GatewayProbe probe(m_state, m_log, m_frontend);
    const auto result = probe.run(*this, GatewayProbe::OnWriteFailure::ReadOn);
    m_link.firmwareVersion = probe.version();
    if (!m_link.firmwareVersion.isEmpty())
        m_link.lastVersion = m_link.firmwareVersion;
    return result == GatewayProbe::Result::Answered ? 0 : 1;
}

QString SerialChannel::silenceHint() const
{
    const QString device = m_comm.devicePath(m_state.commPort);
    return QStringLiteral(
               "no answer from the gateway on COM%1%2: check the cable, that the gateway is powered "
               "and that this is the gateway's port")
        .arg(m_state.commPort)
        .arg(device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device));
}

bool SerialChannel::holdsUnread() const
{
    return m_comm.bytesQueued(m_state.commPort) > 0;
}

void SerialChannel::closeChannel()
{
    showClosed();
    m_commStatus = m_comm.CommClose(m_state.commPort);
    m_log.LogPrint("SERIAL CHANNEL CLOSED");
}

bool SerialChannel::writeBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    m_commStatus = m_comm.CommWrite(m_state.commPort, bytes);
    return m_commStatus == bytes.size();
}

bool SerialChannel::poll()
{
    QByteArray chunk;
    m_commStatus = m_comm.CommRead(m_state.commPort, chunk, 1);
    if (m_commStatus < 0) {
        // A read that fails at all on a serial line means the device is gone: a USB adapter pulled reports
        // a resource error, a pseudo-terminal whose other side has closed a read error, on every read.
        QString message;
        const qint32 code = m_comm.CommErrorMessage(message);
        if (code == QSerialPort::ResourceError || code == QSerialPort::ReadError)
            emit portLost();
        return false;
    }
    if (m_commStatus == 0)
        return false;
    receive(chunk);
    return true;
}

void SerialChannel::flushQueues()
{
    m_commStatus = m_comm.CommFlush(m_state.commPort);
}
