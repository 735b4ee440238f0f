// The window's "query firmware" button against pontebox-sim on its pseudo-terminal, chosen as COM1 the way
// the operator does it: a device path in the settings and the channel in the Communication menu.

#include "mainwindow.h"
#include "qtwarnings.h"
#include "settings.h"
#include "simprocess.h"
#include "windowrig.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Clicks the window's query button once per test and checks what the query leaves behind: the log
// byte for byte, the window titles, or the error box. windowOn builds the window with COM1 already
// pointing at a path, which is the simulator's terminal once it has started, or a path with no
// device. The checks follow the click directly, with no event loop in between, so they rely on the
// whole query finishing inside click().
class TestWindowQuery : public QObject
{
    Q_OBJECT

private:
    // The window on COM1 as `device`.
    static std::unique_ptr<WindowRig> windowOn(const QString &device, bool timestamps = false)
    {
        return std::make_unique<WindowRig>([&](Settings &settings) {
            // The channel chosen here and the channel number given a device on the next line must
            // agree, or the query would not go to `device`.
            settings.setChannel(1);
            settings.setSerialDevice(1, device);
            settings.setTimestamps(timestamps);
        });
    }

    // Nothing is created in this directory, so a path inside it names a device that does not
    // exist.
    QTemporaryDir m_dir;

private slots:
    void init() { failOnQtWarnings(); }

    void queryShowsTheModeWhileItRuns()
    {
        SimProcess sim(SimProcess::Links::UdpAndPty,
                       {QStringLiteral("--bus"), QStringLiteral("scs"), QStringLiteral("--version"),
                        QStringLiteral("SCS 1.0")});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath);
        auto &window = rig->window;
        // Attached after the window is built and before the click, so only title changes made by
        // the query are counted.
        QSignalSpy titles(window.get(), &QWidget::windowTitleChanged);

        window->findChild<QPushButton *>(QStringLiteral("query"))->click();

        QCOMPARE(window->core().log().toBytes(), QByteArray("communication on COM1:\r\n"
                                                            "COM port initialize\r\n"
                                                            "TRYING communication\r\n"
                                                            "response: qkSCS 1.0\r\n"
                                                            "OK!! - firmware version is SCS 1.0\r\n"
                                                            "SERIAL CHANNEL CLOSED\r\n"));
        // The mode shows only in passing: the first change sets it and the second takes it away,
        // so checking just the final title would miss it.
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("Ponteva - SCS MODE"));
        QCOMPARE(titles.at(1).at(0).toString(), QStringLiteral("Ponteva"));
        QCOMPARE(window->core().state().busMode, BusMode::Unknown);
        QVERIFY(rig->prompts.messages.isEmpty());
        QVERIFY2(sim.protocolErrors() == 0, sim.errors().constData());
    }

    // Every line of the query carries the time it was written, the lines inside the gateway's reply
    // included; the bytes between the stamps are those of a log without them.
    void timestampsOnEveryLine()
    {
        // The doubled backslashes pass \r\n to the simulator as typed characters; the log expected
        // below shows the reply broken into two lines there.
        SimProcess sim(SimProcess::Links::UdpAndPty,
                       {QStringLiteral("--q-reply"), QStringLiteral("qkKNX 2.1\\r\\nready")});
        QVERIFY2(sim.start(), sim.errors().constData());
        const auto rig = windowOn(sim.ptyPath, true);
        auto &window = rig->window;
        // This line was stamped before the clock could be replaced, so it is matched by pattern,
        // and its length then marks where the query's output begins.
        const QByteArray startUp = window->core().log().toBytes();
        static const QRegularExpression stamped(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d communication on COM1:\r\n$"));
        QVERIFY2(stamped.match(QString::fromLatin1(startUp)).hasMatch(), startUp.constData());

        // A fixed clock makes the stamps predictable: 7 milliseconds must print as .007.
        window->core().log().setClock([] { return QTime(14, 3, 9, 7); });
        window->findChild<QPushButton *>(QStringLiteral("query"))->click();
        // "ready" is expected twice, because the version line repeats the reply's text after "qk",
        // line break included.
        QCOMPARE(window->core().log().toBytes().mid(startUp.size()),
                 QByteArray("14:03:09.007 COM port initialize\r\n"
                            "14:03:09.007 TRYING communication\r\n"
                            "14:03:09.007 response: qkKNX 2.1\r\n"
                            "14:03:09.007 ready\r\n"
                            "14:03:09.007 OK!! - firmware version is KNX 2.1\r\n"
                            "14:03:09.007 ready\r\n"
                            "14:03:09.007 SERIAL CHANNEL CLOSED\r\n"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Ponteva"));
    }

    void missingDeviceShowsTheComErrorBox()
    {
        const auto rig = windowOn(m_dir.filePath(QStringLiteral("no-such-tty")));
        auto &window = rig->window;
        window->findChild<QPushButton *>(QStringLiteral("query"))->click();
        // A failed comparison leaves the test here, so first() below is never called on an empty
        // list.
        QCOMPARE(rig->prompts.messages.size(), 1);
        const QString message = rig->prompts.messages.first();
        // Only the fixed parts of the message are compared; the error details between and after
        // them are left open.
        QVERIFY2(message.startsWith(QStringLiteral("COM Error: Error (")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("): CommOpen (CreateFile) - ")), qPrintable(message));
        // The failed open ends the query: nothing was tried on the line.
        QVERIFY(!window->core().log().toBytes().contains("TRYING communication"));
        QVERIFY(window->core().log().toBytes().endsWith("SERIAL CHANNEL CLOSED\r\n"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Ponteva"));
    }
};

// Widgets need a QApplication, which this macro creates; the guiless variant would not do.
QTEST_MAIN(TestWindowQuery)
#include "tst_windowquery.moc"
