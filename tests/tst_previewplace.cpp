// Where the screen preview opens on a screen with room for both windows:
// beside the main window, never over it, and where the user left it the
// next time.

#include "ui_mainwindow.h"

#include "app/editorsettings.h"
#include "app/screenpreviewwindow.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Drives a real main window, opens its preview and checks where the preview's frame lands. Both
// tests first remove the stored geometry, because a place kept from an earlier run would decide
// the result. The first then checks the default place, and the second moves the preview, closes it
// and expects a new window's preview at the same point.
class PreviewPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void opensBesideTheWindow_data();
    void opensBesideTheWindow();
    void comesBackWhereItWas();
};

void PreviewPlaceTest::opensBesideTheWindow_data()
{
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<bool>("onTheRight");
    QTest::newRow("room on the right") << QPoint(40, 60) << true;
    // This far along, too little of the screen is left on the right, so the row depends on the
    // width of the screen set up in main.
    QTest::newRow("room on the left only") << QPoint(3100, 60) << false;
}

void PreviewPlaceTest::opensBesideTheWindow()
{
    QFETCH(QPoint, windowAt);
    QFETCH(bool, onTheRight);
    editorSettings().remove(QStringLiteral("screenPreview/geometry"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    window->move(windowAt);
    showActive(*window);
    in.showScreenPreview();
    ScreenPreviewWindow *preview = in.screenPreview();
    QVERIFY(preview && preview->isVisible());
    const QRect main = window->frameGeometry();
    const QRect beside = preview->frameGeometry();
    const QString where = QStringLiteral("window %1,%2 %3x%4, preview %5,%6 %7x%8")
                              .arg(main.x()).arg(main.y()).arg(main.width()).arg(main.height())
                              .arg(beside.x()).arg(beside.y()).arg(beside.width()).arg(beside.height());
    QVERIFY2(!main.intersects(beside), qPrintable(where));
    // QRect::right() is left + width - 1, so touching frames pass: a window at 40, 600 wide, ends
    // at 639 and a preview may start at 640.
    QVERIFY2(onTheRight ? beside.left() > main.right() : beside.right() < main.left(), qPrintable(where));
    QVERIFY2(window->screen()->availableGeometry().contains(beside), qPrintable(where));
    preview->close();
}

void PreviewPlaceTest::comesBackWhereItWas()
{
    editorSettings().remove(QStringLiteral("screenPreview/geometry"));
    const QPoint left(700, 500);
    {
        // The inner scope destroys this window before the next is made, so the place has to
        // outlive it.
        auto window = makeDejaVuWindow(8);
        MainWindowAccess in(*window);
        showActive(*window);
        in.showScreenPreview();
        in.screenPreview()->move(left);
        QCoreApplication::processEvents();
        in.screenPreview()->close();
    }
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    window->move(100, 100);
    showActive(*window);
    in.showScreenPreview();
    // pos() and move() both count the window frame, so the points compare directly.
    QCOMPARE(in.screenPreview()->pos(), left);
}

int main(int argc, char **argv)
{
    const QTemporaryDir screens;
    // Must come before QApplication, which loads the platform plugin; declared first, the
    // directory also outlives the application.
    useLargeOffscreenScreen(screens);
    QApplication app(argc, argv);
    PreviewPlaceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewplace.moc"
