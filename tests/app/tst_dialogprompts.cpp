/*
 * These tests drive the real file dialog and the document window, and check which user guide file
 * is chosen. Each test works in its own temporary directory, so no result depends on files left by
 * another. The save dialog blocks its caller, so its checks are queued first and run inside the
 * dialog's own event loop. The guide window does not block, so it is inspected after the call
 * returns.
 */
#include "prompts.h"
#include "qtwarnings.h"
#include "userguide.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

// The real dialogs, looked at while they are open and then closed by the test.
class TestDialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    // The save dialog opens in the folder asked for, with the proposed name ready to accept.
    void saveDialogProposesTheName()
    {
        QTemporaryDir dir;
        DialogPrompts prompts;
        Prompts::FileQuestion question{QStringLiteral("Save log"), dir.path(), QStringLiteral("txt"),
                                       QStringLiteral("Log files (*.txt)"),
                                       QStringLiteral("ponteva-log.txt")};
        QString folderShown;
        QStringList filesShown;
        // saveFileName does not return while the dialog is open. The zero timer is therefore set
        // before the call and fires once the dialog's event loop runs.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            folderShown = dialog->directory().absolutePath();
            filesShown = dialog->selectedFiles();
            // accept is protected in QFileDialog, so it is invoked by name through the
            // meta-object. It also ends the modal loop and lets saveFileName return.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const QString chosen = prompts.saveFileName(nullptr, question);
        // Compared only after the dialog has closed, because the lambda just fills the two
        // captured variables.
        QCOMPARE(folderShown, QDir(dir.path()).absolutePath());
        QCOMPARE(filesShown, QStringList{dir.filePath(QStringLiteral("ponteva-log.txt"))});
        QCOMPARE(chosen, dir.filePath(QStringLiteral("ponteva-log.txt")));
    }

    // The guide opens in a window of its own beside the main window, rendered from its Markdown.
    void documentIsShownRendered()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("guide.md")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# Guide\n\n## Exit\n\nAsks before unsaved work is lost.\n");
        // Closing flushes the text to disk before showDocument is given the path.
        file.close();
        QWidget main;
        DialogPrompts prompts;
        prompts.showDocument(&main, QStringLiteral("Ponteva user guide"), file.fileName());
        auto *browser = main.findChild<QTextBrowser *>();
        QVERIFY(browser);
        QCOMPARE(browser->window()->windowTitle(), QStringLiteral("Ponteva user guide"));
        QVERIFY(browser->window()->isVisible());
        const QString text = browser->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Asks before unsaved work is lost.")), qPrintable(text));
        // A '#' still in the plain text would mean the headings were shown as raw Markdown.
        QVERIFY(!text.contains(u'#'));
        browser->window()->close();
    }

    // Installed beside the program first, then the source tree's.
    void userGuideIsFoundInstalled()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("share/doc/ponteva")));
        const QString program = dir.filePath(QStringLiteral("bin"));
        // Only the directories exist so far, so the search has to fall through to the source
        // tree's README.md.
        const QString fromSource = UserGuide::find(program);
        QVERIFY(fromSource.endsWith(QStringLiteral("/README.md")));
        QVERIFY(QFileInfo(fromSource).isFile());
        QFile installed(dir.filePath(QStringLiteral("share/doc/ponteva/README.md")));
        QVERIFY(installed.open(QIODevice::WriteOnly));
        // An empty file is enough: the second search has to prefer it for being there, whatever it
        // contains.
        installed.close();
        QCOMPARE(UserGuide::find(program), installed.fileName());
    }
};

QTEST_MAIN(TestDialogPrompts)
#include "tst_dialogprompts.moc"
