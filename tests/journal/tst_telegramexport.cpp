// The export of the run's telegrams, read back by a strict CSV reader: the header, a record a telegram,
// the fields as a spreadsheet needs them, quotes where a field needs them, a file replaced only when whole.

#include "csvfile.h"
#include "csvreader.h"
#include "datapointtype.h"
#include "filesizelimit.h"
#include "groupvalues.h"
#include "journalrig.h"
#include "qtwarnings.h"
#include "telegramexport.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList header{"time", "link", "bus", "line", "address", "sub-address", "command", "value", "raw"};

} // namespace

class TestTelegramExport : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void quotesWhatNeedsQuotes_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("plain") << QStringList{"a", "", "b c"} << QByteArray("a,,b c\r\n");
        QTest::newRow("a comma") << QStringList{"COM2 /dev/a,b"} << QByteArray("\"COM2 /dev/a,b\"\r\n");
        QTest::newRow("quotes") << QStringList{"say \"hi\""} << QByteArray("\"say \"\"hi\"\"\"\r\n");
        QTest::newRow("line ends") << QStringList{"a\r\nb", "c\nd"} << QByteArray("\"a\r\nb\",\"c\nd\"\r\n");
        QTest::newRow("UTF-8") << QStringList{QStringLiteral("21.5 °C")}
                               << QByteArray("21.5 \xc2\xb0"
                                             "C\r\n");
    }
    void quotesWhatNeedsQuotes()
    {
        QFETCH(QStringList, fields);
        QFETCH(QByteArray, record);
        QCOMPARE(CsvFile::record(fields), record);
        const auto back = CsvReader::read(CsvFile::record(fields));
        QCOMPARE(std::get<QList<QStringList>>(back), QList<QStringList>{fields});
    }

    // The reader these tests read the files with takes only what the rules allow.
    void theReaderIsStrict_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a line ended by LF alone") << QByteArray("a,b\r\nc,d\n");
        QTest::newRow("no line end after the last record") << QByteArray("a,b\r\nc,d");
        QTest::newRow("an open quote") << QByteArray("a,\"b\r\n");
        QTest::newRow("a quote inside a plain field") << QByteArray("a,b\"c\r\n");
        QTest::newRow("text after a closing quote") << QByteArray("a,\"b\"c\r\n");
        QTest::newRow("a record one field short") << QByteArray("a,b\r\nc\r\n");
        QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbf"
                                                         "a\r\n");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\n");
    }
    void theReaderIsStrict()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(std::holds_alternative<QString>(CsvReader::read(bytes)));
    }

    void writesEveryTelegram()
    {
        JournalRig rig;
        rig.feed(Frames::kitchenOn, BusMode::Knx, JournalRig::someTime(5),
                 QStringLiteral("COM2 /dev/tty\"x\",1"));
        rig.feed(Frames::acknowledge, BusMode::Knx, JournalRig::someTime(6));
        rig.feed(Frames::shutterUp, BusMode::Knx, JournalRig::someTime(7));
        rig.feed(Frames::scsLevel, BusMode::Scs, JournalRig::someTime(1000));
        rig.feed(Frames::scsBoth, BusMode::Scs, JournalRig::someTime(86400000));
        rig.feed(Frames::kitchenOn, BusMode::Unknown, JournalRig::someTime(86400001));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("telegrams.csv"));
        QVERIFY(!TelegramExport::write(path, rig.journal, rig.log.text()));
        const QString udp = QStringLiteral("UDP 192.168.1.50:52056");
        const QList<QStringList> expected{
            header,
            {"2026-12-16 01:47:00.005", "COM2 /dev/tty\"x\",1", "KNX", "0B", "13", "00", "on", "81",
             "BC 11 01 0B 13 E1 00 81 2B"},
            {"2026-12-16 01:47:00.006", udp, "KNX", "", "", "", "", "", "CC"},
            {"2026-12-16 01:47:00.007", udp, "KNX", "0B", "31", "01", "up", "80",
             "BC 11 06 0B 32 E1 00 80 0C"},
            {"2026-12-16 01:47:01.000", udp, "SCS", "12", "31", "", "level 5", "5D", "A8 B8 31 12 5D C6 A3"},
            {"2026-12-17 01:47:00.000", udp, "SCS", "12", "B8", "", "off", "01", "A8 B8 00 12 01 AB A3"},
            {"2026-12-17 01:47:00.000", udp, "SCS", "12", "00", "", "off", "01", "A8 B8 00 12 01 AB A3"},
            {"2026-12-17 01:47:00.001", udp, "bus not known", "", "", "", "", "",
             "BC 11 01 0B 13 E1 00 81 2B"}};
        QCOMPARE(CsvReader::readFile(path), expected);
        QCOMPARE(TelegramExport::header(), header);

        // Only some frames: those a filter lets through.
        const std::vector<quint32> some{2, 3};
        QVERIFY(!TelegramExport::write(path, rig.journal, rig.log.text(), &some));
        QCOMPARE(CsvReader::readFile(path), (QList<QStringList>{header, expected[3], expected[4]}));
    }

    // A group value whose data point type was imported reads as that type; one without stays in hex.
    void valuesReadAsTheirImportedType()
    {
        JournalRig rig;
        // 0D/01 (group address 1/5/1) carries 0C 33, 0D/02 (1/5/2) 07 D0.
        rig.feed("BC11040D01E300800C3306");
        rig.feed("BC11040D02E3008007D0ED");
        GroupValues groups;
        groups.setTypes({{0x0D01, *DatapointType::parse(u"9.001")}});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("telegrams.csv"));
        QVERIFY(!TelegramExport::write(path, rig.journal, rig.log.text(), nullptr, &groups));
        const QList<QStringList> read = CsvReader::readFile(path);
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[1].value(7), QString::fromUtf8("21.5 °C"));
        QCOMPARE(read[2].value(7), QStringLiteral("80 07 D0"));
        // Without the import both are bytes.
        QVERIFY(!TelegramExport::write(path, rig.journal, rig.log.text()));
        QCOMPARE(CsvReader::readFile(path).value(1).value(7), QStringLiteral("80 0C 33"));
    }

    // A file that cannot be written is told so, and an earlier one stays as it was: the disk fills up
    // half-way through.
    // The operator cancels a long export: the earlier file stays, and nothing of the new one is left. The
    // progress it was told only grows, up to the frames there were when it began.
    void aCancelledExportKeepsTheEarlierFile()
    {
        JournalRig rig;
        for (int i = 0; i < 5000; ++i)
            rig.feed(Frames::kitchenOn);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("telegrams.csv"));
        QVERIFY(TestFiles::write(path, "earlier"));
        QList<qint64> told;
        const auto failure = TelegramExport::write(path, rig.journal, rig.log.text(), nullptr, nullptr,
                                                   [&](qint64 done, qint64 count) {
                                                       told.append(done);
                                                       // A frame comes meanwhile; it is not exported.
                                                       rig.feed(Frames::kitchenOff);
                                                       return count == 5000 && told.size() < 3;
                                                   });
        QCOMPARE(failure, std::optional<QString>(CsvFile::cancelled));
        QCOMPARE(told.size(), 3);
        QVERIFY(told[0] > 0 && told[0] < told[1] && told[1] < told[2] && told[2] < 5000);
        QCOMPARE(TestFiles::read(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"telegrams.csv"});
        // Let through, it writes the frames there were when it began (three more came during the first).
        const qint64 there = rig.journal.size();
        QCOMPARE(there, 5003);
        QVERIFY(
            !TelegramExport::write(path, rig.journal, rig.log.text(), nullptr, nullptr, [&](qint64, qint64) {
                rig.feed(Frames::kitchenOff);
                return true;
            }));
        QCOMPARE(CsvReader::readFile(path).size(), 1 + there);
    }

    void aFailureKeepsTheEarlierFile()
    {
        JournalRig rig;
        for (int i = 0; i < 5000; ++i)
            rig.feed(Frames::kitchenOn);
        QTemporaryDir dir;
        QVERIFY(TelegramExport::write(dir.filePath(QStringLiteral("missing/telegrams.csv")), rig.journal,
                                      rig.log.text()));
        const QString path = dir.filePath(QStringLiteral("telegrams.csv"));
        QVERIFY(TestFiles::write(path, "earlier"));
        std::optional<QString> failure;
        {
            const FileSizeLimit limit(64 * 1024);
            if (!limit.isSet())
                QSKIP("the file size limit cannot be set here");
            failure = TelegramExport::write(path, rig.journal, rig.log.text());
        }
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QCOMPARE(TestFiles::read(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"telegrams.csv"});
    }
};

QTEST_GUILESS_MAIN(TestTelegramExport)
#include "tst_telegramexport.moc"
