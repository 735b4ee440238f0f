#include "appicon.h"
#include "qtwarnings.h"

#include <QPainter>
#include <QTest>

class TestAppIcon : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void drawnAtEachSize_data();
    void drawnAtEachSize();
    void sameAsRenderedAtOnce_data();
    void sameAsRenderedAtOnce();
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

void TestAppIcon::sameAsRenderedAtOnce_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QIcon::Mode>("mode");
    for (const int side : {16, 20, 48, 100, 256, 300}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            QTest::addRow("%d mode %d", side, int(mode)) << side << mode;
    }
}

// Rendered when first asked, the icon gives the pixels, the sizes and the drawing it gave when it was
// rendered at once, also at sizes between those drawn and in every mode.
void TestAppIcon::sameAsRenderedAtOnce()
{
    QFETCH(int, side);
    QFETCH(QIcon::Mode, mode);
    const QIcon icon = applicationIcon();
    const QIcon reference = renderedApplicationIcon();
    const QSize size(side, side);
    QCOMPARE(icon.availableSizes(mode), reference.availableSizes(mode));
    QCOMPARE(icon.actualSize(size, mode), reference.actualSize(size, mode));
    QCOMPARE(icon.pixmap(size, mode).toImage(), reference.pixmap(size, mode).toImage());

    const auto painted = [&size, mode](const QIcon &drawn) {
        QImage image(size + QSize(10, 6), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawn.paint(&painter, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode);
        painter.end();
        return image;
    };
    QCOMPARE(painted(icon), painted(reference));
}

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
