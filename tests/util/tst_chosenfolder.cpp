/*
 * Checks two path helpers: one reduces a file path to its folder, the other picks a folder to
 * offer from a list of candidates. The first runs over a table of paths, with nothing created on
 * disk for them. The second needs real entries, which a temporary directory supplies and removes
 * when the test ends.
 */
#include "chosenfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestChosenFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderOfTheChosenFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("nested") << "/work/tables/house.txt"
                                << "/work/tables";
        QTest::newRow("root") << "/t.txt"
                              << "/";
        QTest::newRow("blanks and dots") << "/my tables/v1.2/house.data.txt"
                                         << "/my tables/v1.2";
        QTest::newRow("no extension") << "/work/house"
                                      << "/work";
#ifdef Q_OS_WIN
        // Windows only, because elsewhere a backslash is an ordinary file name character. The
        // expected folder has forward slashes.
        QTest::newRow("backslashes") << "D:\\work\\tables\\house.txt"
                                     << "D:/work/tables";
        QTest::newRow("drive root") << "C:\\t.txt"
                                    << "C:/";
#endif
    }
    void folderOfTheChosenFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(chosenFolder(path), folder);
    }

    // The first folder that is there; a file or a folder that has gone is passed over.
    void folderToOfferIsOneThatExists()
    {
        QTemporaryDir dir;
        const QString there = dir.path();
        const QString gone = dir.filePath(QStringLiteral("gone"));
        const QString file = dir.filePath(QStringLiteral("file.txt"));
        // Opening for writing creates the file, and the temporary QFile closes it at the end of
        // the statement.
        QFile(file).open(QIODevice::WriteOnly);
        QCOMPARE(folderToOffer({there, QDir::tempPath()}), there);
        QCOMPARE(folderToOffer({gone, file, QString(), there}), there);
        // With no usable candidate, or an empty list as below, the home folder is the answer.
        QCOMPARE(folderToOffer({gone, file, QString()}), QDir::homePath());
        QCOMPARE(folderToOffer({}), QDir::homePath());
    }

    void relativePathsAreMadeAbsolute()
    {
        QCOMPARE(chosenFolder(QStringLiteral("house.txt")), QDir::currentPath());
    }
};

QTEST_GUILESS_MAIN(TestChosenFolder)
#include "tst_chosenfolder.moc"
