/*
 * Stamps each payload with the time, link and bus of the moment and hands it to the writer; while
 * no capture is open, nothing is built.
 */
#include "capturerecorder.h"

#include "appstate.h"
#include "gatewaylink.h"

std::optional<QString> CaptureRecorder::record(const QByteArray &payload)
{
    if (!m_writer.isOpen())
        return std::nullopt;
    const CaptureFrame frame{m_clock ? m_clock() : QDateTime::currentDateTime(), linkName(), m_state.busMode,
                             payload};
    return m_writer.append(frame);
}

QString CaptureRecorder::linkName() const
{
    const qint16 port = m_state.commPort;
    // UDP has no device path, so modComm() is asked only for other ports.
    return CaptureFormat::linkName(port,
                                   port == CommPort::Udp ? QString() : m_link.modComm().devicePath(port),
                                   m_link.udp().gatewayAddress(), m_link.udp().gatewayPort());
}
