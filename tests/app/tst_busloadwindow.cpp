// View > "Bus load" in the window: one window of its own with the chart and its summary, live from the
// core's series and filled by a replay at the replay's own times.

#include "busloadchart.h"
#include "busloadwindow.h"
#include "captureformat.h"
#include "qtwarnings.h"
#include "windowrig.h"

#include <QLabel>
#include <QTest>

namespace {

struct Fixture : WindowRig
{
    Fixture() { window->show(); }
    BusLoadWindow *chartWindow() const
    {
        return window->findChild<BusLoadWindow *>(QStringLiteral("BusLoad"));
    }
    QString summary() const
    {
        return chartWindow()->findChild<QLabel *>(QStringLiteral("BusLoadSummary"))->text();
    }
    BusLoadChart *chart() const
    {
        return chartWindow()->findChild<BusLoadChart *>(QStringLiteral("BusLoadChart"));
    }
};

// A site's bus for a minute: a telegram a second, and a burst of 30 in the second at 01:47:20.
QByteArray minuteWithABurst()
{
    QByteArray text = CaptureFormat::header();
    const QDateTime start(QDate(2026, 12, 16), QTime(1, 47), Qt::OffsetFromUTC, 3600);
    for (int s = 0; s < 60; ++s) {
        const int n = s == 20 ? 30 : 1;
        for (int i = 0; i < n; ++i)
            text += start.addMSecs(s * 1000 + i * 10).toString(Qt::ISODateWithMs).toLatin1() +
                    "\tCOM1 /dev/ttyS0\tKNX\tBC 11 01 0B 13 E1 00 81 2B\n";
    }
    return text;
}

// The pixels of the chart's blue curve in a picture of it: nothing else it draws is blue.
int curvePixels(BusLoadChart *chart)
{
    const QImage image = chart->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.blue() - c.red() > 40;
        }
    return n;
}

} // namespace

class TestBusLoadWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void opensOneWindowBesideTheMainOne()
    {
        Fixture f;
        QAction *entry = f.action("BusLoadMenu");
        QVERIFY(entry);
        QCOMPARE(entry->text(), u"&Bus load"_qs);
        QVERIFY(!f.chartWindow());
        entry->trigger();
        BusLoadWindow *shown = f.chartWindow();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QVERIFY(shown->isWindow());
        QCOMPARE(shown->windowTitle(), u"Bus load - Ponteva"_qs);
        QCOMPARE(f.summary(), u"Live bus: no telegram in the last 10 minutes"_qs);
        QCOMPARE(curvePixels(f.chart()), 0);
        shown->close();
        entry->trigger();
        QCOMPARE(f.window->findChildren<BusLoadWindow *>().size(), 1);
        QVERIFY(f.chartWindow()->isVisible());
    }

    void aReplayFillsIt()
    {
        Fixture f;
        f.action("BusLoadMenu")->trigger();
        f.prompts.openAnswer = f.writeFile(QStringLiteral("site.txt"), minuteWithABurst());
        f.prompts.paceAnswer = ReplayPace::AtOnce;
        f.action("ReplayBusMenu")->trigger();
        QTRY_VERIFY(!f.core().activity().is(Activity::Replay));
        const QString expected =
            u"Replayed capture, the last 1 min to 2026-12-16 01:47:59 as recorded: 1.5 telegrams/s (3 % of "
            "50/s) on average, at most 30/s (60 %) at 01:47:20"_qs;
        QTRY_COMPARE(f.summary(), expected);
        const BusLoadSeries::Snapshot &shown = f.chart()->snapshot();
        QCOMPARE(shown.counted, 60);
        QCOMPARE(shown.peaks.size(), 1);
        QCOMPARE(shown.peaks[0].telegrams, 30);
        QVERIFY(curvePixels(f.chart()) > 0);
        // After the replay the chart stays on it: the clock moves, the recorded times do not.
        QTest::qWait(1200);
        QCOMPARE(f.summary(), expected);
    }

    void scaleTops_data()
    {
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("top");
        QTest::newRow("nothing") << 0 << 5;
        QTest::newRow("4") << 4 << 5;
        QTest::newRow("5 with room above") << 5 << 10;
        QTest::newRow("30") << 30 << 50;
        QTest::newRow("50, the KNX line") << 50 << 100;
        QTest::newRow("400") << 400 << 500;
        QTest::newRow("5000") << 5000 << 10000;
    }
    void scaleTops()
    {
        QFETCH(int, highest);
        QFETCH(int, top);
        QCOMPARE(BusLoadChart::scaleTop(highest), top);
    }
};

QTEST_MAIN(TestBusLoadWindow)
#include "tst_busloadwindow.moc"
