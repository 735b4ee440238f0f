#include "appicon.h"
#include "qtwarnings.h"

#include <QTest>

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void drawnAtEachSize_data();
    void drawnAtEachSize();
};

void TestAppIcon::drawnAtEachSize_data()
{
    QTest::addColumn<int>("side");
    for (const int side : {16, 32, 48, 256})
        QTest::addRow("%d", side) << side;
}

// The drawing comes from the resource, is rendered at the size asked for rather than scaled from another,
// and shows the tile: transparent outside its rounded corners, opaque in the middle.
void TestAppIcon::drawnAtEachSize()
{
    QFETCH(int, side);
    const QIcon icon = applicationIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(side, side)));

    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(side - 1, side - 1)), 0);
    QCOMPARE(qAlpha(image.pixel(side / 2, side / 2)), 255);
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
