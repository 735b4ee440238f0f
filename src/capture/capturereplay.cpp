/*
 * Feeds the frames of a capture through the same decoder call as a live session, in slices run
 * from a timer's wake handler. Starting opens the device, checks the header and asks for the first
 * wake; each wake then reads lines, replays the frames that are due and asks for the next wake.
 * The open device is what marks a replay as running, so releasing it ends the replay. Handlers of
 * the emitted signals may cancel, which is why the state is checked again after each frame.
 */
#include "capturereplay.h"

#include "eventlog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

CaptureReplay::CaptureReplay(EventLog &log, DeviceTable &table, TelegramStore &rowTlg, QObject *parent)
    : QObject(parent), m_log(log), m_table(table), m_rowTlg(rowTlg)
{
    setTimer(std::make_unique<EventLoopReplayTimer>());
}

CaptureReplay::~CaptureReplay() = default;

void CaptureReplay::setTimer(std::unique_ptr<ReplayTimer> timer)
{
    // The start moment was read from the current timer's clock, so another clock during a replay
    // would make the due times meaningless.
    if (isRunning())
        return;
    m_timer = std::move(timer);
    m_timer->setWakeHandler([this] { wake(); });
}

std::optional<QString> CaptureReplay::start(const QString &path, ReplayPace pace)
{
    return start(std::make_unique<QFile>(path), QDir::toNativeSeparators(path), pace);
}

std::optional<QString> CaptureReplay::start(std::unique_ptr<QIODevice> device, const QString &name,
                                            ReplayPace pace)
{
    if (isRunning())
        return QStringLiteral("a replay is running");
    if (!device->open(QIODevice::ReadOnly))
        return device->errorString();
    // The reader keeps a reference to the device object, which stays valid when the unique_ptr is
    // moved below. Both stay local until the header is accepted, so a refused start leaves the
    // members, including the last replay's counts, as they were.
    auto reader = std::make_unique<CaptureReader>(*device);
    if (auto refusal = reader->readHeader())
        return refusal;

    m_device = std::move(device);
    m_reader = std::move(reader);
    m_pace = pace;
    m_pending.reset();
    m_startedAt = m_timer->elapsed();
    m_recordedOffset = 0;
    m_lastRecorded.reset();
    m_lastLink.clear();
    m_lastBus.reset();
    m_frames = 0;
    m_malformed = 0;
    m_log.LogPrint(QStringLiteral("START replay of %1, %2")
                       .arg(name, pace == ReplayPace::AtOnce ? QStringLiteral("at once")
                                                             : QStringLiteral("at the recorded pace")));
    // The first slice waits for the event loop, so the caller has its result before any frame or
    // end is signalled.
    m_timer->wakeAfter(0);
    return std::nullopt;
}

void CaptureReplay::cancel()
{
    if (isRunning())
        finish(true);
}

void CaptureReplay::wake()
{
    if (!isRunning())
        return;
    const qint64 sliceStart = m_timer->elapsed();
    for (int lines = 0; lines < SliceLines; ++lines) {
        // A frame held back by an earlier slice goes first; a new line is read only when none is
        // waiting.
        if (!m_pending) {
            CaptureReader::Entry entry = m_reader->next();
            if (entry.kind == CaptureReader::Entry::Kind::End) {
                finish(false);
                return;
            }
            if (entry.kind == CaptureReader::Entry::Kind::Malformed)
                reportMalformed(entry);
            if (entry.kind != CaptureReader::Entry::Kind::Frame)
                continue;
            const qint64 recorded = entry.frame.time.toMSecsSinceEpoch();
            // Only forward steps add up. Frames recorded at 1000, 1225, 900 and 1000 ms get the
            // offsets 0, 225, 225 and 325: the step back adds nothing, and the next gap is
            // measured from 900.
            if (m_lastRecorded && recorded > *m_lastRecorded)
                m_recordedOffset += recorded - *m_lastRecorded;
            m_lastRecorded = recorded;
            m_pending = std::move(entry.frame);
        }
        if (m_pace == ReplayPace::Recorded) {
            const qint64 now = m_timer->elapsed();
            // Due times count from the start of the replay, not from the previous frame, so delays
            // do not add up. Started at 50 with offset 225, a frame is due at 275; at 200 the
            // timer is asked for 75 ms more. A late frame is replayed at once.
            const qint64 due = m_startedAt + m_recordedOffset;
            if (due > now) {
                m_timer->wakeAfter(due - now);
                return;
            }
        }
        // Taken out of the member first, since a handler that cancels resets the pending frame
        // while this one is still in use.
        const CaptureFrame frame = std::move(*m_pending);
        m_pending.reset();
        replayFrame(frame);
        // A handler of the frame may have cancelled the replay.
        if (!isRunning())
            return;
        // Checked after a frame, so a slice with a frame due makes progress however slow that
        // frame was. Ignored and malformed lines skip this check and count only towards the line
        // limit.
        if (m_timer->elapsed() - sliceStart >= SliceTime.count())
            break;
    }
    m_timer->wakeAfter(0);
}

std::optional<QString> CaptureReplay::checkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return CaptureReader(file).readHeader();
}

void CaptureReplay::replayFrame(const CaptureFrame &frame)
{
    // What the frame writes to the log is stamped with the time it was recorded at.
    m_log.setStampTime(frame.time.time());
    const auto stampNow = qScopeGuard([this] { m_log.setStampTime(std::nullopt); });
    // Both remembered values are cleared at the start, and an empty optional equals no bus, so the
    // first frame always gets this line.
    if (frame.link != m_lastLink || frame.busMode != m_lastBus) {
        m_lastLink = frame.link;
        m_lastBus = frame.busMode;
        const QString bus = frame.busMode == BusMode::Unknown
                                ? QStringLiteral("bus not known")
                                : QString::fromLatin1(CaptureFormat::busName(frame.busMode) + " bus");
        m_log.LogPrint(QStringLiteral("recorded on %1, %2").arg(frame.link, bus));
    }
    HandledFrame handled =
        handleSessionFrame(frame.payload, frame.payload.size(), frame.busMode, m_log, m_table, m_rowTlg);
    handled.recorded = frame.time;
    handled.recordedLink = frame.link;
    ++m_frames;
    emit frameReplayed(handled);
}

void CaptureReplay::reportMalformed(const CaptureReader::Entry &entry)
{
    ++m_malformed;
    if (m_malformed <= ListedMalformed)
        m_log.LogPrint(QStringLiteral("capture line %1 skipped: %2").arg(entry.lineNumber).arg(entry.reason));
    // The 100th malformed line is listed and followed by this notice; from the 101st on only the
    // count grows.
    if (m_malformed == ListedMalformed)
        m_log.LogPrint(QStringLiteral("further malformed lines are counted, not listed"));
}

void CaptureReplay::finish(bool cancelled)
{
    m_timer->cancel();
    // The reader reports a read failure as a plain end, so the file's own error tells the two
    // apart. It has to be asked before the device is released.
    if (!cancelled) {
        if (const auto *file = qobject_cast<QFileDevice *>(m_device.get());
            file && file->error() != QFileDevice::NoError)
            m_log.LogPrint(
                QStringLiteral("the capture could not be read to its end: %1").arg(file->errorString()));
    }
    // The reader goes before the device it refers to. From here the replay no longer counts as
    // running, so a handler of the finished signal can start another.
    m_reader.reset();
    m_device.reset();
    m_pending.reset();
    m_log.LogPrint(QStringLiteral("END replay%1: %2 frames, %3 malformed lines skipped")
                       .arg(cancelled ? QStringLiteral(" (cancelled)") : QString())
                       .arg(m_frames)
                       .arg(m_malformed));
    emit finished();
}
