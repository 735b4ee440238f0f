/*
 * Runs the serial port module against a real terminal device and checks each call three ways: its
 * return code, the recorded failure text, and what the other end saw. A PseudoTerminal plays the
 * far end of the line; its slave path goes to ModComm through setDevicePath, which has to happen
 * before CommOpen. Bytes for the tool are queued by the pseudo-terminal's write, while bytes from
 * the tool come back through its received signal, so tests that look for those wait in QTRY macros
 * that turn the event loop. The tests about groups and access rights use ordinary files in a
 * temporary directory instead.
 */
#include "modcomm.h"
#include "pseudoterminal.h"
#include "testbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

// Lets a LineSettings travel through QVariant, which addColumn and QFETCH need for the settings
// columns.
Q_DECLARE_METATYPE(LineSettings)

namespace {

// No parity, 8 data bits, 1 stop bit, no flow control: the defaults.
const LineSettings GatewayLine{.baudRate = 115200};

// Text of the last recorded failure. The code that CommErrorMessage returns is dropped here, so
// openFailures, which checks that too, calls it directly.
QString messageOf(const ModComm &comm)
{
    QString message;
    comm.CommErrorMessage(message);
    return message;
}

} // namespace

// Tests share no state: each builds its own module and, where it needs one, its own
// pseudo-terminal. The pseudo-terminal is declared before the module, so it is destroyed after it
// and the device outlives the port that has it open.
class TestModComm : public QObject
{
    Q_OBJECT

private slots:
    void openFailures_data()
    {
        QTest::addColumn<qint16>("port");
        QTest::addColumn<QString>("device"); // "pty" for the test's pseudo-terminal
        QTest::addColumn<LineSettings>("settings");
        QTest::addColumn<QString>("before"); // "", "open here", "held elsewhere"
        QTest::addColumn<qint32>("code");
        QTest::addColumn<QString>("message"); // the whole message, or its start when it ends in "*"
        // What isOpen says after the failed CommOpen. A failure does not imply a closed port: two
        // of the rows expect true.
        QTest::addColumn<bool>("openAfter");

        QTest::newRow("missing device")
            << qint16(2) << "/nonexistent/ttyPonteva-modcomm" << GatewayLine << "" << 1
            << "Error (1): CommOpen (CreateFile) - " + qt_error_string(ENOENT) << false;
        // Ports 1 to 4 all get the working device, so in this row and the next only the port
        // number can cause the failure. The code is 1 as for a missing device; only the message
        // tells the two apart.
        QTest::newRow("port 5") << qint16(5) << "pty" << GatewayLine << "" << 1
                                << "Error (1): CommOpen - There is no port 5; the ports are 1 to 4." << false;
        QTest::newRow("port 0") << qint16(0) << "pty" << GatewayLine << "" << 1
                                << "Error (1): CommOpen - There is no port 0; the ports are 1 to 4." << false;
        // The second open is refused with -1, and the port opened first must stay open.
        QTest::newRow("port in use") << qint16(1) << "pty" << GatewayLine << "open here" << -1
                                     << "Error (-1): CommOpen - Port in use." << true;
        // The text after the dash comes from the system and is not pinned; the star limits the
        // check to the start of the message.
        QTest::newRow("device held by another program")
            << qint16(1) << "pty" << GatewayLine << "held elsewhere" << 2
            << "Error (2): CommOpen (CreateFile) - *" << false;
        // The device is open when the line refuses the settings: it stays held until the caller closes it.
        QTest::newRow("rate refused by the line") << qint16(4) << "pty" << LineSettings{.baudRate = 0} << ""
                                                  << 7 << "Error (7): CommOpen (SetCommState) - *" << true;
    }
    // Brings about the state named in `before`, makes the one open under test, then compares its
    // return code, the record it left and whether the port is held.
    void openFailures()
    {
        QFETCH(qint16, port);
        QFETCH(QString, device);
        QFETCH(LineSettings, settings);
        QFETCH(QString, before);
        QFETCH(qint32, code);
        QFETCH(QString, message);
        QFETCH(bool, openAfter);

        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The slave path exists only once the pseudo-terminal has been made, so the data rows
        // carry the word "pty" in its place.
        const QString path = device == u"pty" ? pty.slavePath() : device;
        ModComm comm;
        ModComm other;
        for (qint16 p = 1; p <= 4; ++p)
            comm.setDevicePath(p, path);
        // The same module opens the same port first, so the clash is within ModComm itself.
        if (before == u"open here")
            QCOMPARE(comm.CommOpen(port, QStringLiteral("COM%1").arg(port), GatewayLine), 0);
        // A second module stands for the other program: it shares nothing with `comm` but the
        // device path.
        if (before == u"held elsewhere") {
            other.setDevicePath(1, path);
            QCOMPARE(other.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);
        }

        QCOMPARE(comm.CommOpen(port, QStringLiteral("COM%1").arg(port), settings), code);
        QString text;
        QCOMPARE(comm.CommErrorMessage(text), code);
        // The star is cut off before comparing. "Error (2): CommOpen (CreateFile) - *" is 36
        // characters with its star, so the text must match the first 35 and be at least 37 long,
        // which a message with no description would fail.
        if (message.endsWith(u'*')) {
            QVERIFY2(text.startsWith(message.chopped(1)), qPrintable(text));
            QVERIFY2(text.size() > message.size(), "the description is missing");
        } else {
            QCOMPARE(text, message);
        }
        QCOMPARE(comm.isOpen(port), openAfter);
        // A port the module holds can be closed and opened again properly.
        if (openAfter) {
            QCOMPARE(comm.CommClose(port), 0);
            QVERIFY(!comm.isOpen(port));
            // Reopens with GatewayLine and not with the row's settings, as the row with rate 0
            // would be refused again.
            QCOMPARE(comm.CommOpen(port, QStringLiteral("COM%1").arg(port), GatewayLine), 0);
        }
    }

    // The settings reach the line, whatever it held before.
    void openSetsTheLine_data()
    {
        QTest::addColumn<LineSettings>("settings");
        // Every field is written out, so this row does not lean on the defaults that GatewayLine
        // takes.
        const LineSettings gateway{115200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop,
                                   QSerialPort::NoFlowControl};
        // A pseudo-terminal always has 8 data bits and no parity.
        const LineSettings other{1200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::TwoStop,
                                 QSerialPort::NoFlowControl};
        QTest::newRow("the gateway's line") << gateway;
        QTest::newRow("another line") << other;
    }
    void openSetsTheLine()
    {
        QFETCH(LineSettings, settings);
        PseudoTerminal pty;
        // The line starts with a rate and a flow control that neither row asks for, so an open
        // that left either as it was would fail the comparison.
        QVERIFY(pty.setLine({9600, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::OneStop,
                             QSerialPort::HardwareControl}));
        ModComm comm;
        comm.setDevicePath(1, pty.slavePath());
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), settings), 0);
        // Read back from the terminal driver through the pseudo-terminal, not from anything
        // ModComm remembers.
        QCOMPARE(pty.line(), settings);
    }

    // CommErrorMessage reports the last failure, not the last call: a success does not clear the
    // record, so a caller must go by return values to learn whether a call worked.
    void failureRecordOutlivesSuccesses()
    {
        PseudoTerminal pty;
        ModComm comm;
        comm.setDevicePath(1, pty.slavePath());
        // Port 7 is out of range, which leaves a failure on record without touching the device.
        QCOMPARE(comm.CommOpen(7, QStringLiteral("COM7"), GatewayLine), 1);
        const QString failure = messageOf(comm);
        QCOMPARE(comm.CommClose(2), 0); // never opened: nothing to do, nothing recorded
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);
        QCOMPARE(comm.CommWrite(1, "x"), 1);
        QCOMPARE(messageOf(comm), failure);
    }

    void operationsOnPortsNotOpen_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<qint16>("port");
        QTest::addColumn<qint32>("result");
        QTest::addColumn<QString>("message");

        const QString notOpen = QStringLiteral("The port is not open.");
        const QString noPort = QStringLiteral("There is no port 9; the ports are 1 to 4.");
        // The results differ by operation. A read gives -1 for both a closed port and a port out
        // of range; a write gives -1 for the closed port but 0 for port 9; flush and close return
        // the error code itself.
        QTest::newRow("read, closed")
            << "read" << qint16(2) << -1 << "Error (10): CommRead (ClearCommError) - " + notOpen;
        QTest::newRow("write, closed")
            << "write" << qint16(2) << -1 << "Error (10): CommWrite (WriteFile) - " + notOpen;
        QTest::newRow("flush, closed")
            << "flush" << qint16(2) << 10 << "Error (10): CommFlush (PurgeComm) - " + notOpen;
        QTest::newRow("read, port 9") << "read" << qint16(9) << -1 << "Error (1): CommRead - " + noPort;
        QTest::newRow("write, port 9") << "write" << qint16(9) << 0 << "Error (1): CommWrite - " + noPort;
        QTest::newRow("flush, port 9") << "flush" << qint16(9) << 1 << "Error (1): CommFlush - " + noPort;
        QTest::newRow("close, port 9") << "close" << qint16(9) << 1 << "Error (1): CommClose - " + noPort;
    }
    void operationsOnPortsNotOpen()
    {
        QFETCH(QString, operation);
        QFETCH(qint16, port);
        QFETCH(qint32, result);
        QFETCH(QString, message);
        ModComm comm;
        // Filled beforehand so that the check at the end can tell whether a failed read empties
        // the caller's buffer.
        QByteArray data = "stale";
        qint32 got = 0;
        if (operation == u"read")
            got = comm.CommRead(port, data, 1);
        else if (operation == u"write")
            got = comm.CommWrite(port, "x");
        else if (operation == u"flush")
            got = comm.CommFlush(port);
        else
            got = comm.CommClose(port);
        QCOMPARE(got, result);
        QCOMPARE(messageOf(comm), message);
        if (operation == u"read")
            QVERIFY(data.isEmpty());
    }

    void readTakesWhatIsQueued_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<QList<int>>("reads");
        QTest::newRow("nothing queued") << 0 << QList<int>{0};
        // The third argument of CommRead does not cap the result: asked for 1, it hands out all 5.
        QTest::newRow("five bytes, asked for one") << 5 << QList<int>{5, 0};
        // One read hands out at most 1024 bytes, so 1031 queued come as 1024, then 7, then 0.
        QTest::newRow("more than one read") << 1024 + 7 << QList<int>{1024, 7, 0};
        QTest::newRow("exactly one read") << 1024 << QList<int>{1024, 0};
    }
    void readTakesWhatIsQueued()
    {
        QFETCH(int, queued);
        QFETCH(QList<int>, reads);
        PseudoTerminal pty;
        ModComm comm;
        comm.setDevicePath(1, pty.slavePath());
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);

        QByteArray sent;
        // Steps of 7 wrap within a byte (i = 37 gives 259, stored as 3) and go through all 256
        // values before repeating, so lost or swapped bytes show up in the final comparison.
        for (int i = 0; i < queued; ++i)
            sent.append(static_cast<char>(i * 7));
        pty.write(sent);
        // Waits for the whole amount first; a read made earlier could find only part of it and
        // miss the expected count.
        QTRY_COMPARE(comm.bytesQueued(1), qint64(queued));
        QByteArray got;
        for (int expected : reads) {
            QByteArray data;
            QCOMPARE(comm.CommRead(1, data, 1), expected);
            QCOMPARE(data.size(), expected);
            got += data;
        }
        QCOMPARE(got, sent);
        QCOMPARE(comm.bytesQueued(1), 0);
        // A closed port holds nothing to read.
        pty.write("late");
        QTRY_COMPARE(comm.bytesQueued(1), 4);
        QCOMPARE(comm.CommClose(1), 0);
        QCOMPARE(comm.bytesQueued(1), 0);
        // A port out of range counts as holding nothing.
        QCOMPARE(comm.bytesQueued(9), 0);
    }

    // Nothing on the way may translate, swallow or act on a byte, line ends and flow control
    // characters included. Port 3 is used in both directions.
    void everyByteValueBothWays()
    {
        PseudoTerminal pty;
        QByteArray atGateway;
        connect(&pty, &PseudoTerminal::received, this, [&](const QByteArray &b) { atGateway += b; });
        ModComm comm;
        comm.setDevicePath(3, pty.slavePath());
        QCOMPARE(comm.CommOpen(3, QStringLiteral("COM3"), GatewayLine), 0);

        const QByteArray all = everyByteValue();
        // One write per byte, so each value has to be reported as sent on its own.
        for (char byte : all)
            QCOMPARE(comm.CommWrite(3, QByteArray(1, byte)), 1);
        QTRY_COMPARE(atGateway, all);

        pty.write(all);
        QByteArray data;
        // No wait is needed before this read: the pseudo-terminal's write returns only once the
        // bytes are queued at the tool's end.
        QCOMPARE(comm.CommRead(3, data, 1), 256);
        QCOMPARE(data, all);
    }

    // A line that takes nothing more ends the write after its time-out; what did not go out stays queued
    // and follows, in order, once the line takes bytes again: also when the port is closed meanwhile, as
    // closing waits until what was written has left the port (and only then has its earlier settings
    // back).
    void stalledWriteGivesUpButLosesNothing_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("port kept open") << false;
        QTest::newRow("port closed") << true;
    }
    void stalledWriteGivesUpButLosesNothing()
    {
        QFETCH(bool, closed);
        PseudoTerminal pty;
        QByteArray atGateway;
        connect(&pty, &PseudoTerminal::received, this, [&](const QByteArray &b) { atGateway += b; });
        // The settings the device has before the open; closing has to bring its rate back.
        LineSettings earlier;
        earlier.baudRate = 9600;
        QVERIFY(pty.setLine(earlier));
        ModComm comm;
        comm.setDevicePath(1, pty.slavePath());
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);

        // 200000 bytes are meant to be more than the line can hold. The pattern repeats every 251
        // bytes, so a lost chunk of 1024 would shift it by 20 (1024 - 4 * 251) and could not pass
        // unnoticed.
        QByteArray block;
        for (int i = 0; i < 200000; ++i)
            block.append(static_cast<char>(i % 251));
        // With the far end not reading, the line fills up and the write has to run into its
        // time-out.
        pty.setReading(false);
        const qint32 handed = comm.CommWrite(1, block);
        // The result counts what was handed over before the time-out: neither an error (-1) nor
        // the whole block. How much the line takes is left open.
        QVERIFY2(handed >= 0 && handed < block.size(), qPrintable(QString::number(handed)));
        QCOMPARE(messageOf(comm),
                 QStringLiteral("Error (9): CommWrite (GetOverlappedResult) - Not all bytes went out "
                                "within 1000 ms.  COMM Error Flags = 0"));
        // Must come before the close: CommClose waits for the bytes to leave, and a line that
        // nobody reads would stay full.
        pty.setReading(true);
        if (closed) {
            QCOMPARE(comm.CommClose(1), 0);
            QVERIFY(!comm.isOpen(1));
            QCOMPARE(pty.line().baudRate, 9600);
        }
        // The size is polled, with 10 seconds allowed for the remainder to drain; the contents are
        // compared once, after all of it is there.
        QTRY_COMPARE_WITH_TIMEOUT(atGateway.size(), block.size(), 10000);
        QCOMPARE(atGateway, block);
    }

    // The stale bytes are already queued at the tool's end when write returns, so the flush has
    // something to discard. The second exchange shows that the port still receives afterwards.
    void flushDiscardsWhatIsQueued()
    {
        PseudoTerminal pty;
        ModComm comm;
        comm.setDevicePath(1, pty.slavePath());
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);
        pty.write("stale reply");
        QCOMPARE(comm.CommFlush(1), 0);
        QByteArray data;
        QCOMPARE(comm.CommRead(1, data, 1), 0);
        pty.write("fresh");
        QCOMPARE(comm.CommRead(1, data, 1), 5);
        QCOMPARE(data, QByteArray("fresh"));
    }

    // The two modules use different port numbers for one device, so the refusal can only come from
    // the device being held, not from "Port in use".
    void closeLetsGoOfTheDevice()
    {
        PseudoTerminal pty;
        ModComm comm;
        ModComm other;
        comm.setDevicePath(1, pty.slavePath());
        other.setDevicePath(4, pty.slavePath());
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), 0);
        QVERIFY(other.CommOpen(4, QStringLiteral("COM4"), GatewayLine) != 0);
        QCOMPARE(comm.CommClose(1), 0);
        QVERIFY(!comm.isOpen(1));
        // Closing a port that is already closed succeeds and does nothing.
        QCOMPARE(comm.CommClose(1), 0);
        QCOMPARE(other.CommOpen(4, QStringLiteral("COM4"), GatewayLine), 0);
    }

    // Callers must expect their own timers and handlers to run in the middle of a read or a write.
    void eventsRunInsideReadsAndWrites()
    {
        PseudoTerminal pty;
        ModComm comm;
        comm.setDevicePath(2, pty.slavePath());
        QCOMPARE(comm.CommOpen(2, QStringLiteral("COM2"), GatewayLine), 0);
        int ran = 0;
        // A zero timer fires on the next pass of an event loop. Nothing else turns one before the
        // comparison, so the count can only rise inside CommRead, and later inside CommWrite.
        QTimer::singleShot(0, this, [&] { ++ran; });
        QByteArray data;
        comm.CommRead(2, data, 1);
        QCOMPARE(ran, 1);
        QTimer::singleShot(0, this, [&] { ++ran; });
        comm.CommWrite(2, "@");
        QCOMPARE(ran, 2);
    }

    void arrivalsAreSignalled()
    {
        PseudoTerminal pty;
        ModComm comm;
        comm.setDevicePath(2, pty.slavePath());
        QCOMPARE(comm.CommOpen(2, QStringLiteral("COM2"), GatewayLine), 0);
        QSignalSpy spy(&comm, &ModComm::dataArrived);
        pty.write("k");
        QTRY_VERIFY(!spy.isEmpty());
        // The signal carries the port number. Only the first one is examined, as the number of
        // signals per arrival is not fixed here.
        QCOMPARE(spy.first().first().value<qint16>(), qint16(2));
    }

    void devicePathsPerPort()
    {
#ifndef Q_OS_WIN
        // Ports count from 1 and the devices from 0: port 1 is /dev/ttyS0 and port 4 is
        // /dev/ttyS3.
        for (qint16 port = 1; port <= 4; ++port)
            QCOMPARE(ModComm::defaultDevicePath(port), QStringLiteral("/dev/ttyS%1").arg(port - 1));
#endif
        QVERIFY(ModComm::defaultDevicePath(5).isEmpty());

        PseudoTerminal pty;
        QByteArray atGateway;
        connect(&pty, &PseudoTerminal::received, this, [&](const QByteArray &b) { atGateway += b; });
        ModComm comm;
        QCOMPARE(comm.devicePath(2), ModComm::defaultDevicePath(2));
        comm.setDevicePath(2, pty.slavePath());
        QCOMPARE(comm.devicePath(2), pty.slavePath());
        // Setting the path of one port leaves the others at their defaults.
        QCOMPARE(comm.devicePath(3), ModComm::defaultDevicePath(3));
        QCOMPARE(comm.CommOpen(2, QStringLiteral("COM2"), GatewayLine), 0);
        QCOMPARE(comm.CommWrite(2, "@q"), 2);
        QTRY_COMPARE(atGateway, QByteArray("@q"));

        // An empty path puts the default back.
        comm.setDevicePath(2, QString());
        QCOMPARE(comm.devicePath(2), ModComm::defaultDevicePath(2));
        // A path for a port out of range is not stored.
        comm.setDevicePath(7, pty.slavePath());
        QVERIFY(comm.devicePath(7).isEmpty());
    }

    // A device the operator may not open: the message names the group to join, never root's, and says
    // nothing of groups when the failure is of another kind.
    void permissionAdvice_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("advice");
        // Start of the text when there is a group worth joining; the rows append the group and the
        // command.
        const QString join =
            QStringLiteral("You have no read and write access to /dev/ttyS1: join the group ");
        const QString ask = QStringLiteral("You have no read and write access to /dev/ttyS1; ask the "
                                           "administrator for it.");
        QTest::newRow("dialout")
            << EACCES << "dialout"
            << "anna" << join + "\"dialout\" (sudo usermod -aG dialout anna), then log out and in again.";
        QTest::newRow("not permitted, uucp")
            << EPERM << "uucp"
            << "anna" << join + "\"uucp\" (sudo usermod -aG uucp anna), then log out and in again.";
        // Without a user name the command carries a literal $USER, which the operator's shell
        // fills in.
        QTest::newRow("user unknown")
            << EACCES << "dialout"
            << "" << join + "\"dialout\" (sudo usermod -aG dialout $USER), then log out and in again.";
        QTest::newRow("group unknown") << EACCES << ""
                                       << "anna" << ask;
        // Joining root's group is never suggested; the text is the same as for an unknown group.
        QTest::newRow("root's group") << EACCES << "root"
                                      << "anna" << ask;
        QTest::newRow("no such device") << ENOENT << "dialout"
                                        << "anna"
                                        << "";
        QTest::newRow("busy") << EBUSY << "dialout"
                              << "anna"
                              << "";
        QTest::newRow("access granted") << 0 << "dialout"
                                        << "anna"
                                        << "";
    }
    // The error, path, group and user are all passed in, so the outcome does not depend on who
    // runs the test or on any real device.
    void permissionAdvice()
    {
        QFETCH(int, error);
        QFETCH(QString, group);
        QFETCH(QString, user);
        QFETCH(QString, advice);
        QCOMPARE(ModComm::permissionAdvice(error, QStringLiteral("/dev/ttyS1"), group, user), advice);
    }

    // The group is the device file's own, through links; as root the file is given to dialout first.
    void deviceGroupOfTheFile()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyTest"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Null when the system has no group of that name; the change of group and its check are
        // then left out.
        const struct group *dialout = ::getgrnam("dialout");
        // Only root may give a file to any group it likes. The owner argument of -1 leaves the
        // owner as it is.
        if (::geteuid() == 0 && dialout)
            QCOMPARE(::chown(QFile::encodeName(device).constData(), uid_t(-1), dialout->gr_gid), 0);
        const QString link = dir.filePath(QStringLiteral("ttyLink"));
        QVERIFY(QFile::link(device, link));

        // Without this, the comparisons below could pass with an empty string on both sides.
        QVERIFY(!QFileInfo(device).group().isEmpty());
        QCOMPARE(ModComm::deviceGroup(device), QFileInfo(device).group());
        QCOMPARE(ModComm::deviceGroup(link), QFileInfo(device).group());
        if (::geteuid() == 0 && dialout)
            QCOMPARE(ModComm::deviceGroup(device), QStringLiteral("dialout"));
        // A missing file yields an empty group, for which permissionAdvice falls back to asking
        // the administrator.
        QVERIFY(ModComm::deviceGroup(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    // Opening a device file the test user may not read or write. Root may open anything, so as root the
    // test runs itself again as the user "nobody" (when setpriv can drop the rights).
    void openWithoutPermission()
    {
        if (::geteuid() == 0) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty() || !::getpwnam("nobody") || !::getgrnam("nogroup"))
                QSKIP("root is never refused by file permissions, and cannot become nobody here");
            QProcess asNobody;
            // Merged so that a complaint from setpriv itself, written to its error output, is
            // found in the same text as the test's results.
            asNobody.setProcessChannelMode(QProcess::MergedChannels);
            asNobody.setWorkingDirectory(QDir::tempPath());
            // Clearing the supplementary groups keeps root's memberships from granting access. The
            // last argument limits the child to this one test, and as its user is no longer root,
            // it takes the path below instead of starting another child.
            asNobody.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                     QCoreApplication::applicationFilePath(), "openWithoutPermission"});
            QVERIFY(asNobody.waitForFinished(30000));
            const QByteArray output = asNobody.readAll();
            // A refusal without the class name in the output means the test program never started.
            // Once it runs, its results name the class, and "Permission denied" may then be part
            // of a real failure.
            if (output.contains("Permission denied") && !output.contains("TestModComm"))
                QSKIP("nobody may not run the test program from here");
            // The exit code alone is not enough, as a skipped test also ends with 0; the PASS line
            // proves that the checks ran.
            QVERIFY2(asNobody.exitCode() == 0 &&
                         output.contains("PASS   : TestModComm::openWithoutPermission()"),
                     output.constData());
            return;
        }
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyLocked"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // No rights for anyone, so even the owner, who is running this test, is refused.
        QVERIFY(file.setPermissions({}));
        ModComm comm;
        comm.setDevicePath(1, device);
        QCOMPARE(comm.CommOpen(1, QStringLiteral("COM1"), GatewayLine), qint32(QSerialPort::PermissionError));
        QVERIFY(!comm.isOpen(1));
        const struct passwd *account = ::getpwuid(::getuid());
        // The expected advice is built from the file's real group and the current account, so the
        // test holds whatever group the temporary file was given.
        const QString advice = ModComm::permissionAdvice(EACCES, device, QFileInfo(device).group(),
                                                         QString::fromLocal8Bit(account->pw_name));
        // An empty advice would reduce the check of the message's end to its full stop and space.
        QVERIFY(!advice.isEmpty());
        // Only the two ends of the message are fixed; the system's own description stands between
        // them.
        QVERIFY2(messageOf(comm).startsWith(QStringLiteral("Error (2): CommOpen (CreateFile) - ")),
                 qPrintable(messageOf(comm)));
        QVERIFY2(messageOf(comm).endsWith(QStringLiteral(". ") + advice), qPrintable(messageOf(comm)));
    }
};

// Runs on a QCoreApplication, so no display is needed, and its main accepts a test name as
// argument, which openWithoutPermission relies on for its child process.
QTEST_GUILESS_MAIN(TestModComm)

#include "tst_modcomm.moc"
