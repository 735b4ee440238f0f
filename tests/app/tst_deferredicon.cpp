/*
 * Checks icons whose making is put off until they are first drawn, and the style that gives such
 * icons for the extension buttons of tool bars and menu bars. A counter in the making function
 * shows when it runs and how often. The style's icons are compared with those of its base style in
 * sizes and pixels, so a difference from the usual look fails the test.
 */
#include "deferredicon.h"
#include "deferrediconstyle.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolButton>

class TestDeferredIcon : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }
    void madeOnceWhenFirstAsked();
    void extensionIconAsTheStyleDrawsIt_data();
    void extensionIconAsTheStyleDrawsIt();
    void otherIconsAsTheStyleGivesThem();
    void menuBarExtensionTakesTheIcon();
};

namespace {

// Paints the icon away from the corner of a larger white image, so that a shifted or oversized
// drawing shows as well. A 16 by 16 icon gives an image of 26 by 22, with margins of 3 and 7
// pixels across and 2 and 4 down.
QImage painted(const QIcon &icon, const QSize &size, QIcon::Mode mode)
{
    QImage image(size + QSize(10, 6), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(3, 2), size), Qt::AlignCenter, mode);
    painter.end();
    return image;
}

QIcon square(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// Making, copying and asking whether it is null make nothing; the first draw makes the icon, which every
// copy then shares.
void TestDeferredIcon::madeOnceWhenFirstAsked()
{
    int made = 0;
    const QIcon icon = deferredIcon([&made] {
        ++made;
        return square(Qt::red);
    });
    QIcon copy = icon;
    QVERIFY(!copy.isNull());
    QCOMPARE(made, 0);

    // The first request for pixels runs the making function, here through the copy. The original
    // is drawn further down and the count stays at 1, so the two share what was made.
    QCOMPARE(copy.pixmap(QSize(16, 16)).toImage().pixel(4, 4), QColor(Qt::red).rgb());
    QCOMPARE(made, 1);
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    QCOMPARE(painted(icon, QSize(16, 16), QIcon::Normal),
             painted(square(Qt::red), QSize(16, 16), QIcon::Normal));
    QCOMPARE(made, 1);

    // What was made null stays null once it is known.
    const QIcon empty = deferredIcon([] { return QIcon(); });
    // The order matters: an icon not yet made does not report itself as null, so the pixmap has to
    // be asked for first.
    QVERIFY(empty.pixmap(QSize(16, 16)).isNull());
    QVERIFY(empty.isNull());
}

void TestDeferredIcon::extensionIconAsTheStyleDrawsIt_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("which");
    QTest::addColumn<int>("side");
    QTest::addColumn<QIcon::Mode>("mode");
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const int side : {12, 16, 32}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
                QTest::addRow("%d side %d mode %d", int(which), side, int(mode)) << which << side << mode;
        }
    }
}

// Made later, the extension icons give the sizes and pixels of the style's own, in every mode.
void TestDeferredIcon::extensionIconAsTheStyleDrawsIt()
{
    QFETCH(QStyle::StandardPixmap, which);
    QFETCH(int, side);
    QFETCH(QIcon::Mode, mode);
    const DeferredIconStyle style;
    const QIcon icon = style.standardIcon(which);
    const QIcon reference = style.baseStyle()->standardIcon(which);
    // Two null icons would agree in every comparison below, so the reference must be a real one.
    QVERIFY(!reference.isNull());
    const QSize size(side, side);
    QCOMPARE(icon.availableSizes(mode), reference.availableSizes(mode));
    QCOMPARE(icon.actualSize(size, mode), reference.actualSize(size, mode));
    QCOMPARE(icon.pixmap(size, mode).toImage(), reference.pixmap(size, mode).toImage());
    QCOMPARE(painted(icon, size, mode), painted(reference, size, mode));
}

// Compares icons that have nothing to do with the extension buttons, including whether they are
// null, since a base style need not supply each of them.
void TestDeferredIcon::otherIconsAsTheStyleGivesThem()
{
    const DeferredIconStyle style;
    for (const auto which : {QStyle::SP_DialogOkButton, QStyle::SP_ArrowDown, QStyle::SP_MessageBoxWarning}) {
        const QIcon icon = style.standardIcon(which);
        const QIcon reference = style.baseStyle()->standardIcon(which);
        QCOMPARE(icon.isNull(), reference.isNull());
        QCOMPARE(icon.availableSizes(), reference.availableSizes());
        QCOMPARE(icon.pixmap(QSize(16, 16)).toImage(), reference.pixmap(QSize(16, 16)).toImage());
    }
}

// With the style the application's, a menu bar's extension button carries the style's icon.
void TestDeferredIcon::menuBarExtensionTakesTheIcon()
{
    // The application takes ownership of the style, so it is not deleted here. It has to be set
    // before the window is made, for the menu bar to fetch its icon from it.
    auto *style = new DeferredIconStyle;
    QApplication::setStyle(style);
    QMainWindow window;
    // The button is internal to Qt and can be reached only by its object name. The check below
    // stops the test if a Qt does not use that name.
    auto *extension = window.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(extension);
    const QIcon reference = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QCOMPARE(extension->icon().pixmap(QSize(16, 16)).toImage(), reference.pixmap(QSize(16, 16)).toImage());
}

QTEST_MAIN(TestDeferredIcon)
#include "tst_deferredicon.moc"
