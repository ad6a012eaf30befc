// The zoomed editor on a scaled screen: a press edits the glyph pixel drawn
// under the pointer, on every screen pixel of it. The scale is the
// process's: QT_SCALE_FACTOR as ctest gives it, else 2, set before the
// application exists.

#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "app/editorscrollarea.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/glyphedit.h"
#include "core/render/gray.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int GridGray = 192; // Qt::lightGray, which no ink level has

// Ink 1..6 tells a glyph pixel's column modulo 3 and row modulo 2: a
// picture that shows which glyph pixel each screen pixel belongs to.
int patternInk(int x, int y)
{
    return 1 + x % 3 + 3 * (y % 2);
}

QImage patternPicture(QSize cell)
{
    QImage image(cell, QImage::Format_RGB32);
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            setGrayPixel(image, x, y, vkf::grayForInk(patternInk(x, y)));
    return image;
}

// The ink drawn at a screen pixel of the picture. A grid line is its
// block's first column or row: the pixel takes the ink of the nearest
// pixel of the block right of or below it. -1 where none is found.
int drawnInk(const QImage &drawn, const QRect &editor, QPoint at)
{
    for (int distance = 0; distance <= 4; ++distance) {
        for (int dx = distance; dx >= 0; --dx) {
            const QPoint p = at + QPoint(dx, distance - dx);
            if (!editor.contains(p))
                continue;
            const int gray = qGray(drawn.pixel(p));
            if (gray != GridGray)
                return vkf::inkLevel(drawn.pixel(p));
        }
    }
    return -1;
}

} // namespace

class EditorScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void pressEditsThePixelDrawnThere_data();
    void pressEditsThePixelDrawnThere();
};

void EditorScaleTest::pressEditsThePixelDrawnThere_data()
{
    QTest::addColumn<int>("zoom");
    // Two logical pixels more move the centred editor by one: at 150 % its
    // first logical pixel then starts at a whole or at half a screen pixel.
    QTest::addColumn<int>("widen");
    for (int zoom : {2, 3, 4, 5, 10, 12}) {
        for (int widen : {0, 2}) {
            QTest::addRow("%d x, window %d wider", zoom, widen) << zoom << widen;
        }
    }
}

void EditorScaleTest::pressEditsThePixelDrawnThere()
{
    QFETCH(int, zoom);
    QFETCH(int, widen);
    auto window = makeDejaVuWindow(6);
    MainWindowAccess in(*window);
    showActive(*window);
    QVERIFY(qApp->devicePixelRatio() > 1);
    QVERIFY(!window->findChild<QScrollArea *>(QStringLiteral("formSA")));
    pressCode(in, 'A');
    const QSize cell = in.document().cell();
    makeCustom(in.document(), 'A', patternPicture(cell), cell.width());
    const QImage pattern = in.document().charAt('A').image.convertToFormat(QImage::Format_RGB32);
    while (in.editor().zoom() != zoom) {
        const int before = in.editor().zoom();
        triggerAction(*window, before < zoom ? QStringLiteral("zoomInAction")
                                             : QStringLiteral("zoomOutAction"));
        QVERIFY(in.editor().zoom() != before);
    }
    QCOMPARE(in.editor().zoom(), zoom);
    window->resize(window->width() + widen, window->height());
    QCoreApplication::processEvents();
    CharBox *box = in.charBox();
    QScrollArea *area = window->findChild<QScrollArea *>(QStringLiteral("charBoxSA"));
    QVERIFY(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible());

    const qreal ratio = box->devicePixelRatioF();
    const QImage drawn = window->grab().toImage();
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    // The editor's screen pixels: those whose top-left corner is in it.
    const QPointF origin = box->mapTo(window.get(), QPointF(0, 0));
    const QRect editor(QPoint(qCeil(origin.x() * ratio), qCeil(origin.y() * ratio)),
                       QPoint(qCeil((origin.x() + box->width()) * ratio) - 1,
                              qCeil((origin.y() + box->height()) * ratio) - 1));

    const auto check = [&](QPoint screenPixel) {
        const int ink = drawnInk(drawn, editor, screenPixel);
        // Where a real pointer on that screen pixel reports itself.
        const QPointF at = QPointF(screenPixel) / ratio - origin;
        clickAt(box, at);
        const QImage after = in.document().charAt('A').image.convertToFormat(QImage::Format_RGB32);
        QPoint edited(-1, -1);
        int changes = 0;
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                if (after.pixel(x, y) != pattern.pixel(x, y)) {
                    edited = QPoint(x, y);
                    ++changes;
                }
            }
        }
        if (changes == 1)
            in.document().undo();
        const QString where = QStringLiteral("screen pixel (%1, %2), editor from (%3, %4), ink %5, "
                                             "edited (%6, %7)")
                                  .arg(screenPixel.x()).arg(screenPixel.y())
                                  .arg(editor.x()).arg(editor.y()).arg(ink)
                                  .arg(edited.x()).arg(edited.y());
        QVERIFY2(changes == 1 && ink == patternInk(edited.x(), edited.y()), qPrintable(where));
    };

    // Every screen pixel of the editor.
    for (int y = editor.top(); y <= editor.bottom(); ++y) {
        for (int x = editor.left(); x <= editor.right(); ++x) {
            check(QPoint(x, y));
            if (QTest::currentTestFailed())
                return;
        }
    }
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    const QTemporaryDir screens;
    useLargeOffscreenScreen(screens);
    QApplication app(argc, argv);
    EditorScaleTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editorscale.moc"
