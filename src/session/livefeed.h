#pragma once

#include <QObject>

#include <functional>

class BusHealth;
class ReceiveLoop;
class RowActivity;
struct HandledFrame;

// Carries every frame handled to the live view: to the bus health and to the rows it lit, as its decoder
// found them, and on to whatever keeps the run's frames (frameShown); a frame the receive loop read in a
// session also to the recorder. Frames of a replayed capture take the same road but are not recorded.
class LiveFeed : public QObject
{
    Q_OBJECT

public:
    using Recorder = std::function<void(const HandledFrame &)>;

    // The receive loop's frames are taken from here on; what a frame did comes with it.
    LiveFeed(ReceiveLoop &loop, BusHealth &health, RowActivity &activity, QObject *parent = nullptr);

    // Where the frames read in a session go to be recorded; none by default.
    void setRecorder(Recorder recorder) { m_recorder = std::move(recorder); }
    // A frame of a replayed capture.
    void replayedFrame(const HandledFrame &frame);

signals:
    // A frame lit one or more rows: the view repaints their glow.
    void rowsLit();
    // Every frame, live or replayed, once the health and the rows have taken it.
    void frameShown(const HandledFrame &frame);

private:
    void liveFrame(const HandledFrame &frame);
    void show(const HandledFrame &frame);

    BusHealth &m_health;
    RowActivity &m_activity;
    Recorder m_recorder;
};
