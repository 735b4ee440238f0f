// The tool under every fault pontebox-sim can inject, during each thing the operator does: it does not
// crash or hang, the event loop keeps turning, the device table and the saved files stay intact, the
// gateway's firmware image is either the one sent or none, and the log says what happened.

#include "faultcases.h"

#include <QTest>

using namespace Faults;

Q_DECLARE_METATYPE(Faults::Case)

class TestFaults : public QObject
{
    Q_OBJECT

private:
    static void addRows(Action action)
    {
        QTest::addColumn<Case>("fault");
        QTest::addColumn<Line>("channel");
        for (const Case &c : cases()) {
            if (c.action != action)
                continue;
            if (overTcp(action)) {
                QTest::addRow("%s", c.fault) << c << Line::Serial;
                continue;
            }
            QTest::addRow("%s, serial", c.fault) << c << Line::Serial;
            QTest::addRow("%s, udp", c.fault) << c << Line::Udp;
        }
    }

    static void check()
    {
        QFETCH(Case, fault);
        QFETCH(Line, channel);
        const Outcome out = run(fault, channel);
        QVERIFY(out.started);
        QVERIFY2(out.finished, qPrintable(QStringLiteral("not over after %1 ms; log:\n").arg(out.elapsedMs) +
                                          QString::fromLatin1(out.log)));
        // A wait runs the event loop; nothing may hold it for longer than the longest wait the tool has.
        QVERIFY2(out.longestStallMs < std::chrono::milliseconds(LongestWaitBudget).count(),
                 qPrintable(QString::number(out.longestStallMs)));
        const QByteArray missing = missingFromLog(out.log, fault.logSays);
        QVERIFY2(missing.isNull(),
                 qPrintable("\"" + QString::fromLatin1(missing) + "\" not logged in order; log:\n" +
                            QString::fromLatin1(out.log.right(4000))));
        QVERIFY2(out.tableFault.isEmpty(), qPrintable(out.tableFault));
        QVERIFY2(out.imageFault.isEmpty(), qPrintable(out.imageFault));
        if (!fault.breachesExpected)
            QVERIFY2(out.protocolErrors == 0, out.simErrors.constData());
        QCOMPARE(out.log.count("START connection"), out.log.count("END connection"));
        // A session reads on through whatever the frames suffered (a misread length byte makes a tick
        // wait for bytes of the frames after it, so fewer and longer frames come out).
        if (fault.action == Action::Session)
            QVERIFY2(out.framesHandled >= 10, qPrintable(QString::number(out.framesHandled)));
    }

private slots:
    void probe_data() { addRows(Action::Probe); }
    void probe() { check(); }
    void opening_data() { addRows(Action::Opening); }
    void opening() { check(); }
    void session_data() { addRows(Action::Session); }
    void session() { check(); }
    void command_data() { addRows(Action::Command); }
    void command() { check(); }
    void download_data() { addRows(Action::Download); }
    void download() { check(); }
    void upload_data() { addRows(Action::Upload); }
    void upload() { check(); }
    void firmware_data() { addRows(Action::Firmware); }
    void firmware() { check(); }
};

QTEST_GUILESS_MAIN(TestFaults)

#include "tst_faults.moc"
