/*
 * Runs HexFlashFile on real files in a temporary folder and checks three outputs together: the
 * returned Result, the image on disk and the text in the EventLog. Where a test has an input,
 * writeFile creates it, HexFlashFileRead converts it, and readFile fetches the image for
 * comparison with bytes built by image(). Two questions are held apart: ok() tells whether the
 * files could be read and written, while check tells how good the records were, so damaged text
 * still converts with ok() true.
 */
#include "eventlog.h"
#include "hexflashfile.h"
#include "hexrecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace HexRecords;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A file that cannot be opened gives an empty array, which cannot pass for an image, since even a
// blank image has its full size.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHexFlashFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheImageAndLogsTheFile()
    {
        QTemporaryDir dir;
        const QString hex =
            writeFile(dir, "fw.hex", lines({data(0, counting(4)), data(0x1240, counting(64)), endOfFile}));
        EventLog log;
        HexFlashFile converter(log, dir.filePath("image.bin"));

        const HexFlashFile::Result result = converter.HexFlashFileRead(hex);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QVERIFY(result.check.sound());
        // The 2 fits blocks of 64 bytes: addresses 0 to 3 lie in block 0, and 0x1240 is 73 * 64,
        // so the second run of bytes fills block 73 exactly.
        QCOMPARE(result.blocksToSend, 2);
        QCOMPARE(readFile(dir.filePath("image.bin")), image({{0, counting(4)}, {0x1240, counting(64)}}));
        QCOMPARE(log.toBytes(), "read & convert file..." + hex.toLatin1() + "\r\n");
    }

    // Named without a folder, the image lies in the working folder; a second conversion replaces it whole.
    void defaultImageIsTempBinInTheWorkingFolder()
    {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "a.hex", lines({data(0, counting(64)), data(64, counting(8))}));
        const QString second = writeFile(dir, "b.hex", QByteArray("not a hex file"));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        EventLog log;
        HexFlashFile converter(log);
        QCOMPARE(converter.imageFile(), QStringLiteral("temp.bin"));

        const HexFlashFile::Result a = converter.HexFlashFileRead(first);
        const QByteArray imageA = readFile(dir.filePath("temp.bin"));
        const HexFlashFile::Result b = converter.HexFlashFileRead(second);
        const QByteArray imageB = readFile(dir.filePath("temp.bin"));
        // The checks on both results wait until the old working folder is back, because a failing
        // QVERIFY or QCOMPARE returns from the function at once and would skip this line.
        QDir::setCurrent(previous);

        QVERIFY(a.ok());
        QCOMPARE(a.blocksToSend, 2);
        QCOMPARE(imageA, image({{0, counting(64)}, {64, counting(8)}}));
        QVERIFY(b.ok());
        QVERIFY(b.check.noData());
        QCOMPARE(b.blocksToSend, 0);
        QCOMPARE(imageB, image({}));
    }

    void damagedFileIsConvertedAndReported()
    {
        QTemporaryDir dir;
        const QString hex = writeFile(dir, "fw.hex", lines({data(0, counting(4), 1), endOfFile}));
        EventLog log;
        HexFlashFile converter(log, dir.filePath("temp.bin"));
        const HexFlashFile::Result result = converter.HexFlashFileRead(hex);
        QVERIFY(result.ok());
        QVERIFY(!result.check.sound());
        QCOMPARE(result.check.badChecksum.firstLine, 1);
        QCOMPARE(readFile(dir.filePath("temp.bin")), image({{0, counting(4)}}));
    }

    void unreadableFileWritesNothing()
    {
        QTemporaryDir dir;
        EventLog log;
        HexFlashFile converter(log, dir.filePath("temp.bin"));
        const HexFlashFile::Result result = converter.HexFlashFileRead(dir.filePath("missing.hex"));
        QVERIFY(!result.ok());
        QVERIFY2(result.error.startsWith("Cannot open the firmware file " + dir.filePath("missing.hex")),
                 qPrintable(result.error));
        // Compares the whole log: when the input cannot be opened, the error is its only line,
        // without the "read & convert file..." line of a normal run.
        QCOMPARE(log.toBytes(), result.error.toLatin1() + "\r\n");
        QVERIFY(!QFile::exists(dir.filePath("temp.bin")));
    }

    void unwritableImageIsAnError()
    {
        QTemporaryDir dir;
        const QString hex = writeFile(dir, "fw.hex", lines({data(0, counting(4)), endOfFile}));
        EventLog log;
        // The input is sound and only the target folder is missing, so the error has to come from
        // writing the image.
        HexFlashFile converter(log, dir.filePath("no-such-folder/temp.bin"));
        const HexFlashFile::Result result = converter.HexFlashFileRead(hex);
        QVERIFY(!result.ok());
        QVERIFY2(result.error.startsWith("Cannot write the firmware image"), qPrintable(result.error));
        QVERIFY(log.toBytes().endsWith(result.error.toLatin1() + "\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestHexFlashFile)
#include "tst_hexflashfile.moc"
