#pragma once

#include "capturewriter.h"
#include "localoffsets.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

struct AppState;
class GatewayLink;
struct HandledFrame;

// Records the frames of a session to a bus capture: each frame the receive loop has handled, with the
// time, the link chosen and the bus it was decoded for.
class CaptureRecorder
{
public:
    using Clock = std::function<QDateTime()>;

    CaptureRecorder(const AppState &state, GatewayLink &link) : m_state(state), m_link(link) {}

    std::optional<QString> start(const QString &path)
    {
        m_offsets = LocalOffsets();
        return m_writer.open(path);
    }
    void stop() { m_writer.close(); }
    bool isRecording() const { return m_writer.isOpen(); }
    qint64 framesRecorded() const { return m_writer.framesWritten(); }

    // A frame handled in a session; one of which nothing came is not recorded. Gives why only when writing
    // fails, which ends the recording.
    std::optional<QString> record(const HandledFrame &frame);

    // The link as a capture names it: "COM2 /dev/ttyUSB0" or "UDP 192.168.1.50:52056".
    QString linkName() const;
    // Where the times come from: the local time unless a test hands in its own clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    const AppState &m_state;
    GatewayLink &m_link;
    CaptureWriter m_writer;
    LocalOffsets m_offsets;
    Clock m_clock;
};
