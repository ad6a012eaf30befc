#include "ui_mainwindow.h"

#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/previewimage.h"
#include "core/render/glyph.h"

#include <QtTest>

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
// Black as a file stores it: ink level 7.
const QRgb StoredBlack = qRgb(31, 31, 31);
const QRgb GridGray = QColor(Qt::lightGray).rgb();
const QRgb Blue = QColor(Qt::blue).rgb();
const QRgb Red = QColor(Qt::red).rgb();

QImage whiteGlyph(int width, int height)
{
    QImage glyph(width, height, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    return glyph;
}

PreviewMarks marksWith(bool widthLine, int p, int top, int bottom, int left, int right)
{
    PreviewMarks marks;
    marks.showWidthLine = widthLine;
    marks.widthLine = p;
    marks.trims.top = top;
    marks.trims.bottom = bottom;
    marks.trims.left = left;
    marks.trims.right = right;
    return marks;
}

bool contains(const QImage &picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour)
                return true;
    return false;
}

// The smallest rectangle holding every pixel of that colour.
QRect boundsOf(const QImage &picture, QRgb colour)
{
    QRect bounds;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The colour of a block's inside, clear of the grid line on its left and top.
QRgb blockColour(const QImage &picture, int i, int j)
{
    return picture.pixel(PreviewZoom * i + 5, PreviewZoom * j + 5);
}

// The picture at the grays of the ink levels a file keeps: what the editor
// shows of it.
QImage atStoredLevels(QImage picture)
{
    picture = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int gray = vkf::grayForInk(vkf::inkLevel(picture.pixel(x, y)));
            picture.setPixel(x, y, qRgb(gray, gray, gray));
        }
    }
    return picture;
}

QImage editorPicture(MainWindowAccess &access)
{
    return access.charBox()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// A window of DejaVu Sans at that size, its range [start, end).
std::unique_ptr<MainWindow> windowWithRange(int points, int start, int end)
{
    auto window = makeDejaVuWindow(points);
    setRange(MainWindowAccess(*window).ui(), start, end);
    return window;
}

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // drawPreview on its own.
    void gridOverWhiteCell_data();
    void gridOverWhiteCell();
    void blocksShowGrayLevels();
    void glyphOtherThanCellSize_data();
    void glyphOtherThanCellSize();
    void marksShownOnlyWhenAsked_data();
    void marksShownOnlyWhenAsked();
    void widthLineSpansTrimmedHeight_data();
    void widthLineSpansTrimmedHeight();
    void trimRectangleGeometry();
    void nonPositiveCellGivesNullImage_data();
    void nonPositiveCellGivesNullImage();

    // In the window.
    void editorSize_data();
    void editorSize();
    void editorShowsStoredImageAndTrims();
    void editorDrawsFontCharacterWithOptions_data();
    void editorDrawsFontCharacterWithOptions();
    void widthLineOfFontCharacter();
    void spinBoxOffWithoutProportionalSpacing_data();
    void spinBoxOffWithoutProportionalSpacing();
    void disabledWidthBoxShowsStoredWidth_data();
    void disabledWidthBoxShowsStoredWidth();
    void customCharacterInProportionalMode();
    void shrunkCellCutsStoredWidth();
    void redrawLeavesNoFontMerging_data();
    void redrawLeavesNoFontMerging();
};

void PreviewTest::gridOverWhiteCell_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("5 x 9") << 5 << 9;
    QTest::newRow("1 x 1") << 1 << 1;
    QTest::newRow("12 x 3") << 12 << 3;
}

void PreviewTest::gridOverWhiteCell()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const QImage picture = drawPreview(whiteGlyph(width, height), width, height, PreviewMarks());
    QCOMPARE(picture.size(), QSize(10 * width, 10 * height));
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    // Lines on every block's left and top edges, none on the picture's right
    // and bottom edges; everything else white.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb expected = (x % 10 == 0 || y % 10 == 0) ? GridGray : White;
            if (picture.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
}

void PreviewTest::blocksShowGrayLevels()
{
    // Colour in a glyph shows as its gray level, (11 r + 16 g + 5 b) / 32.
    const QRgb colours[] = {qRgb(255, 255, 255), qRgb(0, 0, 0),   qRgb(200, 100, 50),
                            qRgb(0, 0, 255),     qRgb(255, 0, 0), qRgb(0, 255, 0)};
    const int grays[] = {255, 0, 126, 39, 87, 127};
    QImage glyph(3, 2, QImage::Format_RGB32);
    for (int k = 0; k < 6; ++k)
        glyph.setPixel(k % 3, k / 3, colours[k]);

    const QImage picture = drawPreview(glyph, 3, 2, PreviewMarks());
    for (int k = 0; k < 6; ++k) {
        const int i = k % 3;
        const int j = k / 3;
        const QRgb gray = qRgb(grays[k], grays[k], grays[k]);
        // The whole block but its grid lines.
        for (int y = 10 * j + 1; y < 10 * j + 10; ++y)
            for (int x = 10 * i + 1; x < 10 * i + 10; ++x)
                QCOMPARE(picture.pixel(x, y), gray);
    }
}

void PreviewTest::glyphOtherThanCellSize_data()
{
    QTest::addColumn<QSize>("glyphSize");
    QTest::addColumn<QSize>("cell");
    QTest::newRow("smaller") << QSize(2, 3) << QSize(4, 5);
    QTest::newRow("narrower") << QSize(1, 5) << QSize(4, 5);
    QTest::newRow("larger") << QSize(7, 8) << QSize(4, 5);
}

void PreviewTest::glyphOtherThanCellSize()
{
    QFETCH(QSize, glyphSize);
    QFETCH(QSize, cell);
    // Each glyph pixel a gray of its own, so that a shifted read shows.
    QImage glyph(glyphSize, QImage::Format_RGB32);
    for (int j = 0; j < glyphSize.height(); ++j)
        for (int i = 0; i < glyphSize.width(); ++i)
            glyph.setPixel(i, j, qRgb(10 * i + 30 * j, 10 * i + 30 * j, 10 * i + 30 * j));

    const QImage picture = drawPreview(glyph, cell.width(), cell.height(), PreviewMarks());
    QCOMPARE(picture.size(), cell * 10);
    for (int j = 0; j < cell.height(); ++j) {
        for (int i = 0; i < cell.width(); ++i) {
            const bool inside = i < glyphSize.width() && j < glyphSize.height();
            const QRgb expected = inside ? glyph.pixel(i, j) : White;
            QCOMPARE(blockColour(picture, i, j), expected);
        }
    }
}

void PreviewTest::marksShownOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("widthLine");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<bool>("red");
    QTest::newRow("nothing") << false << 0 << 0 << 0 << 0 << false << false;
    QTest::newRow("width line only") << true << 0 << 0 << 0 << 0 << true << false;
    QTest::newRow("top trim") << false << 1 << 0 << 0 << 0 << false << true;
    QTest::newRow("bottom trim") << false << 0 << 1 << 0 << 0 << false << true;
    QTest::newRow("left trim") << false << 0 << 0 << 1 << 0 << false << true;
    QTest::newRow("right trim") << false << 0 << 0 << 0 << 1 << false << true;
    QTest::newRow("both") << true << 1 << 1 << 1 << 1 << true << true;
}

void PreviewTest::marksShownOnlyWhenAsked()
{
    QFETCH(bool, widthLine);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, blue);
    QFETCH(bool, red);
    const QImage picture = drawPreview(whiteGlyph(6, 8), 6, 8,
                                       marksWith(widthLine, 3, top, bottom, left, right));
    QCOMPARE(contains(picture, Blue), blue);
    QCOMPARE(contains(picture, Red), red);
}

void PreviewTest::widthLineSpansTrimmedHeight_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("p");
    QTest::newRow("trims 2 and 1") << 2 << 1 << 2;
    QTest::newRow("no trims") << 0 << 0 << 3;
    QTest::newRow("at the left edge") << 2 << 1 << 1;
}

void PreviewTest::widthLineSpansTrimmedHeight()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, p);
    const int height = 16;
    const QImage picture = drawPreview(whiteGlyph(5, height), 5, height,
                                       marksWith(true, p, top, bottom, 0, 0));
    // A 2-pixel pen on x = 10 p, from y = 10 top to y = 10 (H - bottom); its
    // ends may lie under the red frame's top and bottom edges.
    const int firstY = 10 * top;
    const int lastY = 10 * (height - bottom);
    const QRect blue = boundsOf(picture, Blue);
    QVERIFY(!blue.isNull());
    QVERIFY2(blue.left() >= 10 * p - 1 && blue.right() <= 10 * p, qPrintable(QString::number(blue.left())));
    QVERIFY(blue.top() >= firstY - 1);
    QVERIFY(blue.bottom() <= lastY + 1);
    for (int y = firstY + 1; y < qMin(lastY, picture.height()); ++y)
        QVERIFY2(picture.pixel(10 * p, y) == Blue || picture.pixel(10 * p - 1, y) == Blue,
                 qPrintable(QString::number(y)));
    if (top == 0 && bottom == 0) {
        QCOMPARE(blue.top(), 0);
        QCOMPARE(blue.bottom(), picture.height() - 1);
    }
}

void PreviewTest::trimRectangleGeometry()
{
    // Cell 10 x 16 with trims left 1, right 2, top 3, bottom 1: the frame runs
    // from (10, 30) to (80, 150), both corners inclusive.
    const QImage picture = drawPreview(whiteGlyph(10, 16), 10, 16, marksWith(false, 0, 3, 1, 1, 2));
    for (int y = 31; y < 150; ++y) {
        QCOMPARE(picture.pixel(10, y), Red);
        QCOMPARE(picture.pixel(80, y), Red);
    }
    for (int x = 11; x < 80; ++x) {
        QCOMPARE(picture.pixel(x, 30), Red);
        QCOMPARE(picture.pixel(x, 150), Red);
    }
    // Nothing filled inside, nothing beyond the pen's reach outside.
    for (int y = 32; y < 149; ++y)
        for (int x = 12; x < 79; ++x)
            QVERIFY(picture.pixel(x, y) != Red);
    // A stroke of width 2 around the integer rectangle reaches one pixel
    // beyond it on every side.
    QCOMPARE(boundsOf(picture, Red), QRect(QPoint(9, 29), QPoint(81, 151)));
}

void PreviewTest::nonPositiveCellGivesNullImage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("no characters") << -1 << -1;
    QTest::newRow("zero width") << 0 << 5;
    QTest::newRow("zero height") << 5 << 0;
}

void PreviewTest::nonPositiveCellGivesNullImage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QVERIFY(drawPreview(QImage(), width, height, marksWith(true, 1, 1, 1, 1, 1)).isNull());
    QVERIFY(drawPreview(whiteGlyph(5, 5), width, height, PreviewMarks()).isNull());
}

// DejaVu Sans at 8 points over the range. No font has a line of no height:
// nonPositiveCellGivesNullImage has that cell.
void PreviewTest::editorSize_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<QSize>("editor");
    QTest::newRow("8 x 9") << 32 << 126 << QSize(8, 9) << QSize(80, 90);
    QTest::newRow("no characters") << 0x4E00 << 0x4F00 << QSize(-1, -1) << QSize(0, 0);
    // A combining mark alone has no advance.
    QTest::newRow("zero width") << 0x300 << 0x301 << QSize(0, 9) << QSize(0, 0);
}

void PreviewTest::editorSize()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QSize, cell);
    QFETCH(QSize, editor);
    auto window = windowWithRange(8, start, end);
    MainWindowAccess access(*window);
    QCOMPARE(access.document().cell(), cell);
    if (start == 32)
        pressCode(access, ' ');

    CharBox *box = access.charBox();
    QCOMPARE(box->minimumSize(), editor);
    QCOMPARE(box->maximumSize(), editor);
    if (editor.isEmpty()) {
        QVERIFY(box->pixmap().isNull());
        return;
    }
    const QImage picture = editorPicture(access);
    QCOMPARE(picture.size(), editor);
    // A space is blank: only the grid shows along a row inside the blocks.
    for (int x = 0; x < picture.width(); ++x)
        QCOMPARE(picture.pixel(x, 5), x % 10 == 0 ? GridGray : White);
}

void PreviewTest::editorShowsStoredImageAndTrims()
{
    // 'À' alone at 14 points: a cell of 10 x 16.
    auto window = windowWithRange(14, 0xC0, 0xC1);
    MainWindowAccess access(*window);
    QCOMPARE(access.document().cell(), QSize(10, 16));
    // A stored image smaller than the cell, as after a range change.
    QImage stored(6, 8, QImage::Format_RGB32);
    stored.fill(Qt::black);
    stored.setPixel(2, 3, qRgb(200, 100, 50));
    makeCustom(access.document(), 0xC0, stored, 6);
    pressCode(access, 0xC0);

    Ui_MainWindow &ui = access.ui();
    ui.TrimLeftSB->setValue(1);
    ui.TrimRightSB->setValue(2);
    ui.TrimTopSB->setValue(3);
    ui.TrimBottomSB->setValue(1);

    // Each pixel at the gray of the level a file stores: black is level 7,
    // the colour's gray 126 level 4.
    const QImage picture = editorPicture(access);
    QCOMPARE(picture.size(), QSize(100, 160));
    QCOMPARE(blockColour(picture, 0, 0), StoredBlack);
    QCOMPARE(blockColour(picture, 2, 3), qRgb(127, 127, 127));
    QCOMPARE(blockColour(picture, 5, 7), StoredBlack);
    QCOMPARE(blockColour(picture, 6, 7), White);
    QCOMPARE(blockColour(picture, 5, 8), White);
    // Each trim on its own side.
    QCOMPARE(picture.pixel(10, 100), Red);
    QCOMPARE(picture.pixel(80, 100), Red);
    QCOMPARE(picture.pixel(45, 30), Red);
    QCOMPARE(picture.pixel(45, 150), Red);
    QVERIFY(!contains(picture, Blue));
}

void PreviewTest::editorDrawsFontCharacterWithOptions_data()
{
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("sharpen");
    QTest::newRow("anti-aliased, sharpened") << false << true;
    QTest::newRow("anti-aliased, merged") << true << false;
}

// A character from the font is drawn at the spin box's point size, not the
// size the font was chosen at, with the options of the check boxes.
void PreviewTest::editorDrawsFontCharacterWithOptions()
{
    QFETCH(bool, merge);
    QFETCH(bool, sharpen);
    auto window = makeDejaVuWindow(20);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.fontSizeSB->setValue(8);
    ui.antialiasCB->setChecked(true);
    ui.mergeAACB->setChecked(merge);
    ui.darkenCB->setChecked(sharpen);
    pressCode(access, 'A');

    const int width = access.document().maxCharWidth();
    const int height = access.document().maxCharHeight();
    auto pictureOf = [&](int points, bool aa, bool m, bool s) {
        const QImage glyph = renderGlyph(dejaVuSans(), points, 'A', width, height, aa, m, s);
        return drawPreview(atStoredLevels(glyph), width, height, PreviewMarks());
    };
    const QImage expected = pictureOf(8, true, merge, sharpen);
    QCOMPARE(editorPicture(access), expected);
    // Each of the inputs shows in the picture.
    QVERIFY(expected != pictureOf(20, true, merge, sharpen));
    QVERIFY(expected != pictureOf(8, false, merge, sharpen));
    QVERIFY(expected != pictureOf(8, true, !merge, sharpen));
    QVERIFY(expected != pictureOf(8, true, merge, !sharpen));
}

void PreviewTest::widthLineOfFontCharacter()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    pressCode(access, 'i');
    access.ui().proportionalCB->setChecked(true);

    // The line of a character from the font sits at its measured width.
    const int p = measureGlyph(dejaVuSans(), access.ui().fontSizeSB->value(), 'i',
                               access.ui().antialiasCB->isChecked())
                      .width();
    QVERIFY(p > 0 && p < access.document().maxCharWidth());
    const QRect blue = boundsOf(editorPicture(access), Blue);
    QVERIFY(!blue.isNull());
    QVERIFY(blue.left() >= 10 * p - 1 && blue.right() <= 10 * p);
    QVERIFY(!access.ui().custCharPropWidthSB->isEnabled());
}

void PreviewTest::spinBoxOffWithoutProportionalSpacing_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("from the font") << false;
    QTest::newRow("custom") << true;
}

// Off, the box shows the width a file stores: the cell without proportional
// spacing, else the font's measured width.
void PreviewTest::spinBoxOffWithoutProportionalSpacing()
{
    QFETCH(bool, custom);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    const int width = document.maxCharWidth();
    const int measured = measureGlyph(dejaVuSans(), 8, 'B', false).width();
    QVERIFY(measured > 1 && measured < width - 1);
    if (custom)
        makeCustom(document, 'B', whiteGlyph(width, document.maxCharHeight()), width - 1);
    pressCode(access, 'B');
    QSpinBox *spin = access.ui().custCharPropWidthSB;
    access.ui().proportionalCB->setChecked(true);
    QCOMPARE(spin->isEnabled(), custom);
    QCOMPARE(spin->value(), custom ? width - 1 : measured);

    access.ui().proportionalCB->setChecked(false);
    QVERIFY(!spin->isEnabled());
    QCOMPARE(spin->value(), width);
    QVERIFY(!contains(editorPicture(access), Blue));
    if (!custom)
        return;
    // The custom character's own width survives and comes back with
    // proportional spacing.
    QCOMPARE(document.charAt('B').width, width - 1);
    access.ui().proportionalCB->setChecked(true);
    QVERIFY(spin->isEnabled());
    QCOMPARE(spin->value(), width - 1);
}

void PreviewTest::disabledWidthBoxShowsStoredWidth_data()
{
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<int>("left");  // trim
    QTest::addColumn<int>("right"); // trim
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("measured"); // the font's width, else the trimmed cell's

    QTest::newRow("fixed, trimmed") << false << 1 << 2 << int('B') << false;
    QTest::newRow("proportional, narrower than the trimmed cell") << true << 1 << 1 << int('i') << true;
    QTest::newRow("proportional, cut to the trimmed cell") << true << 2 << 2 << int('W') << false;
}

// A character of the font has no width of its own: the box shows the one a
// save stores, within the trims.
void PreviewTest::disabledWidthBoxShowsStoredWidth()
{
    QFETCH(bool, proportional);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, code);
    QFETCH(bool, measured);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.proportionalCB->setChecked(proportional);
    ui.TrimLeftSB->setValue(left);
    ui.TrimRightSB->setValue(right);
    pressCode(access, code);

    const int trimmed = access.document().maxCharWidth() - left - right;
    const int width = measureGlyph(dejaVuSans(), 8, code, false).width();
    QVERIFY(measured ? width < trimmed : width > trimmed || !proportional);
    QSpinBox *spin = ui.custCharPropWidthSB;
    QVERIFY(!spin->isEnabled());
    QCOMPARE(spin->value(), measured ? width : trimmed);
    // Shown, never stored.
    QVERIFY(!access.document().charAt(code).custom());
}

void PreviewTest::customCharacterInProportionalMode()
{
    // DejaVu Sans at 10 points: a cell of 10 x 12.
    auto window = makeDejaVuWindow(10);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    QCOMPARE(document.cell(), QSize(10, 12));
    makeCustom(document, 'C', whiteGlyph(10, 12), 3);
    pressCode(access, 'C');
    access.ui().proportionalCB->setChecked(true);

    QSpinBox *spin = access.ui().custCharPropWidthSB;
    QVERIFY(spin->isEnabled());
    QCOMPARE(spin->value(), 3);
    QCOMPARE(spin->maximum(), 10);
    QCOMPARE(spin->minimum(), 1);
    const QRect blue = boundsOf(editorPicture(access), Blue);
    QVERIFY(blue.left() >= 29 && blue.right() <= 30);

    // The spin box sets the width and the line follows it.
    spin->setValue(7);
    QCOMPARE(document.charAt('C').width, 7);
    const QRect moved = boundsOf(editorPicture(access), Blue);
    QVERIFY(moved.left() >= 69 && moved.right() <= 70);
}

// The width box and the line show a custom width cut to a shrunk cell; the
// stored width stays, for a cell that grows again.
void PreviewTest::shrunkCellCutsStoredWidth()
{
    // DejaVu Sans at 12 points: a cell of 12 x 14; at 10 points 10 x 12.
    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    QCOMPARE(document.cell(), QSize(12, 14));
    makeCustom(document, 'D', whiteGlyph(12, 14), 12);
    pressCode(access, 'D');
    access.ui().proportionalCB->setChecked(true);
    QSpinBox *spin = access.ui().custCharPropWidthSB;
    QCOMPARE(spin->maximum(), 12);
    QCOMPARE(spin->value(), 12);

    access.ui().fontSizeSB->setValue(10);
    QCOMPARE(document.cell(), QSize(10, 12));
    QCOMPARE(document.charAt('D').width, 12);
    QCOMPARE(spin->value(), 10);
    QCOMPARE(spin->maximum(), 10);
    // The line at x = 100 lies just beyond the picture: only its left half shows.
    const QImage picture = editorPicture(access);
    QCOMPARE(picture.width(), 100);
    QCOMPARE(picture.pixel(99, 60), Blue);
}

void PreviewTest::redrawLeavesNoFontMerging_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("fullPass");
    QTest::newRow("redraw") << 32 << 126 << false;
    QTest::newRow("metrics pass") << 32 << 126 << true;
    QTest::newRow("no cell") << 0x4E00 << 0x4F00 << false;
}

// A font chosen with another strategy is kept without font merging, and
// stays so whatever redraws the editor.
void PreviewTest::redrawLeavesNoFontMerging()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, fullPass);
    auto window = windowWithRange(8, start, end);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    QCOMPARE(document.currentFont().styleStrategy(), QFont::NoFontMerging);

    QFont strategic = dejaVuSans();
    strategic.setStyleStrategy(QFont::PreferAntialias);
    document.chooseFont(strategic, false);
    QCOMPARE(document.currentFont().styleStrategy(), QFont::NoFontMerging);
    if (fullPass)
        access.ui().antialiasCB->setChecked(true);
    else
        access.editor().updateExample();
    QCOMPARE(document.currentFont().styleStrategy(), QFont::NoFontMerging);
    QCOMPARE(document.currentFont().family(), QStringLiteral("DejaVu Sans"));
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
