/*
 * Stamps each handled frame with the time, link and bus and passes it to the writer; the link is
 * read anew per frame, so a channel changed during a recording shows from the next frame on.
 */
#include "capturerecorder.h"

#include "appstate.h"
#include "gatewaylink.h"
#include "sessionframe.h"

std::optional<QString> CaptureRecorder::record(const HandledFrame &frame)
{
    // A failed write closes the writer, so later frames end here and the failure is returned once.
    if (!m_writer.isOpen() || frame.payload.isEmpty())
        return std::nullopt;
    const QDateTime now = m_clock ? m_clock() : m_offsets.localTime(QDateTime::currentMSecsSinceEpoch());
    return m_writer.append({now, linkName(), frame.busMode, frame.payload});
}

QString CaptureRecorder::linkName() const
{
    const qint16 port = m_state.commPort;
    return CaptureFormat::linkName(port,
                                   port == CommPort::Udp ? QString() : m_link.modComm().devicePath(port),
                                   m_link.udp().gatewayAddress(), m_link.udp().gatewayPort());
}
