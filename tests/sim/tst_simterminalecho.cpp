#include "terminalecho.h"

#include <QTest>

class TestSimTerminalEcho : public QObject
{
    Q_OBJECT

private slots:
    void couldBeEcho_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("reached");
        QTest::addColumn<bool>("echo");
        // A KNX frame as it reached the terminal and as a Linux terminal in line mode echoed it (read back
        // from one, the output that the frame's XOFF held released by an XON): its control bytes as ^X,
        // XON and XOFF swallowed.
        const QByteArray frame = QByteArray::fromHex("09BC11010B13E100812B");
        QTest::newRow("a frame's echo") << QByteArray("\t\xBC^A^K\xE1^@\x81+") << frame << true;
        QTest::newRow("acknowledgements") << QByteArray("kkk") << QByteArray("k") << true;
        QTest::newRow("line ends and an erase") << QByteArray("k\r\n\b \b") << QByteArray("k\r\x7F") << true;
        QTest::newRow("DEL as ^?") << QByteArray("^?") << QByteArray("\x7F") << true;
        QTest::newRow("nothing") << QByteArray() << QByteArray() << true;
        // The tool's own bytes.
        QTest::newRow("an end frame") << QByteArray::fromHex("030A0780") << frame << false;
        QTest::newRow("a write command") << "@W\x09" + frame << frame << false;
        QTest::newRow("commands the gateway never sent") << QByteArray("@MX@MX") << QByteArray("k") << false;
        QTest::newRow("a caret letter for a byte not sent") << QByteArray("^C") << QByteArray("k") << false;
        QTest::newRow("a caret and a byte sent") << QByteArray("^k") << QByteArray("^k") << true;
        QTest::newRow("a raw DEL") << QByteArray("\x7F") << QByteArray("\x7F") << false;
    }
    void couldBeEcho()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, reached);
        QFETCH(bool, echo);
        QCOMPARE(::couldBeEcho(bytes, reached), echo);
    }
};

QTEST_GUILESS_MAIN(TestSimTerminalEcho)
#include "tst_simterminalecho.moc"
