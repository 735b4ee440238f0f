// ponteva replay, run as a script runs it: a capture through the decoders with no gateway, its frames on
// stdout, the rest of the log on stderr, and the table it leaves saved as the window's replay leaves it.

#include "cliprogram.h"
#include "core.h"
#include "datafile.h"
#include "qtwarnings.h"
#include "quietfrontend.h"
#include "testfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray capture =
    "ponteva-bus-capture 1\n"
    "# local time\tlink\tbus\tpayload\n"
    "2026-12-16T01:47:00.123+01:00\tCOM2 /dev/ttyUSB0\tKNX\tBC 11 01 0B 13 E1 00 81 2B\n"
    "2026-12-16T01:47:00.348+01:00\tCOM2 /dev/ttyUSB0\tKNX\tBC 11 01 0B 14 E1 00 81 2C\n"
    "2026-12-16T01:47:00.500+01:00\tCOM2 /dev/ttyUSB0\tKNX\tnot hex\n"
    "2026-12-16T01:47:01.000+01:00\tUDP 192.168.1.50:52056\tSCS\tA8 31 00 12 00 23 A3\n";

// The data file of the table the window's replay of `path` leaves.
QByteArray tableAfterReplay(const QString &path)
{
    QuietFrontend frontend;
    Core core(frontend);
    QSignalSpy finished(&core.replay(), &CaptureReplay::finished);
    if (core.startReplay(path, ReplayPace::AtOnce) || !finished.wait(10000))
        return {};
    return DataFile::format(core.table());
}

} // namespace

class TestCliReplay : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void replay()
    {
        CliProgram ponteva;
        QVERIFY(TestFiles::write(ponteva.filePath("site.txt"), capture));
        const CliResult result = ponteva.run({"replay", "site.txt", "--table", "devices.txt"});
        QVERIFY2(result.status == 0, result.err.constData());
        QCOMPARE(result.out, QByteArray("BC 11 01 0B 13 E1 00 81 2B \n"
                                        "BC 11 01 0B 14 E1 00 81 2C \n"
                                        "A8 31 00 12 00 23 A3 \n"));
        // The replay's own lines, as the window's log has them.
        QCOMPARE(result.err,
                 QByteArray("START replay of site.txt, at once\n"
                            "recorded on COM2 /dev/ttyUSB0, KNX bus\n"
                            "capture line 5 skipped: the payload is not hex pairs separated by blanks\n"
                            "recorded on UDP 192.168.1.50:52056, SCS bus\n"
                            "END replay: 3 frames, 1 malformed lines skipped\n"
                            "data saved to devices.txt\n"));

        const QByteArray table = TestFiles::read(ponteva.filePath("devices.txt"));
        QCOMPARE(table, tableAfterReplay(ponteva.filePath("site.txt")));
        // A shutter (0B/13 and 0B/14 are its two addresses) and an SCS light.
        QVERIFY(table.startsWith("2,11\r\n"));

        const CliResult quiet = ponteva.run({"replay", "site.txt", "--quiet"});
        QCOMPARE(quiet.status, 0);
        QCOMPARE(quiet.out, result.out);
        QCOMPARE(quiet.err, QByteArray());
    }

    // With View > "Timestamps" on in the window, each line has its time, as there: a replayed frame's is
    // when it was recorded.
    void timestampsAsTheWindowHasThem()
    {
        CliProgram ponteva;
        QVERIFY(TestFiles::write(ponteva.filePath("site.txt"), capture));
        ponteva.setSetting("Timestamps", "1");
        const CliResult result = ponteva.run({"replay", "site.txt"});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, QByteArray("01:47:00.123 BC 11 01 0B 13 E1 00 81 2B \n"
                                        "01:47:00.348 BC 11 01 0B 14 E1 00 81 2C \n"
                                        "01:47:01.000 A8 31 00 12 00 23 A3 \n"));
        const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\S"));
        const QList<QByteArray> lines = result.err.trimmed().split('\n');
        QCOMPARE(lines.size(), 5);
        for (const QByteArray &line : lines)
            QVERIFY2(stamped.match(QString::fromLatin1(line)).hasMatch(), line.constData());
        QVERIFY(lines[1].startsWith("01:47:00.123 recorded on COM2 /dev/ttyUSB0, KNX bus"));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("contents"); // of site.txt; empty for none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("no such file") << QByteArray() << QStringList{"replay", "site.txt"}
                                      << QByteArray("ponteva: The capture site.txt cannot be replayed: ");
        QTest::newRow("not a capture") << QByteArray("3,11\r\n") << QStringList{"replay", "site.txt"}
                                       << QByteArray("ponteva: The capture site.txt cannot be replayed: ");
        QTest::newRow("table cannot be written")
            << capture << QStringList{"replay", "site.txt", "--table", "no/such/folder/t.txt"}
            << QByteArray("ponteva: Could not save the data file no/such/folder/t.txt: ");
    }
    void failures()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, error);
        CliProgram ponteva;
        if (!contents.isEmpty())
            QVERIFY(TestFiles::write(ponteva.filePath("site.txt"), contents));
        const CliResult result = ponteva.run(arguments);
        QCOMPARE(result.status, 1);
        QVERIFY2(result.err.contains(error), result.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliReplay)

#include "tst_clireplay.moc"
