#include "linkfirmwaresink.h"

#include "gatewaylink.h"
#include "receiveloop.h"

void LinkFirmwareSink::WriteBuf(const QByteArray &bytes)
{
    m_link.dispatch().WriteBuf(bytes);
}

void LinkFirmwareSink::WriteBufCOM(const QByteArray &bytes)
{
    m_link.serial().WriteBuf(bytes);
}

bool LinkFirmwareSink::WriteBufUDP(const QByteArray &bytes)
{
    return m_link.udp().WriteBuf(bytes);
}

void LinkFirmwareSink::CloseChannel()
{
    m_link.dispatch().CloseChannel();
}

LinkFirmwareSink::~LinkFirmwareSink()
{
    QObject::disconnect(m_arrivals);
}

void LinkFirmwareSink::startTicks()
{
    m_loop.start();
    if (!m_arrivals) {
        // Queued: the tick runs from the event loop, never from inside the port's own signal.
        m_arrivals = QObject::connect(
            &m_link.modComm(), &ModComm::dataArrived, &m_loop, [this](qint16 port) { arrived(port); },
            Qt::QueuedConnection);
    }
}

void LinkFirmwareSink::stopTicks()
{
    QObject::disconnect(m_arrivals);
    m_arrivals = {};
    m_loop.stop();
}

void LinkFirmwareSink::arrived(qint16 port)
{
    // A tick that ran meanwhile may have taken the bytes: a tick now would count as silent.
    if (m_loop.isActive() && !m_link.busy() &&
        (m_link.modComm().bytesQueued(port) > 0 || !m_link.SerBuffer().isEmpty())) {
        m_loop.tick();
    }
}
