#include "linkrig.h"

#include <cerrno>

using Kind = FakeGateway::Kind;

class TestSerialChannel : public QObject
{
    Q_OBJECT

private slots:
    void connectFailures_data()
    {
        QTest::addColumn<qint16>("port");
        QTest::addColumn<bool>("heldElsewhere");
        QTest::addColumn<qint16>("result");
        QTest::addColumn<QString>("message"); // the box, or its start when it ends in "*"

        QTest::newRow("missing device")
            << qint16(2) << false << qint16(1)
            << "COM Error: Error (1): CommOpen (CreateFile) - " + qt_error_string(ENOENT) +
                   "\nDevice: /nonexistent/ttyPonteva-serialchannel";
        QTest::newRow("no channel chosen (port 5)")
            << qint16(5) << false << qint16(1)
            << "COM Error: Error (1): CommOpen - There is no port 5; the ports are 1 to 4.";
        QTest::newRow("device held by another program")
            << qint16(1) << true << qint16(2) << "COM Error: Error (2): CommOpen (CreateFile) - *";
    }
    void connectFailures()
    {
        QFETCH(qint16, port);
        QFETCH(bool, heldElsewhere);
        QFETCH(qint16, result);
        QFETCH(QString, message);
        LinkRig rig(Kind::Serial);
        rig.link.modComm().setDevicePath(2, QStringLiteral("/nonexistent/ttyPonteva-serialchannel"));
        rig.state.commPort = port;
        ModComm other;
        if (heldElsewhere) {
            other.setDevicePath(1, rig.gateway.devicePath());
            QCOMPARE(other.CommOpen(1, QStringLiteral("COM1"), LineSettings{}), 0);
        }

        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), result);
        QCOMPARE(rig.frontend.messages.size(), 1);
        const QString box = rig.frontend.messages.first();
        if (message.endsWith(u'*'))
            QVERIFY2(box.startsWith(message.chopped(1)) && box.size() > message.size(), qPrintable(box));
        else
            QCOMPARE(box, message);
        QVERIFY(box.startsWith(QStringLiteral("COM Error: ") + rig.link.serial().commErrorText()));
        // The device that could not be opened is named, when the port has one.
        if (port >= 1 && port <= 4)
            QVERIFY2(box.endsWith(QStringLiteral("\nDevice: ") + rig.link.modComm().devicePath(port)),
                     qPrintable(box));
        QCOMPARE(rig.link.serial().commStatus(), result);
        QCOMPARE(rig.log.toBytes(), QByteArray("COM port initialize\r\n"));
        QCOMPARE(rig.gateway.received(), QByteArray());
    }

    void connectFlushesFirstAndReopens()
    {
        LinkRig rig(Kind::Serial);
        // Bytes received and not handed out before an earlier close wait in SerBuffer.
        QCOMPARE(rig.open(), 0);
        QVERIFY(rig.receiveUnread("zz"));
        rig.channel().CloseChannel();
        rig.log.LogPrint("--");
        rig.gateway.send("stale");

        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 0);
        QCOMPARE(rig.newLog(), QByteArray("SERIAL CHANNEL CLOSED\r\n"
                                          "--\r\n"
                                          "COM port initialize\r\n"
                                          "2 bytes flushed: \r\n7A7A\r\n"
                                          "TRYING communication\r\n"
                                          "response: qkKNX 2.1\r\n"
                                          "OK!! - firmware version is KNX 2.1\r\n"));
        // Connecting again while open closes the port first instead of failing with "Port in use.".
        QCOMPARE(rig.channel().TryConnect(rig.state.comBaud), 0);
        QVERIFY(rig.frontend.messages.isEmpty());
    }

    // A command or frame goes to the port in one write, its count the channel's status, and reaches the
    // gateway whole and in order.
    void aWriteIsOnePortWrite_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a command") << QByteArray("@q");
        QTest::newRow("a data frame") << QByteArray::fromHex("0A0A0700112233445566FF");
        QByteArray many;
        for (int i = 0; i < 600; ++i)
            many.append(char(i % 256));
        QTest::newRow("every byte value, more than a read takes") << many;
    }
    void aWriteIsOnePortWrite()
    {
        QFETCH(QByteArray, bytes);
        LinkRig rig(Kind::Serial);
        QCOMPARE(rig.open(), 0);
        const QByteArray before = rig.gateway.received();
        QVERIFY(rig.link.serial().WriteBuf(bytes));
        QCOMPARE(rig.link.serial().commStatus(), qint32(bytes.size()));
        QTRY_COMPARE(rig.gateway.received(), before + bytes);
    }

    // The gateway's line: comBaud, 8 data bits, no parity, 1 stop bit, no flow control, whatever the
    // device was set to before (a pseudo-terminal shows the rate, the stop bits and the flow control).
    void connectSetsTheGatewaysLine_data()
    {
        QTest::addColumn<qint32>("baud");
        QTest::newRow("115200") << 115200;
        QTest::newRow("9600") << 9600;
    }
    void connectSetsTheGatewaysLine()
    {
        QFETCH(qint32, baud);
        LinkRig rig(Kind::Serial);
        QVERIFY(rig.gateway.setLine({1200, QSerialPort::NoParity, QSerialPort::Data8, QSerialPort::TwoStop,
                                     QSerialPort::HardwareControl}));
        rig.state.comBaud = baud;
        QCOMPARE(rig.open(), 0);
        QCOMPARE(rig.gateway.line(), (LineSettings{baud, QSerialPort::NoParity, QSerialPort::Data8,
                                                   QSerialPort::OneStop, QSerialPort::NoFlowControl}));
    }
};

QTEST_GUILESS_MAIN(TestSerialChannel)

#include "tst_serialchannel.moc"
