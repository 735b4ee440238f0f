// The ponteva program itself, started as the run command starts it without a display (--settings,
// --quit-after, --print-log, --click query, --screenshot), against pontebox-sim on its pseudo-terminal.
// The settings file of the test's own chooses COM1 on that device, so no fixed port is used.

#include "qtwarnings.h"
#include "simprocess.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestProgramQuery : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void queryFromTheCommandLine()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty, {QStringLiteral("--bus"), QStringLiteral("knx")});
        QVERIFY2(sim.start(), sim.errors().constData());

        // The order of declaration matters when a failed check returns early: ponteva is destroyed
        // first, which kills a program still running, then the directory with its files, then the
        // simulator.
        QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The block ends the life of the QSettings object, whose destructor writes pending
            // values to the file; without it the program could start on a file that does not hold
            // them yet.
            QSettings settings(settingsFile, QSettings::IniFormat);
            settings.setValue(QStringLiteral("InitValues/ComPort"), QStringLiteral("1"));
            settings.setValue(QStringLiteral("InitValues/Com1Device"), sim.ptyPath);
        }
        const QString screenshot = dir.filePath(QStringLiteral("ponteva.png"));

        QProcess ponteva;
        ponteva.start(QStringLiteral(PONTEVA_PATH),
                      {QStringLiteral("--settings"), settingsFile, QStringLiteral("--quit-after"),
                       QStringLiteral("5"), QStringLiteral("--print-log"), QStringLiteral("--click"),
                       QStringLiteral("query"), QStringLiteral("--screenshot"), screenshot});
        // A minute is only the upper bound: the wait returns as soon as the program ends, and
        // gives false when the time runs out.
        QVERIFY(ponteva.waitForFinished(60000));
        const QByteArray errors = ponteva.readAllStandardError();
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(ponteva.exitStatus(), QProcess::NormalExit);
        QVERIFY2(ponteva.exitCode() == 0, errors.constData());

        // The whole output is compared, so a line too many, missing or out of order fails; the
        // note on the screenshot is expected on standard error instead.
        QCOMPARE(ponteva.readAllStandardOutput(), QByteArray("communication on COM1:\r\n"
                                                             "COM port initialize\r\n"
                                                             "TRYING communication\r\n"
                                                             "response: qkKNX 2.1\r\n"
                                                             "OK!! - firmware version is KNX 2.1\r\n"
                                                             "SERIAL CHANNEL CLOSED\r\n"));
        QVERIFY2(errors.contains("Screenshot saved to"), errors.constData());
        const QImage picture(screenshot);
        // QImage loads in its constructor and stays null when the file is missing or is no
        // readable picture.
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() >= 900);
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }
};

QTEST_GUILESS_MAIN(TestProgramQuery)

#include "tst_programquery.moc"
