// Writing a capture: the header, then each frame on the disk as soon as it is appended (a crash loses at
// most the frame being written); a failing write is reported once and ends the recording; and what the
// recorder writes names the link of the moment and the bus each frame was decoded for.

#include "capturefixture.h"
#include "capturereader.h"
#include "capturerecorder.h"
#include "capturewriter.h"
#include "gatewaylink.h"
#include "recordingfrontend.h"
#include "sessionframe.h"
#include "testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

HandledFrame handled(const QByteArray &payload, BusMode busMode, qint64 announced = -1)
{
    HandledFrame frame;
    frame.payload = payload;
    frame.busMode = busMode;
    frame.announced = announced < 0 ? payload.size() : announced;
    return frame;
}

// A device that takes `room` bytes and then fails every write, as a full disk does. It counts its write
// calls in `writes`, which outlives it: the writer deletes the device when it gives up.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room, int *writes = nullptr) : m_room(room), m_writes(writes) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_writes)
            ++*m_writes;
        if (qint64(m_written.size()) + size > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written.append(data, size);
        return size;
    }

private:
    qint64 m_room;
    int *m_writes;
    QByteArray m_written;
};

} // namespace

class TestCaptureWriter : public QObject
{
    Q_OBJECT

private slots:
    void eachFrameIsOnTheDiskAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file, longer than what replaces it\n");
        }
        CaptureWriter writer;
        QVERIFY(!writer.open(path));
        QVERIFY(writer.isOpen());
        QCOMPARE(TestFiles::read(path), CaptureFormat::header());

        const CaptureFrame first =
            frameAt("2026-12-16T01:47:00.123+01:00", "COM2 /dev/ttyUSB0", BusMode::Knx, "BC11010B13E100812B");
        const CaptureFrame second =
            frameAt("2026-12-16T01:47:00.124+01:00", "UDP 10.0.0.2:52056", BusMode::Scs,
                    "A8310012"
                    "0023A3");
        QVERIFY(!writer.append(first));
        // Read by another handle while the writer is still open: nothing waits in a buffer.
        QCOMPARE(TestFiles::read(path), CaptureFormat::header() + CaptureFormat::formatLine(first));
        QVERIFY(!writer.append(second));
        QCOMPARE(writer.framesWritten(), 2);
        writer.close();
        QVERIFY(!writer.isOpen());
        QCOMPARE(TestFiles::read(path), CaptureFormat::header() + CaptureFormat::formatLine(first) +
                                            CaptureFormat::formatLine(second));

        // And it reads back as it was written.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        CaptureReader reader(file);
        QVERIFY(!reader.readHeader());
        QList<CaptureFrame> frames;
        for (auto entry = reader.next(); entry.kind != CaptureReader::Entry::Kind::End;
             entry = reader.next()) {
            if (entry.kind == CaptureReader::Entry::Kind::Frame)
                frames.append(entry.frame);
        }
        QCOMPARE(frames, (QList<CaptureFrame>{first, second}));
    }

    void aFailedWriteIsReportedOnce()
    {
        CaptureWriter writer;
        const qint64 room = CaptureFormat::header().size() + 100;
        int writes = 0;
        QVERIFY(!writer.open(std::make_unique<FullDevice>(room, &writes)));
        const CaptureFrame frame =
            frameAt("2026-12-16T01:47:00.123+01:00", "COM1 /dev/ttyS0", BusMode::Knx, "BC11010B13E100812B");
        QVERIFY(!writer.append(frame)); // its 77 bytes still fit, twice that does not
        const std::optional<QString> failure = writer.append(frame);
        QVERIFY(failure);
        QVERIFY2(failure->contains(u"No space left"), qPrintable(*failure));
        QVERIFY(!writer.isOpen());
        const int writesBefore = writes;
        for (int i = 0; i < 5; ++i)
            QVERIFY(!writer.append(frame));
        QCOMPARE(writes, writesBefore); // device closed and dropped: nothing tried again
        QCOMPARE(writer.framesWritten(), 1);
    }

    void aFileThatCannotBeMadeIsRefused()
    {
        QTemporaryDir dir;
        CaptureWriter writer;
        const std::optional<QString> failure = writer.open(dir.filePath(QStringLiteral("gone/site.txt")));
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QVERIFY(!writer.isOpen());
        // A device that takes nothing: the header fails, the open with it.
        QVERIFY(writer.open(std::make_unique<FullDevice>(0)));
        QVERIFY(!writer.isOpen());
    }

    void recorderNamesTheLinkOfTheMomentAndTheFramesBus()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec.txt"));
        AppState state;
        EventLog log;
        RecordingFrontend frontend;
        GatewayLink link(state, log, frontend, UdpPorts{0, 52056});
        link.modComm().setDevicePath(3, QStringLiteral("/dev/ttyACM0"));
        link.setGatewayAddress(QStringLiteral("192.168.7.9"));
        CaptureRecorder recorder(state, link);
        const QDateTime at =
            QDateTime::fromString(QStringLiteral("2026-12-16T01:47:00.123+01:00"), Qt::ISODateWithMs);
        recorder.setClock([&at] { return at; });

        QVERIFY(!recorder.record(handled("\xCC", BusMode::Knx))); // not recording: nothing, and no file
        QVERIFY(!QFile::exists(path));
        QVERIFY(!recorder.start(path));
        state.commPort = 3;
        QVERIFY(!recorder.record(handled("\xCC", BusMode::Knx)));
        state.commPort = CommPort::Udp;
        state.busMode = BusMode::Knx; // the bus of the frame is what counts
        QVERIFY(!recorder.record(handled("\xA5", BusMode::Scs)));
        // Cut short, it is recorded as it came; cut before its first byte, there is nothing to record.
        QVERIFY(!recorder.record(handled("\xA8\x31", BusMode::Scs, 7)));
        QVERIFY(!recorder.record(handled({}, BusMode::Scs, 7)));
        recorder.stop();
        QVERIFY(!recorder.record(handled("\xA5", BusMode::Scs)));
        QCOMPARE(recorder.framesRecorded(), 3);
        QCOMPARE(TestFiles::read(path),
                 CaptureFormat::header() +
                     "2026-12-16T01:47:00.123+01:00\tCOM3 /dev/ttyACM0\tKNX\tCC\n"
                     "2026-12-16T01:47:00.123+01:00\tUDP 192.168.7.9:52056\tSCS\tA5\n"
                     "2026-12-16T01:47:00.123+01:00\tUDP 192.168.7.9:52056\tSCS\tA8 31\n");
        QCOMPARE(log.toBytes(), QByteArray()); // the recorder writes nothing into the log
    }
};

QTEST_GUILESS_MAIN(TestCaptureWriter)
#include "tst_capturewriter.moc"
