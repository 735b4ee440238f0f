#include "firmwareupdate.h"
#include "sessionrig.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using Kind = FakeGateway::Kind;
using Outcome = FirmwareTransfer::Outcome;

Q_DECLARE_METATYPE(Outcome)

// The update from its HEX file to the gateway's answer after the end frame, against a fake gateway.
class TestFirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    // After "End..." the gateway is asked its version again, and the log says what it answered, or that
    // it did not. (A HEX file without data: only the end frame goes out.)
    void versionAfterTheUpdate_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("reply"); // to the "@q" after the update
        QTest::addColumn<QByteArray>("log");   // from the probe's response on
        for (Kind kind : {Kind::Serial, Kind::Udp}) {
            const char *name = kind == Kind::Serial ? "serial" : "udp";
            QTest::addRow("%s, answered", name)
                << kind << QByteArray("qkKNX 2.2")
                << QByteArray("response: qkKNX 2.2\r\nOK!! - firmware version is KNX 2.2\r\n");
            QTest::addRow("%s, no version", name)
                << kind << QByteArray("k") << QByteArray("response: k\r\nOK!! \r\n");
            QTest::addRow("%s, silent", name)
                << kind << QByteArray() << QByteArray("response: \r\nK.O. - communication failed...\r\n");
        }
    }
    void versionAfterTheUpdate()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, log);
        QTemporaryDir dir;
        SessionRig rig(kind, dir.filePath("temp.bin"));
        FirmwareUpdate &update = rig.core.firmwareUpdate();
        QSignalSpy finished(&update, &FirmwareUpdate::finished);
        const QString hexFile = dir.filePath("blank.hex");
        QFile hex(hexFile);
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.write(":00000001FF\r\n");
        hex.close();

        rig.gateway.answerOnce("@q", {"qkKNX 2.1"});
        rig.gateway.answer("@\x11", {QByteArray::fromHex("050020002020")});
        rig.gateway.answer("@q", reply.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{reply});
        QCOMPARE(update.run(hexFile, [](const QString &) { return true; }), FirmwareUpdate::Result::Started);
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 10000));
        QCOMPARE(finished[0].at(0).value<Outcome>(), Outcome::Completed);

        const QByteArray opening =
            rig.isUdp() ? "UDP port initialize\r\n" : "COM port initialize\r\nTRYING communication\r\n";
        const QByteArray closing = rig.isUdp() ? "UDP CHANNEL CLOSED\r\n" : "SERIAL CHANNEL CLOSED\r\n";
        const QByteArray result = reply.startsWith("qk") ? "KNX 2.2"
                                  : reply.isEmpty()      ? "the gateway did not answer"
                                                         : "the gateway answered without a version";
        const QByteArray text = rig.log.toBytes();
        const QByteArray silence = reply.isEmpty() ? rig.silenceLine() : QByteArray();
        QVERIFY2(text.endsWith(" \r\nEnd...\r\n" + closing + opening + log + silence + closing +
                               "firmware after the update: " + result + "\r\n"),
                 text.right(400).constData());
        QVERIFY(rig.gateway.received().endsWith(QByteArray::fromHex("030A0780") + "@q"));
        // What the command line tells its caller: the version, none, or no answer at all.
        std::optional<QByteArray> versionAfter;
        if (!reply.isEmpty())
            versionAfter = reply.startsWith("qk") ? reply.mid(2) : QByteArray();
        QVERIFY(update.versionAfter() == versionAfter);
        QVERIFY(!update.busy());
        QCOMPARE(rig.frontend.caption, QStringLiteral("Ponteva"));
        QCOMPARE(rig.state.busMode, BusMode::Unknown);
    }
};

QTEST_GUILESS_MAIN(TestFirmwareUpdate)

#include "tst_firmwareupdate.moc"
