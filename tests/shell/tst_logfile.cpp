/*
 * Saves a LogText through LogFile::save into a fresh temporary folder, then reads the folder back
 * from outside. Success is an empty optional and failure is an optional holding a message, so the
 * tests look at the return value first and at the disk second. The contents are compared byte for
 * byte, and a listing of the folder shows whether a second file was left beside the log. The
 * failing cases use paths that cannot become a file and a file size limit that stops the write
 * part way.
 */
#include "filesizelimit.h"
#include "logfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A marker comes back instead of an empty array, so that the "empty log" row cannot pass when no
// file was written at all.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every byte value, CR LF and bare CR and LF, over more than two stored blocks.
QByteArray longLog()
{
    QByteArray bytes;
    // The size is tested before each line, so the result ends with a whole line and may run a
    // little past the bound.
    for (int i = 0; bytes.size() < 2 * 1024 * 1024 + 100; ++i) {
        bytes += "line " + QByteArray::number(i) + "\r\n";
        if (i % 1000 == 0) {
            // The counter is an int because a char could never reach 256 and the loop would not
            // end.
            for (int b = 0; b < 256; ++b)
                bytes += char(b);
        }
    }
    return bytes;
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void writesTheExactBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty log") << QByteArray();
        QTest::newRow("open last line") << QByteArray("09:05:07.042 communication on COM1:\r\n@MX");
        QTest::newRow("several blocks") << longLog();
    }
    void writesTheExactBytes()
    {
        QFETCH(QByteArray, bytes);
        LogText text;
        text.append(bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        const auto failure = LogFile::save(text, path);
        // value_or gives an empty text on success, so the message can be built without reading an
        // empty optional.
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.txt"});
    }

    void replacesAnEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        {
            // The block closes the old file, and so flushes it, before save() touches the same
            // path.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The old file is far longer than the new text: writing 7 bytes over 5000 without
            // truncating would leave 4993 of them behind.
            old.write(QByteArray(5000, 'o'));
        }
        LogText text;
        text.append("short\r\n");
        const auto failure = LogFile::save(text, path);
        QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
        QCOMPARE(readAll(path), QByteArray("short\r\n"));
    }

    void aFileThatCannotBeMadeIsReported_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::newRow("no such folder") << "missing/log.txt";
        QTest::newRow("a file as folder") << "plain.txt/log.txt";
        QTest::newRow("a folder as file") << "folder";
    }
    void aFileThatCannotBeMadeIsReported()
    {
        QFETCH(QString, relativePath);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QFile plain(dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        LogText text;
        text.append("line\r\n");
        const auto failure = LogFile::save(text, dir.filePath(relativePath));
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        // A refused save must not have replaced the folder that stood at the target path.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain.txt"});
    }

    // The disk fills up half-way through: the earlier file stays as it was and nothing is left behind.
    void aFailedWriteKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        const QByteArray earlier("yesterday's log\r\n");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(earlier);
        }
        LogText text;
        text.append(longLog());
        std::optional<QString> failure;
        {
            // The log is over 2 MiB and the limit 64 KiB, so the write starts and then fails. The
            // limit object lives in this block only, and the result is declared outside it to be
            // checked afterwards.
            const FileSizeLimit limit(64 * 1024);
            if (!limit.isSet())
                QSKIP("the file size limit cannot be set here");
            failure = LogFile::save(text, path);
        }
        QVERIFY(failure.has_value());
        QVERIFY(!failure->isEmpty());
        QCOMPARE(readAll(path), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"log.txt"});
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
