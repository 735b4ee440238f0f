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

qint16 SerialChannel::TryConnectCOM(qint32 &iBaud)
{
    m_log.LogPrint("COM port initialize");
    m_commStatus = m_comm.CommClose(m_state.commPort);
    const QString name = QStringLiteral("COM%1").arg(m_state.commPort);
    const QString mode = QStringLiteral("baud=%1 parity=N data=8 stop=1").arg(iBaud);
    m_commStatus = m_comm.CommOpen(m_state.commPort, name, mode);
    if (m_commStatus != 0) {
        m_commStatus = m_comm.CommErrorMessage(m_commErrorText);
        m_frontend.showMessage(QStringLiteral("COM Error: ") + m_commErrorText);
        return static_cast<qint16>(m_commStatus);
    }

    FlushCOM();
    m_log.LogPrint("TRYING communication");
    FlushCOM();
    const GatewayProbe::Link link{
        [this](const QByteArray &bytes) {
            WriteBufCOM(bytes);
            return true;
        },
        [this](qint64 length, int timeout) { return ReadWaitCOM(length, timeout); },
        [this] { FlushCOM(); },
    };
    return GatewayProbe(m_state, m_log, m_frontend).run(link) == GatewayProbe::Result::Answered ? 0 : 1;
}

void SerialChannel::CloseCOM()
{
    showClosed();
    m_commStatus = m_comm.CommClose(m_state.commPort);
    m_log.LogPrint("SERIAL CHANNEL CLOSED");
}

void SerialChannel::WriteBufCOM(const QByteArray &sString)
{
    for (char byte : sString)
        m_commStatus = m_comm.CommWrite(m_state.commPort, QByteArray(1, byte));
}

bool SerialChannel::pollCOM()
{
    QByteArray chunk;
    m_commStatus = m_comm.CommRead(m_state.commPort, chunk, 1);
    if (m_commStatus <= 0)
        return false;
    m_link.SerBuffer += chunk;
    return true;
}

QByteArray SerialChannel::ReadWaitCOM(qint64 length, int timeout)
{
    return readWait(length, timeout, [this] { return pollCOM(); });
}

QByteArray SerialChannel::ReadNoWaitCOM(qint64 length)
{
    pollCOM();
    return handOut(length);
}

void SerialChannel::FlushCOM()
{
    m_commStatus = m_comm.CommFlush(m_state.commPort);
    dumpSerBuffer();
}
