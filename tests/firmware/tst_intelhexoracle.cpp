// The conversion against srec_cat, an independent Intel HEX converter: srec_cat writes Intel HEX files
// from fixed random binaries, and the image of each must equal what srec_cat makes of the same file when
// cropped to the gateway's memory and filled with 0xFF.
#include "eventlog.h"
#include "hexflashfile.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {

// A run of random bytes and the address where it starts. The chunks listed for one file do not
// overlap, so each address has one value.
struct Chunk
{
    int offset;
    int size;
};
using Chunks = QList<Chunk>;

// Runs srec_cat and waits up to 60 seconds. On failure it returns false and fills failure with the
// arguments, the process error and the error output; on success failure is left alone.
bool srecCat(const QStringList &arguments, QString &failure)
{
    QProcess process;
    process.start(QStringLiteral("srec_cat"), arguments);
    // The wait also fails if the program could not be started. The exit code is looked at last
    // because it means something only after a normal exit.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        failure = QStringLiteral("srec_cat %1: %2 %3")
                      .arg(arguments.join(u' '), process.errorString(),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

class TestIntelHexOracle : public QObject
{
    Q_OBJECT

    // Writes random chunks (seeded) as one Intel HEX file through srec_cat; returns its path.
    QString makeHex(const QTemporaryDir &dir, const QString &name, const Chunks &chunks, quint32 seed,
                    const QStringList &outputOptions)
    {
        // One generator serves all chunks in turn, so the same seed and the same chunk sizes give
        // the same bytes on every run.
        QRandomGenerator random(seed);
        QStringList arguments;
        for (int i = 0; i < chunks.size(); ++i) {
            QByteArray bytes(chunks[i].size, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            const QString path = dir.filePath(QStringLiteral("%1-%2.bin").arg(name).arg(i));
            if (!TestFiles::write(path, bytes))
                return QString();
            arguments << path << "-Binary"
                      << "-offset" << QString::number(chunks[i].offset);
        }
        const QString hex = dir.filePath(name + ".hex");
        arguments << "-o" << hex << "-Intel" << outputOptions;
        QString failure;
        // A failure is printed here and returned as a null string, so callers must test the path
        // before using it.
        if (!srecCat(arguments, failure)) {
            qWarning("%s", qPrintable(failure));
            return QString();
        }
        return hex;
    }

    // A failing check returns from this helper only, not from the test that called it, so the call
    // has to stay the last step of a test.
    void compareWithOracle(const QTemporaryDir &dir, const QString &hex, bool expectDropped)
    {
        const QString reference = hex + ".ref.bin";
        QString failure;
        // The upper limits are exclusive: 0xF800 is 63488, the size checked below. The fill covers
        // gaps and the tail, so the reference has full length even for sparse input.
        QVERIFY2(srecCat({hex, "-Intel", "-crop", "0", "0xF800", "-fill", "0xFF", "0", "0xF800", "-o",
                          reference, "-Binary"},
                         failure),
                 qPrintable(failure));

        EventLog log;
        HexFlashFile converter(log, dir.filePath("temp.bin"));
        const HexFlashFile::Result result = converter.HexFlashFileRead(hex);
        QVERIFY2(result.ok(), qPrintable(result.error));
        const QByteArray ours = TestFiles::read(dir.filePath("temp.bin"));
        const QByteArray theirs = TestFiles::read(reference);
        QCOMPARE(theirs.size(), 63488);
        QCOMPARE(ours.size(), theirs.size());
        // Compares byte by byte to report the first differing address, which a comparison of whole
        // arrays would not give. The size check above keeps theirs[i] in range.
        for (int i = 0; i < ours.size(); ++i) {
            if (ours[i] != theirs[i])
                QFAIL(qPrintable(
                    QStringLiteral("images differ first at 0x%1").arg(i, 4, 16, QLatin1Char('0'))));
        }
        QVERIFY(!result.check.badChecksum);
        QVERIFY(!result.check.malformed);
        QVERIFY(result.check.endRecordSeen);
        // Only whether something was dropped is compared, as the number of such records depends on
        // how srec_cat splits the data.
        QCOMPARE(bool(result.check.dropped), expectDropped);
    }

private slots:
    void sameImageAsSrecCat_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("dropped");

        // -address-length=2 writes no type 04 record; srec_cat's default writes one before the data.
        QTest::newRow("whole image, no 04 records")
            << Chunks{{0, 63488}} << QStringList{"-address-length=2", "-Output_Block_Size=16"} << false;
        // Has the same seed and chunk as the row before, hence the same bytes; only the record
        // layout differs.
        QTest::newRow("whole image, 04 record, 32-byte records")
            << Chunks{{0, 63488}} << QStringList{"-Output_Block_Size=32"} << false;
        QTest::newRow("sparse, 255-byte records") << Chunks{{0x100, 300}, {0x7FF0, 40}, {0xA001, 1000}}
                                                  << QStringList{"-Output_Block_Size=255"} << false;
        // The chunk runs to 0xF840, 64 bytes past the end. Records of 48 bytes counted from 0xF700
        // would put one at 0xF7F0 to 0xF81F, so the end falls inside a record.
        QTest::newRow("records across the end of the image")
            << Chunks{{0xF700, 0x100 + 0x40}} << QStringList{"-address-length=2", "-Output_Block_Size=48"}
            << true;
        // If the base were ignored, the data at 0x10000 would land on address 0 and that at
        // 0x1F000 on 0xF000, and the images would differ.
        QTest::newRow("data above 64 KiB under 04 records")
            << Chunks{{0x40, 500}, {0xF7C0, 0x80}, {0x10000, 2000}, {0x1F000, 64}}
            << QStringList{"-Output_Block_Size=64"} << true;
    }

    void sameImageAsSrecCat()
    {
        QFETCH(Chunks, chunks);
        QFETCH(QStringList, options);
        QFETCH(bool, dropped);
        QTemporaryDir dir;
        const QString hex = makeHex(dir, "fw", chunks, 12345 + quint32(chunks.size()), options);
        QVERIFY(!hex.isEmpty());
        compareWithOracle(dir, hex, dropped);
    }

    // A file whose 04 record moves the base up to 0001 and later back to 0000: the data in between is left
    // out, the data after it is stored again.
    void baseUpAndBackDown()
    {
        QTemporaryDir dir;
        const QString high = makeHex(dir, "high", {{0x10000, 700}}, 7, {"-Output_Block_Size=32"});
        const QString low = makeHex(dir, "low", {{0x20, 900}, {0x8000, 77}}, 8, {"-Output_Block_Size=16"});
        QVERIFY(!high.isEmpty() && !low.isEmpty());
        QByteArray text = TestFiles::read(high);
        QVERIFY(text.contains(":020000040001F9"));
        // The end-of-file record of the first half has to go, or the conversion would end before
        // the second half. Both line ends are covered.
        text.replace(":00000001FF\n", "").replace(":00000001FF\r\n", "");
        text += TestFiles::read(low);
        // Makes sure the joined file really returns to base 0000; without that record the test
        // would not cover storing again after a dropped stretch.
        QVERIFY(text.contains(":020000040000FA"));
        const QString hex = dir.filePath("both.hex");
        QVERIFY(TestFiles::write(hex, text));
        compareWithOracle(dir, hex, true);
    }
};

QTEST_GUILESS_MAIN(TestIntelHexOracle)
#include "tst_intelhexoracle.moc"
