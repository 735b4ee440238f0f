#pragma once

#include "capturereader.h"
#include "replaytimer.h"
#include "sessionframe.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class DeviceTable;
class EventLog;
class QIODevice;
class TelegramStore;

// At once, as fast as the window allows, or with the gaps between the frames as they were recorded.
enum class ReplayPace : quint8 { AtOnce, Recorded };

// Replays a bus capture into the log and the device table: each frame goes the way a session frame goes
// (a hex line in the log, then the decoder of the bus it was recorded on), so that a site's traffic can be
// studied at the desk with no gateway. The file is read as the replay goes, in slices driven by the timer:
// the window keeps repainting and taking clicks through a day-long capture, and the replay can be cancelled
// at any time. A malformed line is logged with its number and skipped.
//
// In the log: "START replay of FILE" with the pace, a line whenever the link or the bus changes from one
// frame to the next, the frames, the malformed lines (the first ListedMalformed of them), and an "END
// replay" line with the counts.
class CaptureReplay : public QObject
{
    Q_OBJECT

public:
    // The most lines, and the longest time, one slice takes before it lets the event loop turn.
    static constexpr int SliceLines = 500;
    static constexpr std::chrono::milliseconds SliceTime{20};
    // Malformed lines logged one by one; those after are only counted.
    static constexpr int ListedMalformed = 100;

    CaptureReplay(EventLog &log, DeviceTable &table, TelegramStore &rowTlg, QObject *parent = nullptr);
    ~CaptureReplay() override;

    // The clock and wake-up call (tests); the event loop's own by default. Not while running.
    void setTimer(std::unique_ptr<ReplayTimer> timer);

    // Opens the capture and starts the replay. Nothing when it runs; else why not (the file cannot be
    // read, or is no capture this program reads), and nothing is logged.
    std::optional<QString> start(const QString &path, ReplayPace pace);
    // Whether the file can be replayed at all (it opens and starts with a capture's header): nothing when
    // it can, else why not. Asked before the operator is asked anything more about it.
    static std::optional<QString> checkFile(const QString &path);
    // The same on a device of the caller's choosing, opened here for reading; `name` is what the log calls
    // it.
    std::optional<QString> start(std::unique_ptr<QIODevice> device, const QString &name, ReplayPace pace);
    // Ends a running replay at once; the log says how far it came.
    void cancel();
    bool isRunning() const { return m_device != nullptr; }

    qint64 framesReplayed() const { return m_frames; }
    qint64 linesSkipped() const { return m_malformed; }

signals:
    // A frame was logged and decoded as the receive loop handles one. A capture keeps no length byte, so a
    // replayed frame is whole as it was recorded.
    void frameReplayed(const HandledFrame &frame);
    // The replay ended: at the end of the capture, or cancelled.
    void finished();

private:
    // One slice: the frames that are due, up to the slice's limits; then asks to be woken for the next.
    void wake();
    void replayFrame(const CaptureFrame &frame);
    void reportMalformed(const CaptureReader::Entry &entry);
    void finish(bool cancelled);

    EventLog &m_log;
    DeviceTable &m_table;
    TelegramStore &m_rowTlg;
    std::unique_ptr<ReplayTimer> m_timer;

    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<CaptureReader> m_reader;
    ReplayPace m_pace = ReplayPace::AtOnce;
    // A frame read and not yet due.
    std::optional<CaptureFrame> m_pending;
    // Pace: when the replay started on the timer's clock, and how far into the recording it has come
    // (only forward: a recorded clock that went back counts as no gap).
    qint64 m_startedAt = 0;
    qint64 m_recordedOffset = 0;
    std::optional<qint64> m_lastRecorded;
    QString m_lastLink;
    std::optional<BusMode> m_lastBus;
    qint64 m_frames = 0;
    qint64 m_malformed = 0;
};
