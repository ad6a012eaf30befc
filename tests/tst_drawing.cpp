#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/glyph.h"
#include "core/render/glyphedit.h"
#include "core/render/gray.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QMouseEvent>
#include <QSpinBox>
#include <QtTest>

#include <cstdlib>

namespace {

const QString StepHint = QStringLiteral("(left click = darken, right click = lighten)");

void sendMouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A drag of the editor with a single move: as fast as a pointer goes.
void drag(CharBox *box, Qt::MouseButton button, QPoint from, QPoint to)
{
    sendMouse(box, QEvent::MouseButtonPress, from, button, button);
    sendMouse(box, QEvent::MouseMove, to, Qt::NoButton, button);
    sendMouse(box, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

QImage white(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Rows of ink levels, one digit a pixel, as an image of their grays.
QImage inkPicture(const QStringList &rows, QImage::Format format)
{
    QImage image(int(rows.first().size()), int(rows.size()), format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            setGrayPixel(image, x, y, vkf::grayForInk(rows[y][x].digitValue()));
    return image;
}

QStringList inkRows(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += QString::number(vkf::inkLevel(image.pixel(x, y)));
        rows << row;
    }
    return rows;
}

// The stored picture of code, in the format the tests make theirs in.
QImage storedImage(MainWindowAccess &in, int code)
{
    return in.document().charAt(code).image.convertToFormat(QImage::Format_RGB32);
}

int grayAt(const QImage &image, QPoint at)
{
    return grayLevel(image.pixel(at));
}

// Every pixel at the gray a file would read back.
QImage quantized(QImage image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            setGrayPixel(image, x, y, vkf::grayForInk(vkf::inkLevel(image.pixel(x, y))));
    return image;
}

// The names of the actions of the menu that opens next, which is then closed.
QStringList *watchNextMenu()
{
    auto *shown = new QStringList;
    QTimer::singleShot(0, [shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                *shown << action->objectName();
        }
        menu->close();
    });
    return shown;
}

} // namespace

class DrawingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fastDragPaintsTheLine_data();
    void fastDragPaintsTheLine();
    void levelKeysAndEscape();
    void glyphOperation_data();
    void glyphOperation();
    void operationFromWindow_data();
    void operationFromWindow();
    void copyThenPaste();
    void pasteOutsideImage_data();
    void pasteOutsideImage();
    void clipboardKeysInSpinBox();
    void mouseMapping_data();
    void mouseMapping();
    void wheelZoomSteps();
    void editorMenu();
    void menuFromTheEditorsGroup_data();
    void menuFromTheEditorsGroup();
    void zoomLabelAndReset_data();
    void zoomLabelAndReset();
    void zoomLabelClearOfBarsAndFrame_data();
    void zoomLabelClearOfBarsAndFrame();
    void focusFrame();
    void pressBetweenScreenPixels_data();
    void pressBetweenScreenPixels();
    void drawnInTheScreensPixels();
    void pasteWithoutPicture();
};

void DrawingTest::initTestCase()
{
    QVERIFY(fontHas(dejaVuSans(8), 'A'));
}

void DrawingTest::fastDragPaintsTheLine_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    // In cell pixels; negative values count from the right or bottom edge.
    QTest::newRow("shallow, down right") << QPoint(0, 1) << QPoint(-1, 3);
    QTest::newRow("steep, up left") << QPoint(-2, -1) << QPoint(1, 0);
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(5, 5);
    QTest::newRow("beyond the edge") << QPoint(1, 2) << QPoint(-1, 100);
}

// A level painted along a drag with one move leaves no gap between the two
// positions; the right button paints white; nothing repeats.
void DrawingTest::fastDragPaintsTheLine()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    QVERIFY(width >= 6 && height >= 8);
    const auto inCell = [&](QPoint p) {
        return QPoint(p.x() < 0 ? width + p.x() : p.x(), p.y() < 0 ? height + p.y() : p.y());
    };
    from = inCell(from);
    to = inCell(to);
    makeCustom(in.document(), 'A', white(width, height), width);
    triggerAction(*window, QStringLiteral("inkLevel5Action"));
    CharBox *box = in.charBox();
    const int steps = in.document().history()->count();

    const auto centre = [](QPoint pixel) { return 10 * pixel + QPoint(5, 5); };
    sendMouse(box, QEvent::MouseButtonPress, centre(from), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!box->repeatTimer().isActive());
    sendMouse(box, QEvent::MouseMove, centre(to), Qt::NoButton, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, centre(to), Qt::LeftButton, Qt::NoButton);
    const QImage painted = storedImage(in, 'A');

    // Every pixel painted lies on the line, within half a pixel, and every
    // step along the longer axis has one.
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    const int longer = qMax(std::abs(dx), std::abs(dy));
    QList<int> along;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int gray = grayAt(painted, QPoint(x, y));
            if (gray == 255)
                continue;
            QCOMPARE(gray, vkf::grayForInk(5));
            const int off = std::abs((y - from.y()) * dx - (x - from.x()) * dy);
            QVERIFY2(2 * off <= longer, qPrintable(QStringLiteral("%1,%2 off the line").arg(x).arg(y)));
            along << (std::abs(dx) >= std::abs(dy) ? x - from.x() : y - from.y());
        }
    }
    QCOMPARE(grayAt(painted, from), vkf::grayForInk(5));
    std::sort(along.begin(), along.end());
    // Up to the cell's edge where the line leaves it.
    const bool acrossX = std::abs(dx) >= std::abs(dy);
    const int inside = acrossX ? std::abs(qBound(0, to.x(), width - 1) - from.x())
                               : std::abs(qBound(0, to.y(), height - 1) - from.y());
    QCOMPARE(along.size(), inside + 1);
    for (int i = 1; i < along.size(); ++i)
        QCOMPARE(std::abs(along[i] - along[i - 1]), 1);
    // One step for the whole drag.
    QCOMPARE(in.document().history()->count(), steps + 1);

    // The right button paints white along the same line.
    drag(box, Qt::RightButton, centre(from), centre(to));
    QCOMPARE(storedImage(in, 'A'), white(width, height));
}

void DrawingTest::levelKeysAndEscape()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    makeCustom(in.document(), 'A', white(width, height), width);
    CharBox *box = in.charBox();
    QLabel *hint = in.ui().label_18;
    QCOMPARE(hint->text(), StepHint);

    box->setFocus();
    for (int ink = 0; ink <= 7; ++ink) {
        QTest::keyClick(box, Qt::Key(Qt::Key_0 + ink));
        QVERIFY(box->isPainting());
        QVERIFY(hint->text() != StepHint);
        QVERIFY(hint->text().contains(QString::number(ink)));
        drag(box, Qt::LeftButton, QPoint(10 * ink + 5, 5), QPoint(10 * ink + 5, 5));
        QCOMPARE(grayLevel(storedImage(in, 'A').pixel(ink, 0)), vkf::grayForInk(ink));
    }
    // The digits type into a field as before.
    QSpinBox *start = in.ui().startSB;
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("40"));
    QCOMPARE(start->text(), QStringLiteral("40"));
    QCOMPARE(in.ui().label_18->text(), hint->text());

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->isPainting());
    QCOMPARE(hint->text(), StepHint);
    // The described steps again.
    drag(box, Qt::LeftButton, QPoint(15, 15), QPoint(15, 15));
    QCOMPARE(grayLevel(storedImage(in, 'A').pixel(1, 1)), 223);
}

void DrawingTest::glyphOperation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("expected");

    // On the levels 017 / 352.
    QTest::newRow("clear") << QStringLiteral("clear") << QStringList{"000", "000"};
    QTest::newRow("invert") << QStringLiteral("invert") << QStringList{"760", "425"};
    QTest::newRow("shift up") << QStringLiteral("up") << QStringList{"352", "000"};
    QTest::newRow("shift down") << QStringLiteral("down") << QStringList{"000", "017"};
    QTest::newRow("shift left") << QStringLiteral("left") << QStringList{"170", "520"};
    QTest::newRow("shift right") << QStringLiteral("right") << QStringList{"001", "035"};
    QTest::newRow("flip horizontally") << QStringLiteral("flipH") << QStringList{"710", "253"};
    QTest::newRow("flip vertically") << QStringLiteral("flipV") << QStringList{"352", "017"};
}

// Each operation's pixels, in the format of today's custom images and in
// an 8-bit gray one.
void DrawingTest::glyphOperation()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, expected);

    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        QImage image = inkPicture({"017", "352"}, format);
        if (operation == QLatin1String("clear"))
            clearGlyph(image);
        else if (operation == QLatin1String("invert"))
            invertGlyph(image);
        else if (operation == QLatin1String("up"))
            shiftGlyph(image, 0, -1);
        else if (operation == QLatin1String("down"))
            shiftGlyph(image, 0, 1);
        else if (operation == QLatin1String("left"))
            shiftGlyph(image, -1, 0);
        else if (operation == QLatin1String("right"))
            shiftGlyph(image, 1, 0);
        else if (operation == QLatin1String("flipH"))
            flipGlyph(image, Qt::Horizontal);
        else
            flipGlyph(image, Qt::Vertical);
        QCOMPARE(image.format(), format);
        QCOMPARE(inkRows(image), expected);
    }
}

void DrawingTest::operationFromWindow_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("key");

    const auto row = [](const char *action, QKeySequence key) {
        QTest::newRow(action) << QString::fromLatin1(action) << key;
    };
    row("clearCharAction", QKeySequence(Qt::Key_Delete));
    row("invertCharAction", QKeySequence(Qt::CTRL | Qt::Key_I));
    row("shiftUpAction", QKeySequence(Qt::ALT | Qt::Key_Up));
    row("shiftDownAction", QKeySequence(Qt::ALT | Qt::Key_Down));
    row("shiftLeftAction", QKeySequence(Qt::ALT | Qt::Key_Left));
    row("shiftRightAction", QKeySequence(Qt::ALT | Qt::Key_Right));
    row("flipHorizontalAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
    row("flipVerticalAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
}

// Each operation's key, pressed in the table, changes the selected
// character, making it custom as a pixel edit does, as one undo step.
void DrawingTest::operationFromWindow()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, key);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    in.ui().proportionalCB->setChecked(true);
    showActive(*window);
    pressCode(in, 'A');
    QVERIFY(!in.document().charAt('A').custom());
    const QImage font = renderGlyph(in.document().currentFont(), 8, 'A',
                                    in.document().maxCharWidth(), in.document().maxCharHeight(),
                                    false, false, false);
    in.ui().charListTW->setFocus();
    const int before = in.document().history()->count();

    QTest::keySequence(window.get(), key);

    QCOMPARE(in.document().history()->count(), before + 1);
    const CharEntry &entry = in.document().charAt('A');
    QVERIFY(entry.custom());
    QCOMPARE(entry.width, measureGlyph(in.document().currentFont(), 8, 'A', false).width());
    QCOMPARE(cellOfCode(in.ui().charListTW, 'A')->text(), QStringLiteral("CST"));
    QVERIFY(storedImage(in, 'A') != font);
    QCOMPARE(in.selectedChar(), int('A'));
    QCOMPARE(in.document().history()->undoText().isEmpty(), false);
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!in.document().charAt('A').custom());
}

// A copy of one character pastes onto another as the file would store it;
// the copy is the picture the editor shows.
void DrawingTest::copyThenPaste()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    const QImage pattern = patternImage(width, height, 3);
    makeCustom(in.document(), 'A', pattern, 4);
    pressCode(in, 'A');
    triggerAction(*window, QStringLiteral("copyCharAction"));
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), pattern);

    pressCode(in, 'B');
    const int before = in.document().history()->count();
    triggerAction(*window, QStringLiteral("pasteCharAction"));
    QCOMPARE(in.document().history()->count(), before + 1);
    QVERIFY(in.document().charAt('B').custom());
    QCOMPARE(storedImage(in, 'B'), quantized(pattern));
    QCOMPARE(storedImage(in, 'A'), pattern);
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!in.document().charAt('B').custom());

    // A character the font draws copies as drawn.
    pressCode(in, 'g');
    triggerAction(*window, QStringLiteral("copyCharAction"));
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
             renderGlyph(in.document().currentFont(), 8, 'g', width, height, false, false, false));
}

void DrawingTest::pasteOutsideImage_data()
{
    QTest::addColumn<int>("extraWidth");
    QTest::addColumn<int>("extraHeight");
    QTest::addColumn<bool>("alpha");

    QTest::newRow("larger, opaque") << 7 << 5 << false;
    QTest::newRow("smaller, transparent") << -3 << -4 << true;
}

// Any picture on the clipboard pastes: its top-left corner kept, cut or
// padded with white to the cell, transparent parts white, every pixel at
// the gray of its ink level.
void DrawingTest::pasteOutsideImage()
{
    QFETCH(int, extraWidth);
    QFETCH(int, extraHeight);
    QFETCH(bool, alpha);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    QImage outside(width + extraWidth, height + extraHeight,
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    outside.fill(alpha ? QColor(0, 0, 0, 0) : QColor(Qt::black));
    outside.setPixelColor(1, 1, QColor(200, 40, 40));
    outside.setPixelColor(2, 1, QColor(0, 0, 0));
    QGuiApplication::clipboard()->setImage(outside);
    pressCode(in, 'x');
    triggerAction(*window, QStringLiteral("pasteCharAction"));

    const QImage pasted = storedImage(in, 'x');
    QCOMPARE(pasted.size(), QSize(width, height));
    const int red = vkf::grayForInk(vkf::inkLevel(qRgb(200, 40, 40)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool fromPicture = x < outside.width() && y < outside.height();
            int expected = fromPicture && !alpha ? vkf::grayForInk(7) : 255;
            if (x == 1 && y == 1)
                expected = red;
            else if (x == 2 && y == 1)
                expected = vkf::grayForInk(7);
            QCOMPARE(grayAt(pasted, QPoint(x, y)), expected);
        }
    }
}

// The window's copy and paste keys leave a field's text to the field.
void DrawingTest::clipboardKeysInSpinBox()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    QGuiApplication::clipboard()->clear();
    QSpinBox *start = in.ui().startSB;
    start->setFocus();
    start->selectAll();
    QTest::keySequence(start, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("32"));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());

    QGuiApplication::clipboard()->setText(QStringLiteral("48"));
    start->selectAll();
    QTest::keySequence(start, QKeySequence::Paste);
    QCOMPARE(start->text(), QStringLiteral("48"));
    QTest::keyClick(start, Qt::Key_Delete);
    QVERIFY(!in.document().charAt('A').custom());
    // The range changed, and nothing else.
    QCOMPARE(in.document().settings().startChar, 48);
    const QUndoStack *history = in.document().history();
    QVERIFY(history->count() > 0);
    for (int i = 0; i < history->count(); ++i)
        QCOMPARE(history->text(i), QStringLiteral("Change start character"));
}

void DrawingTest::mouseMapping_data()
{
    QTest::addColumn<int>("zoomSteps"); // Ctrl+plus (positive) or Ctrl+minus
    QTest::addColumn<int>("zoom");

    QTest::newRow("2 x") << -6 << 2;
    QTest::newRow("10 x") << 0 << 10;
    QTest::newRow("40 x") << 12 << 40;
}

// The editor's size, picture and the pixel a press edits follow the zoom.
void DrawingTest::mouseMapping()
{
    QFETCH(int, zoomSteps);
    QFETCH(int, zoom);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    makeCustom(in.document(), 'A', white(width, height), width);
    // One more step than it takes: the zoom stops at its limit.
    for (int i = 0; i <= std::abs(zoomSteps) && zoomSteps != 0; ++i)
        QTest::keySequence(window.get(), zoomSteps > 0 ? QKeySequence(Qt::CTRL | Qt::Key_Plus)
                                                       : QKeySequence(Qt::CTRL | Qt::Key_Minus));
    CharBox *box = in.charBox();
    QCOMPARE(box->size(), QSize(zoom * width, zoom * height));
    QCOMPARE(box->pixmap().size(), QSize(zoom * width, zoom * height));

    // The last screen pixel of a glyph pixel still belongs to it.
    const QPoint target(3, 4);
    const QPoint corner = zoom * target + QPoint(zoom - 1, zoom - 1);
    drag(box, Qt::LeftButton, corner, corner);
    const QImage edited = storedImage(in, 'A');
    QCOMPARE(grayLevel(edited.pixel(target)), 223);
    QCOMPARE(grayLevel(edited.pixel(target + QPoint(1, 1))), 255);
    const QImage picture = box->pixmap().toImage();
    QCOMPARE(grayLevel(picture.pixel(zoom * target + QPoint(zoom / 2, zoom / 2))), 223);
    // The grid at the blocks' edges, where it fits.
    if (zoom >= 4)
        QCOMPARE(QColor(picture.pixel(zoom * 5, zoom * 6 + 1)), QColor(Qt::lightGray));

    // Painting maps the same way.
    triggerAction(*window, QStringLiteral("inkLevel7Action"));
    drag(box, Qt::LeftButton, zoom * QPoint(1, 1), zoom * QPoint(1, 1) + QPoint(zoom - 1, 0));
    const QImage painted = storedImage(in, 'A');
    QCOMPARE(grayLevel(painted.pixel(1, 1)), vkf::grayForInk(7));
    QCOMPARE(grayLevel(painted.pixel(2, 1)), 255);
}

void DrawingTest::wheelZoomSteps()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    CharBox *box = in.charBox();
    const int width = in.document().maxCharWidth();
    const auto wheel = [box](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(box->width(), 12 * width);
    // Half notches add up; a wheel without Ctrl scrolls instead.
    wheel(-60, Qt::ControlModifier);
    QCOMPARE(box->width(), 12 * width);
    wheel(-60, Qt::ControlModifier);
    QCOMPARE(box->width(), 10 * width);
    wheel(-120, Qt::NoModifier);
    QCOMPARE(box->width(), 10 * width);
    wheel(-120 * 20, Qt::ControlModifier);
    QCOMPARE(box->width(), 2 * width);

    // Beside the small editor the wheel zooms too.
    QWidget *viewport = box->parentWidget();
    QWheelEvent beside(QPointF(1, 1), viewport->mapToGlobal(QPointF(1, 1)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &beside);
    QCOMPARE(box->width(), 3 * width);
}

// Shift with the right button opens the menu of the tools instead of
// lightening; a level picked there paints.
void DrawingTest::editorMenu()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    QImage darkened = white(in.document().maxCharWidth(), in.document().maxCharHeight());
    darkened.setPixel(1, 1, qRgb(223, 223, 223));
    makeCustom(in.document(), 'A', darkened, 1);
    CharBox *box = in.charBox();

    QStringList shown;
    QTimer::singleShot(0, [&shown] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                shown << action->objectName();
        }
        for (QAction *action : menu->actions()) {
            if (action->objectName() == QLatin1String("inkLevel3Action"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at(15, 15);
    QTest::mousePress(box, Qt::RightButton, Qt::ShiftModifier, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, box->mapToGlobal(at), Qt::ShiftModifier);
    QApplication::sendEvent(box, &request);
    QTest::mouseRelease(box, Qt::RightButton, Qt::ShiftModifier, at);

    for (const char *name : {"stepModeAction", "inkLevel0Action", "inkLevel7Action", "clearCharAction",
                             "invertCharAction", "shiftUpAction", "flipVerticalAction",
                             "copyCharAction", "pasteCharAction", "zoomInAction", "zoomOutAction"})
        QVERIFY2(shown.contains(QLatin1String(name)), name);
    // Not lightened by the press that opened the menu.
    QCOMPARE(grayLevel(storedImage(in, 'A').pixel(1, 1)), 223);
    QVERIFY(box->isPainting());
    drag(box, Qt::LeftButton, at, at);
    QCOMPARE(grayLevel(storedImage(in, 'A').pixel(1, 1)), vkf::grayForInk(3));
}

void DrawingTest::menuFromTheEditorsGroup_data()
{
    QTest::addColumn<QString>("target"); // a widget of the editor's group, or the group itself
    QTest::addColumn<QPoint>("at");      // where in it

    QTest::newRow("the hint below the editor") << QStringLiteral("label_18") << QPoint(5, 5);
    QTest::newRow("the selected code's label") << QStringLiteral("selectedL") << QPoint(5, 5);
    QTest::newRow("Revert's row") << QStringLiteral("groupBox_2") << QPoint(3, -3);
}

// The editor's menu opens from a right-click anywhere in its group, not only
// on the editor's spare pixels; the group and the hint say so.
void DrawingTest::menuFromTheEditorsGroup()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    auto *widget = window->findChild<QWidget *>(target);
    QVERIFY(widget);
    // Negative: from the bottom left corner.
    if (at.y() < 0)
        at = QPoint(at.x(), widget->height() + at.y());

    std::unique_ptr<QStringList> shown(watchNextMenu());
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &request);

    for (const char *name : {"stepModeAction", "inkLevel7Action", "clearCharAction", "copyCharAction",
                             "zoomInAction", "zoomResetAction"})
        QVERIFY2(shown->contains(QLatin1String(name)), qPrintable(shown->join(u' ')));

    const QString hint = in.ui().label_18->toolTip();
    QVERIFY2(hint.contains(QStringLiteral("Right-click")) && hint.contains(QStringLiteral("menu")),
             qPrintable(hint));
    QCOMPARE(in.ui().groupBox_2->toolTip(), hint);
}

void DrawingTest::zoomLabelAndReset_data()
{
    QTest::addColumn<int>("zoomSteps"); // Ctrl+plus (positive) or Ctrl+minus
    QTest::addColumn<QString>("shown");

    QTest::newRow("at start") << 0 << QStringLiteral("10 x");
    QTest::newRow("one in") << 1 << QStringLiteral("12 x");
    QTest::newRow("all the way out") << -9 << QStringLiteral("2 x");
}

// The editor's zoom shows in its corner; Ctrl+0 goes back to 10 x.
void DrawingTest::zoomLabelAndReset()
{
    QFETCH(int, zoomSteps);
    QFETCH(QString, shown);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    auto *area = window->findChild<QScrollArea *>(QStringLiteral("charBoxSA"));
    QVERIFY(area);
    auto *label = area->findChild<QLabel *>(QStringLiteral("editorZoomL"));
    QVERIFY(label);
    for (int i = 0; i < std::abs(zoomSteps); ++i)
        QTest::keySequence(window.get(), zoomSteps > 0 ? QKeySequence(Qt::CTRL | Qt::Key_Plus)
                                                       : QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QCOMPARE(label->text(), shown);
    QVERIFY(label->isVisibleTo(window.get()));

    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(label->text(), QStringLiteral("10 x"));
    QCOMPARE(in.charBox()->size(), in.document().cell() * 10);
}

void DrawingTest::zoomLabelClearOfBarsAndFrame_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("focused");
    QTest::newRow("fits") << 8 << false;
    QTest::newRow("fits, with the keyboard") << 8 << true;
    QTest::newRow("scrolls") << 40 << false;
    QTest::newRow("scrolls, with the keyboard") << 40 << true;
}

// The zoom's label shows whole below the editor's view: never under a
// scroll bar or the frame that says the editor has the keyboard.
void DrawingTest::zoomLabelClearOfBarsAndFrame()
{
    QFETCH(int, pointSize);
    QFETCH(bool, focused);
    auto window = makeDejaVuWindow(pointSize);
    MainWindowAccess in(*window);
    showActive(*window);
    if (focused)
        in.charBox()->setFocus();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(in.charBox()->hasFocus(), focused);
    auto *area = window->findChild<QScrollArea *>(QStringLiteral("charBoxSA"));
    QVERIFY(area);
    auto *label = area->findChild<QLabel *>(QStringLiteral("editorZoomL"));
    QVERIFY(label);
    const QRect shown = label->geometry();
    const QString where = QStringLiteral("label %1,%2 %3x%4 in an area of %5x%6")
                              .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                              .arg(area->width()).arg(area->height());
    QVERIFY2(area->contentsRect().contains(shown), qPrintable(where));
    QVERIFY2(!shown.intersects(area->viewport()->geometry()), qPrintable(where));
    QVERIFY2(shown.width() >= label->sizeHint().width(), qPrintable(where));
    for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (!bar->isVisible())
            continue;
        const QRect barRect(bar->mapTo(area, QPoint(0, 0)), bar->size());
        QVERIFY2(!shown.intersects(barRect), qPrintable(where));
    }
    if (pointSize == 40)
        QVERIFY(area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible());
}

// While the editor has the keyboard (and its keys work), a frame says so.
void DrawingTest::focusFrame()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    auto *area = window->findChild<QScrollArea *>(QStringLiteral("charBoxSA"));
    QVERIFY(area);
    const QColor highlight = area->palette().color(QPalette::Highlight);
    // The frame's corner, clear of the editor in the middle.
    const auto corner = [area] { return area->grab().toImage().pixelColor(0, 0); };

    in.ui().startSB->setFocus();
    QVERIFY(corner() != highlight);
    in.charBox()->setFocus();
    QVERIFY(in.charBox()->hasFocus());
    QCOMPARE(corner(), highlight);
    in.ui().startSB->setFocus();
    QVERIFY(corner() != highlight);
}

void DrawingTest::pressBetweenScreenPixels_data()
{
    QTest::addColumn<QPointF>("at");  // in the editor, at 10 x
    QTest::addColumn<QPoint>("pixel"); // the glyph pixel it edits

    // At 200 % a physical pixel lies at a half position of the logical ones.
    QTest::newRow("half past the last of a pixel") << QPointF(19.5, 5.0) << QPoint(1, 0);
    QTest::newRow("half past the last row") << QPointF(5.0, 29.5) << QPoint(0, 2);
    QTest::newRow("on the next pixel's first") << QPointF(20.0, 5.0) << QPoint(2, 0);
}

// A press edits the pixel it is drawn in: positions are rounded down.
void DrawingTest::pressBetweenScreenPixels()
{
    QFETCH(QPointF, at);
    QFETCH(QPoint, pixel);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    const QSize cell = in.document().cell();
    makeCustom(in.document(), 'A', white(cell.width(), cell.height()), cell.width());
    CharBox *box = in.charBox();

    clickAt(box, at);

    QImage expected = white(cell.width(), cell.height());
    expected.setPixel(pixel, qRgb(223, 223, 223));
    QCOMPARE(storedImage(in, 'A'), expected);
}

// At 200 % the editor's picture has a screen pixel for each of its own: a
// grid line one screen pixel wide, not two. The scale is the process's, so
// the check runs in a process of its own at that scale.
void DrawingTest::drawnInTheScreensPixels()
{
    if (qApp->devicePixelRatio() < 2) {
        QProcess scaled;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        scaled.setProcessEnvironment(environment);
        scaled.setProcessChannelMode(QProcess::MergedChannels);
        scaled.start(QCoreApplication::applicationFilePath(), {QStringLiteral("drawnInTheScreensPixels")});
        QVERIFY(scaled.waitForFinished(60000));
        const QByteArray output = scaled.readAll();
        QVERIFY2(scaled.exitStatus() == QProcess::NormalExit && scaled.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains("PASS   : DrawingTest::drawnInTheScreensPixels()"), output.constData());
        return;
    }
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    CharBox *box = in.charBox();
    QCOMPARE(box->devicePixelRatioF(), 2.0);
    const QSize cell = in.document().cell();
    const QPixmap picture = box->pixmap();
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.size(), cell * 20);
    QCOMPARE(picture.deviceIndependentSize().toSize(), cell * 10);
    // The grid on a block's left edge, and the space to its right.
    const QImage image = picture.toImage();
    QCOMPARE(QColor(image.pixel(20, 3)), QColor(Qt::lightGray));
    QCOMPARE(QColor(image.pixel(21, 3)), QColor(Qt::white));
}

// Ctrl+V with no picture on the clipboard says so where the hint is, and
// changes nothing.
void DrawingTest::pasteWithoutPicture()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
    const int steps = in.document().history()->count();

    in.charBox()->setFocus();
    QTest::keySequence(window.get(), QKeySequence::Paste);

    QCOMPARE(in.ui().label_18->text(), QStringLiteral("(the clipboard holds no picture)"));
    QCOMPARE(in.document().history()->count(), steps);
    QVERIFY(!in.document().charAt('A').custom());
}

QTEST_MAIN(DrawingTest)
#include "tst_drawing.moc"
