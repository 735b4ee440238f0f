/*
 * Runs the simulator as a separate process with its serial line on a symlink in a temporary
 * folder, and talks to it as a serial tool would. Most tests open the link through openPort(),
 * send "@q" and compare the exact reply; some use the plain POSIX calls, to see or leave line
 * settings that QSerialPort would change. As the simulator is another process, its effects are
 * polled for with waitUntil(), either in the bytes read or in its transcript, errors or image
 * file. Tests that expect silence wait a fixed time instead. Closing and reopening the port is
 * part of what is tested, so the scope of a port object matters.
 */
#include "simclient.h"
#include <csignal>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace SimClient;

namespace {
// Opens the simulator's serial line as the tool does: QSerialPort on the symlink, 115200 8N1.
bool openPort(QSerialPort &port, const QString &path)
{
    // The results of the setters are ignored, so true means only that the port opened.
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // On a pseudo-terminal some line settings fail with "Inappropriate ioctl"; the port works regardless.
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    // Forgets the errors those setters may have left, so that a later look at port.error() shows
    // only what happened since.
    port.clearError();
    return true;
}

// Gathers bytes until at least `size` have come or WaitMs is over. A timeout is not reported: the
// result is then just shorter. It can also be longer, and the surplus is not put back, so callers
// either compare the whole result or cut it with left().
QByteArray readUntil(QSerialPort &port, qsizetype size)
{
    QByteArray got;
    waitUntil(
        [&] {
            got += port.readAll();
            return got.size() >= size;
        },
        WaitMs, &port);
    return got;
}

// One link frame: its length byte and as many bytes as that announces.
QByteArray readFrame(QSerialPort &port)
{
    // The first read may already bring more than the length byte, so only the rest is asked for:
    // with a length of 5 and 3 bytes in hand, 1 + 5 - 3 = 3 more.
    QByteArray got = readUntil(port, 1);
    if (!got.isEmpty() && got.size() < 1 + quint8(got[0]))
        got += readUntil(port, 1 + quint8(got[0]) - got.size());
    return got;
}

} // namespace

// pontebox-sim's serial line: a pseudo-terminal behind a symlink.
class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void probeAcrossReopening()
    {
        // Declared before the simulator, so it is destroyed after it: the folder with the link is
        // still there while the process is being ended.
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link});
        QVERIFY2(sim.start(), sim.errors().constData());
        // With UDP and TCP switched off the ready line names the serial link alone.
        QCOMPARE(sim.readyLine, QStringLiteral("pontebox-sim ready pty=") + link);
        QVERIFY(QFileInfo(link).isSymLink());

        // Every round uses a new port object on the same link, so the simulator has to survive a
        // close and serve the next opening with the same path.
        for (int round = 0; round < 3; ++round) {
            QSerialPort port;
            QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
            port.write("@q");
            QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
            port.close();
            QTest::qWait(250); // the tool comes back after a while
        }
        QCOMPARE(sim.stop(), 0);
        // exists() follows the link and is also false when only the target is gone; isSymLink()
        // shows that the link itself was removed.
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }

    void sessionAndWriteOverSerial()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--bus", "scs", "--rate", "0"});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkSCS 2.1"));
        QByteArray replies;
        // Seven writes but six replies: the bare "@" is not answered, and the byte 22 after it
        // brings the first k.
        for (const QByteArray &step :
             {QByteArray("@"), QByteArray(1, 22), QByteArray("@MX"), QByteArray("@F0"), QByteArray("@b"),
              QByteArray("@Y0"), QByteArray("@l")}) {
            port.write(step);
            // Pushes the step out now. Nothing is read after the bare "@", so without this it
            // could still be in the port's buffer when the next byte is added.
            port.waitForBytesWritten(WaitMs);
            if (step != "@")
                replies += readUntil(port, 1);
        }
        QCOMPARE(replies, QByteArray("kkkkkk"));
        // A sound telegram of 7 bytes: its check byte is the XOR of the four before it, 31 ^ 00 ^
        // 12 ^ 00 = 23.
        port.write("@W" + QByteArray(1, 7) + QByteArray::fromHex("A83100120023A3"));
        // 17 bytes are one k and two frames of 8: the telegram as written, then a second one with
        // check byte B8 ^ 31 ^ 12 ^ 00 = 9B. Both sides are turned into hex so that a mismatch can
        // be read.
        QCOMPARE(readUntil(port, 17).toHex(' '), ("k" + QByteArray::fromHex("07A83100120023A3"
                                                                            "07A8B83112009BA3"))
                                                     .toHex(' '));
    }

    void reopeningFindsNoStaleTraffic()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--rate", "500"});
        QVERIFY(sim.start());
        {
            QSerialPort port;
            QVERIFY(openPort(port, link));
            port.write("@q@");
            port.waitForBytesWritten(WaitMs);
            port.write(QByteArray(1, 22));
            port.write("@MX@F0@b@Y0@l");
            // 9 bytes of probe reply and 6 acknowledgements. Frames may follow at once at this
            // rate and come in the same read, hence left(15).
            QCOMPARE(readUntil(port, 15).left(15), QByteArray("qkKNX 2.1kkkkkk"));
            QVERIFY(readUntil(port, 15 + 20).size() >= 20); // traffic flows
        }
        // The tool is away for a while; the bus goes on. Coming back, the first thing it reads is the
        // reply to its probe, not traffic left over from before (it does not flush here on purpose).
        QTest::qWait(300);
        // The first port went out of scope above and was closed by that; this one is a new peer to
        // the simulator.
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
        // Long enough for frames to show up at this rate if the old session were still open.
        QTest::qWait(200);
        QCOMPARE(port.readAll(), QByteArray()); // and the new peer has no open session
        QVERIFY(sim.errors().contains("pty: port closed"));
    }

    void firmwareInTenWrites()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        const QString image = dir.filePath("image.bin");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--firmware-out", image, "--rate", "50"});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
        port.write(QByteArray("@") + char(17));
        // One frame: the length byte 5 and five bytes. The block below is sent only after it has
        // come.
        QCOMPARE(readUntil(port, 6), QByteArray::fromHex("050020002020"));

        QByteArray data(64, '\0');
        for (int i = 0; i < 64; ++i)
            data[i] = char(200 + i);
        // The offset goes in low byte first: 4672 is hex 1240, sent as 40 12. The values run from
        // 200 and wrap after 255, so they end with 0 to 7 and contain FF exactly once.
        const QByteArray frames = firmwareBlock(4672, data);
        // Header, eight data frames, trailer: one write each, as the tool does on a serial port.
        const QList<int> sizes{7, 11, 11, 11, 11, 11, 11, 11, 11, 6};
        // Where the next write starts. The sizes add up to 7 + 8 * 11 + 6 = 101, and the check
        // after the loop proves that no byte of the block was left out.
        qsizetype at = 0;
        for (int size : sizes) {
            port.write(frames.mid(at, size));
            port.waitForBytesWritten(WaitMs);
            at += size;
        }
        QCOMPARE(at, frames.size());
        // The verdict is read before anything else is sent. Bytes beyond the one frame would give
        // "?" and fail here too.
        QCOMPARE(verdict(readFrame(port)), QStringLiteral("accept"));
        port.write(QByteArray::fromHex("030A0780"));
        // A new QFileInfo is made on every turn, since one that is kept may go on giving the size
        // it first saw.
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        const QByteArray written = readFile(image);
        QCOMPARE(written.mid(4672, 64), data);
        // Outside the block the image is filled with FF: 63488 - 64 bytes, plus the one FF in the
        // data, makes 63425.
        QCOMPARE(written.count(char(0xFF)), 63488 - 64 + data.count(char(0xFF)));
        // Back in command mode; no traffic, as no session was opened.
        port.write("@b");
        QCOMPARE(readUntil(port, 1), QByteArray("k"));
    }

    void neverReplacesAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("notalink");
        QVERIFY(writeFile(path, "keep me"));
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", path});
        // The refusal happens at the start: the program ends with code 1 instead of printing its
        // ready line, and the file keeps its contents.
        QVERIFY(!sim.start());
        QCOMPARE(sim.exitCode(), 1);
        QVERIFY(sim.errors().contains("not a symlink"));
        QCOMPARE(readFile(path), QByteArray("keep me"));
    }

    void replacesAStaleSymlink()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        // The target does not exist, so this is a dangling link such as a run that was killed
        // could leave. Unlike the plain file above, it may be replaced.
        QVERIFY(QFile::link(dir.filePath("gone"), link));
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
    }

    void interruptEndsCleanly()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim(freeLinks() + QStringList{"--pty", link});
        QVERIFY(sim.start());
        QVERIFY(sim.udpPort != 0 && sim.tcpPort != 0);
        QVERIFY(QFileInfo(link).isSymLink());
        ::kill(pid_t(sim.process().processId()), SIGINT);
        // By default SIGINT would end the process on the spot and leave the link in place. Code 0
        // and the missing link show that the signal is handled.
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void lineSettings_data()
    {
        // A row gives the settings, whether the probe still gets its exact reply, and the text
        // expected in the transcript. The last two are independent: a setting can be reported as
        // wrong although the bytes come through.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("flowControl");
        QTest::addColumn<bool>("answered"); // the probe gets its reply unharmed
        QTest::addColumn<QByteArray>("error");
        // The flow control values are kept as int so that the column needs no type of its own, and
        // are cast back in the test.
        const int none = QSerialPort::NoFlowControl;
        QTest::newRow("115200 8N1") << QStringList{} << 115200 << 1 << none << true << QByteArray();
        QTest::newRow("9600") << QStringList{} << 9600 << 1 << none << false << QByteArray("9600 baud");
        QTest::newRow("57600") << QStringList{} << 57600 << 1 << none << false << QByteArray("57600 baud");
        // A second stop bit garbles nothing on a real line either; it is still not the gateway's setting.
        QTest::newRow("two stop bits")
            << QStringList{} << 115200 << 2 << none << true << QByteArray("2 stop bits");
        // The gateway never raises CTS: the tool's bytes never leave.
        QTest::newRow("RTS/CTS") << QStringList{} << 115200 << 1 << int(QSerialPort::HardwareControl) << false
                                 << QByteArray("RTS/CTS flow control");
        QTest::newRow("XON/XOFF") << QStringList{} << 115200 << 1 << int(QSerialPort::SoftwareControl) << true
                                  << QByteArray("XON/XOFF flow control");
        // The same 9600 baud as above, now answered: the option stops the garbling but not the
        // report.
        QTest::newRow("9600, lenient")
            << QStringList{"--lenient"} << 9600 << 1 << none << true << QByteArray("9600 baud");
    }
    void lineSettings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, baud);
        QFETCH(int, stopBits);
        QFETCH(int, flowControl);
        QFETCH(bool, answered);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(QStringList{"--no-udp", "--no-tcp", "--pty", link, "--transcript", transcript} +
                       arguments);
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        // openPort() has set the proper values; the row's values replace them before the first
        // byte is written.
        port.setBaudRate(baud);
        port.setStopBits(QSerialPort::StopBits(stopBits));
        port.setFlowControl(QSerialPort::FlowControl(flowControl));
        port.clearError();
        port.write("@q");
        QByteArray got;
        // Waits half a second instead of WaitMs, because in the rows without an answer the whole
        // time passes.
        waitUntil(
            [&] {
                got += port.readAll();
                return got.size() >= 9;
            },
            500, &port);
        // Only equality with the exact reply counts, so silence and garbled bytes are both taken
        // as not answered.
        QCOMPARE(got == "qkKNX 2.1", answered);
        // An empty text marks the one row with the right settings, which must not cause a single
        // protocol error.
        if (error.isEmpty()) {
            QCOMPARE(sim.protocolErrors(), 0);
            return;
        }
        QVERIFY(waitUntil([&] { return readFile(transcript).contains("!! protocol error: line settings"); }));
        QVERIFY2(readFile(transcript).contains(error), readFile(transcript).constData());
        // Once for these settings, however many chunks cross; garbled bytes are no commands either.
        port.write("@q");
        QTest::qWait(100);
        QCOMPARE(readFile(transcript).count("!! protocol error: line settings"), 1);
        // Only a lower bound, as the number of errors besides the one for the settings is left
        // open.
        QVERIFY(sim.protocolErrors() >= 1);
    }

    void serialBreaches_data()
    {
        QTest::addColumn<QByteArray>("breach");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("line end") << QByteArray("@b\r\n") << QByteArray("bytes that start no command: 0D 0A");
        QTest::newRow("keep-alive") << QByteArray("@Keep_alive")
                                    << QByteArray("@Keep_alive, which has no place on this link");
    }
    void serialBreaches()
    {
        QFETCH(QByteArray, breach);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--transcript", transcript});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        // Sent in one write, so that "@MX" follows the breach without a pause.
        port.write(breach + "@MX");
        QVERIFY(waitUntil([&] { return readFile(transcript).contains("!! protocol error: " + error); }));
        QTest::qWait(400);
        QByteArray before = port.readAll();
        // In the first row "@b" may bring one k of its own; a second one right after it would mean
        // that "@MX" was answered as well.
        QVERIFY(!before.contains("kk")); // "@MX" behind the breach was lost
        // The same command sent after the pause is answered, so a breach costs what came with it
        // and not the connection.
        port.write("@MX");
        QCOMPARE(readUntil(port, 1), QByteArray("k"));
    }

    void portStartsAsAfterBootAndKeepsItsSettings()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link});
        QVERIFY(sim.start());
        const QByteArray path = QFile::encodeName(link);
        // Opened without QSerialPort, which would make the line raw and hide the state tested
        // here. O_NOCTTY keeps the terminal from becoming the controlling one of the test, and
        // O_NONBLOCK lets the read loop below poll.
        const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        termios t{};
        QCOMPARE(::tcgetattr(fd, &t), 0);
        QCOMPARE(::cfgetospeed(&t), speed_t(B9600));
        // Line editing, echo, output processing and XON/XOFF are on, as on a terminal nobody has
        // set up yet.
        QVERIFY((t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_oflag & OPOST) && (t.c_iflag & IXON));
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        QCOMPARE(::tcsetattr(fd, TCSANOW, &t), 0);
        ::close(fd);
        QTest::qWait(250); // the tool comes back after a while
        // The next open finds what the last one left, and the line works without setting it again.
        const int again = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(again >= 0);
        QCOMPARE(::tcgetattr(again, &t), 0);
        QCOMPARE(::cfgetospeed(&t), speed_t(B115200));
        // Checked before anything is written: the raw mode and the rate outlived the close.
        QVERIFY(!(t.c_lflag & (ICANON | ECHO)) && !(t.c_oflag & OPOST));
        QCOMPARE(::write(again, "@q", 2), ssize_t(2));
        QByteArray got;
        // There is no QIODevice to wait on here, so waitUntil() runs the event loop between reads.
        // With nothing to read, read() returns -1 and the loop goes on.
        waitUntil([&] {
            char buffer[64];
            const ssize_t n = ::read(again, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            return got.size() >= 9;
        });
        ::close(again);
        QCOMPARE(got, QByteArray("qkKNX 2.1"));
        // The rate and raw mode left by the first opening are the right ones, so no line settings
        // error is counted.
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void toolThatNeverSetsTheLine_data()
    {
        QTest::addColumn<bool>("qtPort"); // QSerialPort makes the line raw, but leaves the rate
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("rate left at 9600") << true << QByteArray("9600 baud");
        QTest::newRow("line mode left on") << false << QByteArray("canonical input, echo");
    }
    void toolThatNeverSetsTheLine()
    {
        QFETCH(bool, qtPort);
        QFETCH(QByteArray, error);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--transcript", transcript});
        QVERIFY(sim.start());
        QSerialPort port;
        // Stays -1 in the QSerialPort row, where nothing has to be closed by hand at the end.
        int fd = -1;
        if (qtPort) {
            // openPort() is avoided on purpose, as it would set the rate that this row wants left
            // alone.
            port.setPortName(link);
            QVERIFY(port.open(QIODevice::ReadWrite));
            port.write("@q");
            port.waitForBytesWritten(WaitMs);
        } else {
            fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "@q", 2), ssize_t(2));
        }
        QVERIFY(waitUntil([&] { return readFile(transcript).contains("!! protocol error: line settings"); }));
        QVERIFY2(readFile(transcript).contains(error), readFile(transcript).constData());
        // What the gateway read was garbled: no probe was answered.
        QVERIFY(!readFile(transcript).contains("qkKNX"));
        if (fd >= 0)
            ::close(fd);
    }

    void bytesTakeTheirTimeOnTheWire()
    {
        // 400 commands of 3 bytes cross in no less than 1200 bytes' time, 104 ms at 115200 baud.
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        QElapsedTimer clock;
        // Started before the write, so that the whole crossing is measured.
        clock.start();
        port.write(QByteArray("@MX").repeated(400));
        // One k for each of the 400 commands: none is lost or doubled when they arrive as one long
        // run.
        QCOMPARE(readUntil(port, 400), QByteArray(400, 'k'));
        // At 8N1 a byte takes ten bits, so 1200 * 10 / 115200 is a little over 104 ms. It is a
        // lower bound only, and a slow machine cannot break it.
        QVERIFY2(clock.elapsed() >= 104, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(sim.protocolErrors(), 0);
    }

    void closingRightAfterWritingGarbles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("waitBeforeClose"); // ms
        QTest::addColumn<bool>("garbled");
        // 300 bytes take 26 ms to cross; closing restores the port after boot (9600 baud) meanwhile.
        QTest::newRow("closed at once") << QStringList{} << 0 << true;
        // 500 ms is far more than the 26 ms the bytes need, so the restored rate no longer meets
        // any of them.
        QTest::newRow("closed once the bytes are over") << QStringList{} << 500 << false;
        QTest::newRow("closed at once, no wire time") << QStringList{"--no-wire-time"} << 0 << false;
    }
    void closingRightAfterWritingGarbles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, waitBeforeClose);
        QFETCH(bool, garbled);
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        const QString transcript = dir.filePath("t.txt");
        SimProcess sim(QStringList{"--no-udp", "--no-tcp", "--pty", link, "--transcript", transcript} +
                       arguments);
        QVERIFY(sim.start());
        {
            QSerialPort port;
            QVERIFY(openPort(port, link));
            port.write(QByteArray("@MX").repeated(100));
            // This waits until the bytes are handed to the terminal, not until they have crossed
            // the simulated wire; the close below can still catch them on their way.
            QVERIFY(port.waitForBytesWritten(WaitMs));
            // The first answer shows that the gateway has read them: a simulator held up until the port had
            // closed could not tell when they were written.
            QVERIFY(!readUntil(port, 1).isEmpty());
            QTest::qWait(waitBeforeClose);
            port.close();
        }
        QVERIFY(waitUntil([&] { return readFile(transcript).contains("port closed"); }));
        // Gives errors that follow the close time to be counted before the total is read.
        QTest::qWait(100);
        if (garbled)
            QVERIFY(readFile(transcript).contains("9600"));
        // Works in both directions: garbled rows need at least one error, the others must have
        // none.
        QVERIFY2((sim.protocolErrors() > 0) == garbled, sim.errors().constData());
    }

    void stickyLineKeepsStreaming()
    {
        // The tool closes the port in the middle of a session; the gateway goes on, and the reopened port
        // gets traffic before anything was asked, then the probe reply somewhere among the frames.
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--rate", "200", "--sticky"});
        QVERIFY(sim.start());
        {
            QSerialPort port;
            QVERIFY(openPort(port, link));
            // The probe and the whole opening in one write, so the simulator has to cut the
            // commands apart itself.
            port.write(QByteArray("@q@") + char(22) + "@MX@F0@b@Y0@l");
            QCOMPARE(readUntil(port, 15).left(15), QByteArray("qkKNX 2.1kkkkkk"));
        }
        QTest::qWait(200);
        QSerialPort port;
        QVERIFY(openPort(port, link));
        // Nothing has been written on this port yet, so these 30 bytes can only come from the
        // session opened before.
        QByteArray got = readUntil(port, 30);
        QVERIFY(got.size() >= 30);
        port.write("@q");
        // The reply has no fixed place in the stream, so 200 bytes are gathered, about twenty
        // frames of ten bytes, and searched.
        got += readUntil(port, 200);
        QVERIFY(got.contains("qkKNX 2.1"));
        QVERIFY(!got.startsWith("qk"));
        QVERIFY(sim.errors().contains("the gateway goes on (sticky)"));
    }

    void terminalVanishesAndReturns()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link, "--control"});
        QVERIFY(sim.start());
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));

        QCOMPARE(sim.control("pty vanish"), QByteArray("ok pty vanish"));
        QVERIFY(!QFileInfo(link).isSymLink());
        // The tool's port hangs up under it.
        QVERIFY(waitUntil(
            [&] {
                // Writing and waiting give the port a chance to meet the hang-up, and what it
                // still reads is thrown away. openPort() cleared earlier errors, so one seen here
                // is new.
                port.write("@q");
                port.waitForReadyRead(20);
                port.readAll();
                return port.error() != QSerialPort::NoError;
            },
            WaitMs));
        port.close();
        // The port was closed first, as open() on a port that is still open fails anyway and would
        // prove nothing about the missing link.
        QVERIFY(!port.open(QIODevice::ReadWrite));

        QCOMPARE(sim.control("pty return"), QByteArray("ok pty return"));
        QVERIFY(QFileInfo(link).isSymLink());
        // A new port object on the same path: after the return the link works again without a
        // restart of the simulator.
        QSerialPort again;
        QVERIFY2(openPort(again, link), qPrintable(again.errorString()));
        again.write("@q");
        QCOMPARE(readUntil(again, 9), QByteArray("qkKNX 2.1"));
    }
};

QTEST_GUILESS_MAIN(TestSimPty)
#include "tst_simpty.moc"
