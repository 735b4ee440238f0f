#include "firmwaretransfer.h"
#include "flashimage.h"
#include "linkfirmwaresink.h"
#include "qtwarnings.h"
#include "sessionrig.h"
#include "testfiles.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using Kind = FakeGateway::Kind;

namespace {

const QByteArray accepted = QByteArray::fromHex("050020002020");

} // namespace

// A firmware transfer's replies on a serial port are taken when they arrive, not at the next tick of the
// timer; an arrival whose bytes are gone by then is no silent tick.
class TestLinkFirmwareSink : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void serialRepliesRunTheTickAsTheyArrive()
    {
        SessionRig rig(Kind::Serial);
        QVERIFY(rig.sessionOn());
        rig.state.linkMode = LinkMode::Idle;
        // Two data blocks, the rest erased.
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("temp.bin"));
        QByteArray bytes(FlashImage::ImageSize, FlashImage::Erased);
        bytes.replace(0, 2 * FlashImage::BlockSize, QByteArray(2 * FlashImage::BlockSize, char(0x22)));
        QVERIFY(TestFiles::write(image, bytes));
        LinkFirmwareSink sink(rig.link, rig.loop);
        FirmwareTransfer transfer(rig.state, rig.log, sink);
        rig.loop.setFirmwareTransfer(&transfer);
        QSignalSpy finished(&transfer, &FirmwareTransfer::finished);

        QVERIFY(transfer.start(image).isEmpty());
        // The timer runs, but its next tick is an hour away: only arrivals can move the transfer on.
        auto *timer = rig.loop.findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(timer && timer->isActive());
        timer->setInterval(std::chrono::hours(1));

        // An arrival with nothing left to read runs no tick, so counts no silence.
        const quint64 ticks = rig.loop.ticks();
        emit rig.link.modComm().dataArrived(1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.loop.ticks(), ticks);
        QCOMPARE(transfer.fwTimeout(), 0);

        // Each block's trailer frame is answered once the block would have crossed a line at 115200 baud,
        // when the tool is long done writing it.
        rig.gateway.answer("\x05\x0A\x07\x02", {QByteArray(), accepted}, std::chrono::milliseconds(20));
        rig.gateway.send(accepted); // the answer to the start request
        QTRY_VERIFY2_WITH_TIMEOUT(finished.size() == 1, rig.log.toBytes().constData(), 5000);
        QCOMPARE(finished.at(0).at(0).value<FirmwareTransfer::Outcome>(),
                 FirmwareTransfer::Outcome::Completed);
        QVERIFY2(rig.log.toBytes().endsWith(
                     "Ack received...\r\nread & send bin file...\r\n \r\n.k.k \r\nEnd...\r\n"
                     "SERIAL CHANNEL CLOSED\r\n"),
                 rig.log.toBytes().constData());
        QCOMPARE(rig.loop.ticks(), ticks + 3);

        // Once the transfer is over, arrivals are the timer's business again.
        QCOMPARE(rig.open(), 0);
        rig.gateway.send(accepted);
        QTRY_COMPARE(rig.link.modComm().bytesQueued(1), qint64(accepted.size()));
        QCoreApplication::processEvents();
        QCOMPARE(rig.loop.ticks(), ticks + 3);
    }
};

QTEST_GUILESS_MAIN(TestLinkFirmwareSink)

#include "tst_linkfirmwaresink.moc"
