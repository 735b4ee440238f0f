#include "simclient.h"
#include <csignal>

#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>

using namespace SimClient;

namespace {
// Opens the simulator's serial line as the tool does: QSerialPort on the symlink, 115200 8N1.
bool openPort(QSerialPort &port, const QString &path)
{
    port.setPortName(path);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // On a pseudo-terminal some line settings fail with "Inappropriate ioctl"; the port works regardless.
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.clearError();
    return true;
}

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

} // namespace

// pontebox-sim's serial line: a pseudo-terminal behind a symlink.
class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void probeAcrossReopening()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
        SimProcess sim({"--no-udp", "--no-tcp", "--pty", link});
        QVERIFY2(sim.start(), sim.errors().constData());
        QCOMPARE(sim.readyLine, QStringLiteral("pontebox-sim ready pty=") + link);
        QVERIFY(QFileInfo(link).isSymLink());

        for (int round = 0; round < 3; ++round) {
            QSerialPort port;
            QVERIFY2(openPort(port, link), qPrintable(port.errorString()));
            port.write("@q");
            QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
            port.close();
            QTest::qWait(250); // the tool comes back after a while
        }
        QCOMPARE(sim.stop(), 0);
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
        for (const QByteArray &step :
             {QByteArray("@"), QByteArray(1, 22), QByteArray("@MX"), QByteArray("@F0"), QByteArray("@b"),
              QByteArray("@Y0"), QByteArray("@l")}) {
            port.write(step);
            port.waitForBytesWritten(WaitMs);
            if (step != "@")
                replies += readUntil(port, 1);
        }
        QCOMPARE(replies, QByteArray("kkkkkk"));
        port.write("@W" + QByteArray(1, 7) + QByteArray::fromHex("A83100120023A3"));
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
            QCOMPARE(readUntil(port, 15).left(15), QByteArray("qkKNX 2.1kkkkkk"));
            QVERIFY(readUntil(port, 15 + 20).size() >= 20); // traffic flows
        }
        // The tool is away for a while; the bus goes on. Coming back, the first thing it reads is the
        // reply to its probe, not traffic left over from before (it does not flush here on purpose).
        QTest::qWait(300);
        QSerialPort port;
        QVERIFY(openPort(port, link));
        port.write("@q");
        QCOMPARE(readUntil(port, 9), QByteArray("qkKNX 2.1"));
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
        QCOMPARE(readUntil(port, 6), QByteArray::fromHex("050020002020"));

        QByteArray data(64, '\0');
        for (int i = 0; i < 64; ++i)
            data[i] = char(200 + i);
        const QByteArray frames = firmwareBlock(4672, data);
        // Header, eight data frames, trailer: one write each, as the tool does on a serial port.
        const QList<int> sizes{7, 11, 11, 11, 11, 11, 11, 11, 11, 6};
        qsizetype at = 0;
        for (int size : sizes) {
            port.write(frames.mid(at, size));
            port.waitForBytesWritten(WaitMs);
            at += size;
        }
        QCOMPARE(at, frames.size());
        QCOMPARE(readUntil(port, 6), QByteArray::fromHex("050020002020"));
        port.write(QByteArray::fromHex("030A0780"));
        QVERIFY(waitUntil([&] { return QFileInfo(image).size() == 63488; }));
        const QByteArray written = readFile(image);
        QCOMPARE(written.mid(4672, 64), data);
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
        QVERIFY(!sim.start());
        QCOMPARE(sim.exitCode(), 1);
        QVERIFY(sim.errors().contains("not a symlink"));
        QCOMPARE(readFile(path), QByteArray("keep me"));
    }

    void replacesAStaleSymlink()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyGateway");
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
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestSimPty)
#include "tst_simpty.moc"
