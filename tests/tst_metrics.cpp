/*
 * Checks how a font's character cell becomes a layout on a screen of 244 x 68 pixels, first by
 * calling computeLcdLayout directly, then through the controls of the main window. A typical
 * window test builds its own window, picks a point size and a code range that give a known cell,
 * sets trims, spacing and options, and reads back the labels, tool tips, spin box limits and the
 * borders the document stores. The cell has to come before the trims, whose limits follow from it.
 * The expected cells are measurements of DejaVu Sans, so another font would need other numbers.
 */
#include "ui_mainwindow.h"

#include "tests/support/windowaccess.h"
#include "core/lcd/lcdlayout.h"
#include "core/render/glyph.h"
#include "tests/support/testutil.h"
#include "tests/support/windowdriving.h"

#include <QtTest>

namespace {

// What gives DejaVu Sans a cell: point size, start and end of the range.
const QList<int> Cell8x9{8, 32, 126};
// The end of a range is exclusive: 0xC0 to 0xC1 holds one code, and that one glyph sets both the
// width and the height of the cell.
const QList<int> Cell8x13{11, 0xC0, 0xC1}; // 'À' alone
const QList<int> Cell10x16{14, 0xC0, 0xC1};
const QList<int> Cell8x8{7, 0x152, 0x153}; // 'Œ' alone
const QList<int> Cell9x9{8, 0x152, 0x153};
const QList<int> Cell1x5{4, 0xB7, 0xB8}; // '·' alone
// Exactly as high as the screen's 68 pixels, so it still fits, while a single pixel of spacing
// below makes it too high.
const QList<int> Cell58x68{58, 32, 126};
const QList<int> Cell64x75{64, 32, 126};
const QList<int> Cell72x84{72, 32, 126};
// The font has none of these characters, which gives a cell of -1 x -1, not 0 x 0.
const QList<int> NoCell{8, 0x4E00, 0x4F00};

// Sets the point size and the range as a user would, then checks the cell
// they give.
void setCell(MainWindowAccess &access, const QList<int> &source, QSize cell)
{
    access.ui().fontSizeSB->setValue(source[0]);
    setRange(access.ui(), source[1], source[2]);
    // By default a mismatch returns from this helper alone: the test is marked as failed, but its
    // caller runs on with the wrong cell.
    QCOMPARE(access.document().cell(), cell);
}

// Takes the trims in the order of the lists in the data tables. A spin box cuts a value above its
// maximum, and the maxima depend on the cell, so call this after setCell; values meant for a
// larger cell would otherwise be lowered without notice.
void setTrims(Ui_MainWindow &ui, int top, int bottom, int left, int right)
{
    ui.TrimTopSB->setValue(top);
    ui.TrimBottomSB->setValue(bottom);
    ui.TrimLeftSB->setValue(left);
    ui.TrimRightSB->setValue(right);
}

// Reads the colour from the palette, not from painted pixels, so the window need not be shown.
bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

// The first code of the largest width and of the largest height among the
// codes [start, end) that the font has, measured one by one.
QPair<int, int> cellSettersOf(const QFont &font, int pointSize, int start, int end)
{
    // Asks the font itself which characters it has, so that a glyph borrowed from another font
    // cannot set the cell.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    // Starting below zero lets even a glyph of width 0 count as the first widest. With no
    // supported code in the range both results stay -1, which cellSetters takes as "no tool tip".
    QSize cell(-1, -1);
    QPair<int, int> codes(-1, -1);
    for (int code = start; code < end; ++code) {
        if (!raw.supportsCharacter(uint(code)))
            continue;
        // Measured without anti-aliasing, so the result matches a window only while its
        // antialiasCB is off.
        const QSize size = measureGlyph(font, pointSize, code, false);
        // Width and height are followed separately and may come from different codes. The strict
        // comparison keeps the first of equals: in 32 to 126 at 8 points the space already has the
        // full height of 9, so no later character replaces it.
        if (size.width() > cell.width()) {
            cell.setWidth(size.width());
            codes.first = code;
        }
        if (size.height() > cell.height()) {
            cell.setHeight(size.height());
            codes.second = code;
        }
    }
    return codes;
}

// Gives the form the tool tip uses, such as U+0025 "%".
QString codeText(int code)
{
    // The order of the calls matters: toUpper() raises the hex digits, 00e9 to 00E9, before the
    // character goes in, so a lower-case letter keeps its case.
    return QStringLiteral("U+%1 \"%2\"")
        .arg(code, 4, 16, QLatin1Char('0'))
        .toUpper()
        .arg(QString(QChar(char16_t(code))));
}

} // namespace

// Qt Test runs each _data slot before the slot of the same name and calls that one once per row.
// Every test that needs a window creates a new one, so no setting carries over from one row to the
// next.
class MetricsTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();

    void panel_data();
    void panel();
    void zeroPitchKeepsGridAtCorner();
    void panelTextsAreTranslated();
    void trimLimits_data();
    void trimLimits();
    void trimAboveNewMaximumIsLowered_data();
    void trimAboveNewMaximumIsLowered();
    void antialiasGovernsMergeAndSharpen();
    void proportionalCaption();
    void screenFit_data();
    void screenFit();
    void cellSetters_data();
    void cellSetters();
};

void MetricsTest::layout_data()
{
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<bool>("centred");
    // cell width, cell height, columns, rows, left, right, top, bottom
    QTest::addColumn<QList<int>>("expected");

    // Pitch is cell plus spacing, and a border gets what whole pitches leave over. In the first
    // row 244 / 9 gives 27 columns with 1 left and 68 / 13 gives 5 rows with 3 left; halves are
    // rounded down on the left and top, hence 0 and 1, 1 and 2.
    const QList<int> noTrims{0, 0, 0, 0};
    QTest::newRow("8 x 13 centred") << 8 << 13 << noTrims << 1 << 0 << true
                                    << QList<int>{8, 13, 27, 5, 0, 1, 1, 2};
    // Without centring the whole remainder goes to the right and bottom, here all 3 rows below.
    QTest::newRow("8 x 13 not centred") << 8 << 13 << noTrims << 1 << 0 << false
                                        << QList<int>{8, 13, 27, 5, 0, 1, 0, 3};
    // The trims cut 10 x 16 to 8 x 13 and the spacing makes the pitch 10 x 14: 24 columns leave 4
    // pixels, 4 rows leave 12, and both split evenly.
    QTest::newRow("10 x 16 trimmed, spaced, centred")
        << 10 << 16 << QList<int>{2, 1, 1, 1} << 2 << 1 << true
        << QList<int>{8, 13, 24, 4, 2, 2, 6, 6};
    QTest::newRow("exact fit") << 4 << 17 << noTrims << 0 << 0 << true
                               << QList<int>{4, 17, 61, 4, 0, 0, 0, 0};
    // No cell fits, so the whole screen is left over and halved: 122 and 122, 34 and 34.
    QTest::newRow("cell larger than the screen")
        << 250 << 70 << noTrims << 0 << 0 << true << QList<int>{250, 70, 0, 0, 122, 122, 34, 34};
    // A pitch of 0 cannot divide the screen. That direction gets no columns and, unlike the cell
    // that is too large, borders of 0; the rows are laid out as usual.
    QTest::newRow("zero column pitch") << 8 << 13 << QList<int>{0, 0, 4, 4} << 0 << 0 << true
                                       << QList<int>{0, 13, 0, 5, 0, 0, 1, 2};
    QTest::newRow("zero row pitch") << 8 << 8 << QList<int>{4, 4, 0, 0} << 1 << 0 << true
                                    << QList<int>{8, 0, 27, 0, 0, 1, 0, 0};
    // The trimmed cell is empty, but spacing alone gives a pitch of 2 x 4, which is enough to
    // count 244 / 2 = 122 columns and 68 / 4 = 17 rows.
    QTest::newRow("zero pitch widened by spacing")
        << 8 << 8 << QList<int>{4, 4, 4, 4} << 2 << 4 << true
        << QList<int>{0, 0, 122, 17, 0, 0, 0, 0};
    QTest::newRow("no characters") << -1 << -1 << noTrims << 0 << 0 << true
                                   << QList<int>{-1, -1, 0, 0, 0, 0, 0, 0};
    // A spacing of 1 brings the column pitch to -1 + 1 = 0 while the row pitch stays -1, so zero
    // and negative pitches are both covered.
    QTest::newRow("no characters, not centred") << -1 << -1 << noTrims << 1 << 0 << false
                                                << QList<int>{-1, -1, 0, 0, 0, 0, 0, 0};
}

void MetricsTest::layout()
{
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    QFETCH(bool, centred);
    QFETCH(QList<int>, expected);

    // Filled by field name, so the list order of top, bottom, left, right does not depend on how
    // the struct orders its fields.
    LcdTrims t;
    t.top = trims[0];
    t.bottom = trims[1];
    t.left = trims[2];
    t.right = trims[3];
    const LcdLayout l = computeLcdLayout(maxWidth, maxHeight, t, spaceRight, spaceBelow, centred);
    const QList<int> actual{l.cellWidth, l.cellHeight, l.columns,   l.rows,
                            l.borderLeft, l.borderRight, l.borderTop, l.borderBottom};
    QCOMPARE(actual, expected);
    // Holds for every row, including those whose pitch is zero or negative.
    QCOMPARE(l.columnPitch, l.cellWidth + spaceRight);
    QCOMPARE(l.rowPitch, l.cellHeight + spaceBelow);
}

void MetricsTest::panel_data()
{
    // The source is what setCell enters; maxWidth and maxHeight are not entered but are the cell
    // it must produce.
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QStringList>("texts"); // charSizeL, LCDSizeL, borders1L, borders2L
    // Of the four borders only the left and the top are compared with the document; the right and
    // bottom ones are checked as label text.
    QTest::addColumn<int>("storedLeft");
    QTest::addColumn<int>("storedTop");

    const QList<int> noTrims{0, 0, 0, 0};
    QTest::newRow("8 x 13 centred")
        << Cell8x13 << 8 << 13 << noTrims << 1 << 0 << true
        << QStringList{"8 x 13", "27 columns, 5 rows", "left: 0 right: 1", "top: 1 bottom: 2"}
        << 0 << 1;
    QTest::newRow("8 x 13 not centred")
        << Cell8x13 << 8 << 13 << noTrims << 1 << 0 << false
        << QStringList{"8 x 13", "27 columns, 5 rows", "left: 0 right: 1", "top: 0 bottom: 3"}
        << 0 << 0;
    QTest::newRow("10 x 16 trimmed, spaced, centred")
        << Cell10x16 << 10 << 16 << QList<int>{2, 1, 1, 1} << 2 << 1 << true
        << QStringList{"8 x 13", "24 columns, 4 rows", "left: 2 right: 2", "top: 6 bottom: 6"}
        << 2 << 6;
    QTest::newRow("zero column pitch")
        << Cell8x13 << 8 << 13 << QList<int>{0, 0, 4, 4} << 0 << 0 << true
        << QStringList{"0 x 13", "0 columns, 5 rows", "left: 0 right: 0", "top: 1 bottom: 2"}
        << 0 << 1;
    // The panel shows the cell of -1 as it is, while counts and borders are 0.
    QTest::newRow("no characters")
        << NoCell << -1 << -1 << noTrims << 0 << 0 << true
        << QStringList{"-1 x -1", "0 columns, 0 rows", "left: 0 right: 0", "top: 0 bottom: 0"}
        << 0 << 0;
}

void MetricsTest::panel()
{
    QFETCH(QList<int>, source);
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    QFETCH(bool, centred);
    QFETCH(QStringList, texts);
    QFETCH(int, storedLeft);
    QFETCH(int, storedTop);

    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    // Cell first, so that the trims below are held against the limits of this cell and not those
    // of the window's starting font size.
    setCell(access, source, QSize(maxWidth, maxHeight));
    setTrims(ui, trims[0], trims[1], trims[2], trims[3]);
    ui.spaceRightSB->setValue(spaceRight);
    ui.spaceBelowSB->setValue(spaceBelow);
    ui.centerCB->setChecked(centred);

    QCOMPARE(ui.fontL->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(ui.charSizeL->text(), texts[0]);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), texts[1]);
    QCOMPARE(ui.borders1L->text(), texts[2]);
    QCOMPARE(ui.borders2L->text(), texts[3]);
    // The document must hold the same borders as the labels after the last control has changed.
    QCOMPARE(access.document().borderLeft(), storedLeft);
    QCOMPARE(access.document().borderTop(), storedTop);
}

void MetricsTest::zeroPitchKeepsGridAtCorner()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, Cell10x16, QSize(10, 16));
    setTrims(ui, 2, 1, 1, 1);
    ui.spaceRightSB->setValue(2);
    ui.spaceBelowSB->setValue(1);
    ui.centerCB->setChecked(true);
    // Borders that are not zero to begin with: otherwise the zeros at the end would also pass if
    // nothing had been reset.
    QCOMPARE(access.document().borderLeft(), 2);
    QCOMPARE(access.document().borderTop(), 6);

    // Trims that take the whole cell leave nothing to lay out: the stored
    // borders go back to the screen's corner.
    ui.spaceRightSB->setValue(0);
    // With the spacing of 2 and 1 kept, an empty cell would still have a pitch and the grid would
    // not vanish.
    ui.spaceBelowSB->setValue(0);
    setCell(access, Cell8x8, QSize(8, 8));
    // 4 is the limit for a cell of 8 pixels, and 8 - 4 - 4 leaves 0 both ways.
    setTrims(ui, 4, 4, 4, 4);
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("0 x 0"));
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("0 columns, 0 rows"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("left: 0 right: 0"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("top: 0 bottom: 0"));
    QCOMPARE(access.document().borderLeft(), 0);
    QCOMPARE(access.document().borderTop(), 0);
}

// The translator puts every text it is asked for in angle brackets, so a text that bypasses
// translation shows up without them.
void MetricsTest::panelTextsAreTranslated()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Changing the cell makes the panel write its texts anew while the translator is installed;
    // those written when the window was built are unmarked.
    setCell(access, Cell8x13, QSize(8, 13));
    QCoreApplication::removeTranslator(&translator);

    Ui_MainWindow &ui = access.ui();
    // The font's name is data and must stay unmarked.
    QCOMPARE(ui.fontL->text(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("<8 x 13>"));
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("<LCD Size (chars)>"));
    // No spacing and no centring are set here: 244 / 8 gives 30 columns with 4 left on the right,
    // 68 / 13 gives 5 rows with 3 left below.
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("<30 columns, 5 rows>"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("<left: 0 right: 4>"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("<top: 0 bottom: 3>"));

    QCoreApplication::installTranslator(&translator);
    setCell(access, Cell8x9, QSize(8, 9));
    // Kept now, because the next cell replaces the tool tip.
    const QString setters = ui.charSizeL->toolTip();
    setCell(access, Cell72x84, QSize(72, 84));
    QCoreApplication::removeTranslator(&translator);
    // Each line has its own brackets: the two are translated separately and joined by a line
    // break.
    QCOMPARE(setters, QStringLiteral("<Widest character: U+0025 \"%\", 8 pixels wide>\n"
                                     "<Tallest character: U+0020 \" \", 9 pixels high>"));
    QCOMPARE(ui.LCDSizeL->toolTip(),
             QStringLiteral("<The character cell 72 x 84 is larger than the 244 x 68 screen.>\n"
                            "<Trims of top 8 and bottom 8 would make it low enough.>"));
}

// A trim may take at most half the cell, rounded down, so two opposite trims together cannot
// exceed it: 9 pixels allow 4 + 4 and leave 1, 5 allow 2 + 2, 1 allows none. A cell of -1 has the
// limit 0.
void MetricsTest::trimLimits_data()
{
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("widthLimit");
    QTest::addColumn<int>("heightLimit");
    QTest::addColumn<QString>("trimmed"); // charSizeL with 4 trimmed on every side
    QTest::newRow("8 pixels") << Cell8x8 << QSize(8, 8) << 4 << 4 << "0 x 0";
    QTest::newRow("9 pixels") << Cell9x9 << QSize(9, 9) << 4 << 4 << "1 x 1";
    QTest::newRow("1 pixel wide") << Cell1x5 << QSize(1, 5) << 0 << 2 << "1 x 1";
    QTest::newRow("no characters") << NoCell << QSize(-1, -1) << 0 << 0 << "-1 x -1";
}

void MetricsTest::trimLimits()
{
    QFETCH(QList<int>, source);
    QFETCH(QSize, cell);
    QFETCH(int, widthLimit);
    QFETCH(int, heightLimit);
    QFETCH(QString, trimmed);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, source, cell);
    for (QSpinBox *trim : {ui.TrimTopSB, ui.TrimBottomSB})
        QCOMPARE(trim->maximum(), heightLimit);
    for (QSpinBox *trim : {ui.TrimLeftSB, ui.TrimRightSB})
        QCOMPARE(trim->maximum(), widthLimit);

    // Asks for 4 everywhere and relies on the spin boxes to cut it: the cell of 1 x 5 ends with 2,
    // 2, 0 and 0, which leaves 1 x 1.
    setTrims(ui, 4, 4, 4, 4);
    for (QSpinBox *trim : {ui.TrimTopSB, ui.TrimBottomSB})
        QCOMPARE(trim->value(), heightLimit);
    for (QSpinBox *trim : {ui.TrimLeftSB, ui.TrimRightSB})
        QCOMPARE(trim->value(), widthLimit);
    QCOMPARE(ui.charSizeL->text(), trimmed);
}

// 'Ĺ' alone at 20 points, anti-aliased: a cell of 12 x 23. At 12 points it
// is 7 x 14; without anti-aliasing 11 x 23.
void MetricsTest::trimAboveNewMaximumIsLowered_data()
{
    // The limits fall from 11 high and 6 wide to 7 and 3 at 12 points, or to 11 and 5 without
    // anti-aliasing. Only trims above the new limit change. Every row must leave 3 x 3, as 14 - 7
    // - 4 and 7 - 3 - 1 do, because the test compares all rows with the same panel texts.
    QTest::addColumn<QList<int>>("before"); // top, bottom, left, right
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<bool>("byAntialias");
    QTest::addColumn<QSize>("cell"); // the smaller cell
    QTest::newRow("left and top") << QList<int>{9, 4, 5, 1} << QList<int>{7, 4, 3, 1} << false
                                  << QSize(7, 14);
    QTest::newRow("right and bottom") << QList<int>{4, 9, 1, 5} << QList<int>{4, 7, 1, 3}
                                      << false << QSize(7, 14);
    // Merge and sharpen dropped and a trim lowered by the same step.
    QTest::newRow("with merge and sharpen dropped")
        << QList<int>{11, 9, 6, 3} << QList<int>{11, 9, 5, 3} << true << QSize(11, 23);
}

void MetricsTest::trimAboveNewMaximumIsLowered()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(bool, byAntialias);
    QFETCH(QSize, cell);
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.centerCB->setChecked(true);
    ui.antialiasCB->setChecked(true);
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);
    // Anti-aliasing has to be on by now: without it this letter is 11 pixels wide and the check of
    // the cell fails.
    setCell(access, {20, 0x139, 0x13a}, QSize(12, 23));
    setTrims(ui, before[0], before[1], before[2], before[3]);

    // One change of one control; the trims are not touched again, so any new value comes from the
    // window itself.
    if (byAntialias)
        ui.antialiasCB->setChecked(false);
    else
        ui.fontSizeSB->setValue(12);
    QCOMPARE(access.document().cell(), cell);

    const QList<int> trims{ui.TrimTopSB->value(), ui.TrimBottomSB->value(),
                           ui.TrimLeftSB->value(), ui.TrimRightSB->value()};
    QCOMPARE(trims, after);
    // The panel and the stored borders describe the lowered trims: a cell of
    // 3 x 3 fits 81 times across with 1 left over and 22 times down with 2.
    QCOMPARE(ui.charSizeL->text(), QStringLiteral("3 x 3"));
    QCOMPARE(ui.LCDSizeL->text(), QStringLiteral("81 columns, 22 rows"));
    QCOMPARE(ui.borders1L->text(), QStringLiteral("left: 0 right: 1"));
    QCOMPARE(ui.borders2L->text(), QStringLiteral("top: 1 bottom: 1"));
    QCOMPARE(access.document().borderLeft(), 0);
    QCOMPARE(access.document().borderTop(), 1);
    // A new point size keeps both options, while turning off anti-aliasing clears them.
    QCOMPARE(ui.mergeAACB->isChecked(), !byAntialias);
    QCOMPARE(ui.darkenCB->isChecked(), !byAntialias);

    // The preview was drawn for the same final state.
    const QImage picture = access.charBox()->pixmap().toImage();
    // The picture covers the untrimmed cell at 10 pixels for each glyph pixel; the trims are only
    // marked in it.
    QCOMPARE(picture.size(), cell * 10);
    const QRgb red = QColor(Qt::red).rgb();
    // Halfway between the frame's top and bottom edges, which are red as well, so only the side
    // edges can answer here. In the first row that is 5 * (7 + 14 - 4) = 85, between 70 and 100.
    const int midY = 5 * (after[0] + cell.height() - after[1]);
    QCOMPARE(picture.pixel(10 * after[2], midY), red);
    QCOMPARE(picture.pixel(10 * (cell.width() - after[3]), midY), red);
}

void MetricsTest::antialiasGovernsMergeAndSharpen()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    ui.antialiasCB->setChecked(true);
    QVERIFY(ui.mergeAACB->isEnabled());
    QVERIFY(ui.darkenCB->isEnabled());
    // Both are checked first, so that the step below has something to clear.
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);

    ui.antialiasCB->setChecked(false);
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.mergeAACB->isEnabled());
    QVERIFY(!ui.darkenCB->isChecked());
    QVERIFY(!ui.darkenCB->isEnabled());

    // Turning anti-aliasing on again makes the two options available but does not bring back their
    // checks.
    ui.antialiasCB->setChecked(true);
    QVERIFY(ui.mergeAACB->isEnabled());
    QVERIFY(ui.darkenCB->isEnabled());
    QVERIFY(!ui.mergeAACB->isChecked());
    QVERIFY(!ui.darkenCB->isChecked());
}

void MetricsTest::proportionalCaption()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, Cell10x16, QSize(10, 16));
    ui.spaceRightSB->setValue(2);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    // The pitch is 10 + 2 = 12, so 244 / 12 gives 20 columns. With proportional spacing narrower
    // characters can fit more to a line, which makes this count a minimum.
    const QString counts = ui.LCDSizeL->text();
    QCOMPARE(counts, QStringLiteral("20 columns, 4 rows"));

    // The counts stay those of the full cell width.
    ui.proportionalCB->setChecked(true);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("Minimum LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), counts);

    ui.proportionalCB->setChecked(false);
    QCOMPARE(ui.lcdSizeLabelL->text(), QStringLiteral("LCD Size (chars)"));
    QCOMPARE(ui.LCDSizeL->text(), counts);
}

// No installed font has a cell wider than the screen, nor one high enough
// for a trim at its limit to leave too much: the rest of the advice has no
// cell to show it for.
void MetricsTest::screenFit_data()
{
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<QList<int>>("trims"); // top, bottom, left, right
    QTest::addColumn<int>("spaceRight");
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QList<int>>("fittingTrims"); // those the tool tip names

    // An empty tool tip stands for no warning. A cell of -1 x -1 gives none either, although it
    // has no columns or rows.
    const QList<int> noTrims{0, 0, 0, 0};
    QTest::newRow("fits") << Cell8x13 << 8 << 13 << noTrims << 1 << 0 << QString() << noTrims;
    QTest::newRow("exact fit") << Cell58x68 << 58 << 68 << noTrims << 0 << 0 << QString()
                               << noTrims;
    QTest::newRow("no characters") << NoCell << -1 << -1 << noTrims << 0 << 0 << QString()
                                   << noTrims;
    // 84 - 68 = 16 rows too many, shared equally between top and bottom.
    QTest::newRow("too high") << Cell72x84 << 72 << 84 << noTrims << 0 << 0
        << "The character cell 72 x 84 is larger than the 244 x 68 screen.\n"
           "Trims of top 8 and bottom 8 would make it low enough."
        << QList<int>{8, 8, 0, 0};
    // 75 - 2 leaves 73, which is 5 too high. The top takes the odd row, 3 against 2, and the
    // advice names totals including the trims already set: 2 + 3 = 5 and 0 + 2 = 2.
    QTest::newRow("odd excess over trims already set")
        << Cell64x75 << 64 << 75 << QList<int>{2, 0, 1, 0} << 0 << 0
        << "The character cell 63 x 73 is larger than the 244 x 68 screen.\n"
           "Trims of top 5 and bottom 2 would make it low enough."
        << QList<int>{5, 2, 1, 0};
    // Spacing counts towards the height: 68 + 1 is one row too many, and the top gets it.
    QTest::newRow("spacing makes it too high") << Cell58x68 << 58 << 68 << noTrims << 0 << 1
        << "The character cell 58 x 69 with its spacing is larger than the 244 x 68 screen.\n"
           "Trims of top 1 and bottom 0 would make it low enough."
        << QList<int>{1, 0, 0, 0};
}

// A cell that does not fit shows the counts in red, with trims that fit.
void MetricsTest::screenFit()
{
    QFETCH(QList<int>, source);
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(QList<int>, trims);
    QFETCH(int, spaceRight);
    QFETCH(int, spaceBelow);
    QFETCH(QString, toolTip);
    QFETCH(QList<int>, fittingTrims);

    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setCell(access, source, QSize(maxWidth, maxHeight));
    setTrims(ui, trims[0], trims[1], trims[2], trims[3]);
    ui.spaceRightSB->setValue(spaceRight);
    ui.spaceBelowSB->setValue(spaceBelow);

    QCOMPARE(ui.LCDSizeL->toolTip(), toolTip);
    // Colour and tool tip go together: neither may appear without the other.
    QCOMPARE(isRed(ui.LCDSizeL), !toolTip.isEmpty());
    if (toolTip.isEmpty())
        return;

    // The trims named do make it fit, and the warning goes.
    setTrims(ui, fittingTrims[0], fittingTrims[1], fittingTrims[2], fittingTrims[3]);
    // Reads the counts back from the label; the anchors reject any text around them.
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^(\\d+) columns, (\\d+) rows$")).match(ui.LCDSizeL->text());
    QVERIFY(counts.hasMatch());
    QVERIFY2(counts.captured(1).toInt() > 0 && counts.captured(2).toInt() > 0,
             qPrintable(ui.LCDSizeL->text()));
    QCOMPARE(ui.LCDSizeL->toolTip(), QString());
    QVERIFY(!isRed(ui.LCDSizeL));
    // Not being red is not enough: the label must have the window's own text colour again.
    QCOMPARE(ui.LCDSizeL->palette().color(QPalette::WindowText),
             window->palette().color(QPalette::WindowText));
}

void MetricsTest::cellSetters_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("toolTip"); // empty: worked out from the font

    // The only row with a written-out text, which also checks cellSettersOf against a known
    // answer. The others rely on that helper.
    QTest::newRow("default range") << 32 << 126
        << "Widest character: U+0025 \"%\", 8 pixels wide\n"
           "Tallest character: U+0020 \" \", 9 pixels high";
    QTest::newRow("widest range") << 32 << 65535 << QString();
    QTest::newRow("none in the font") << 0x4E00 << 0x4F00 << QString();
}

// The character size names the characters that set the cell.
void MetricsTest::cellSetters()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, toolTip);

    auto window = makeDejaVuWindow();
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    setRange(ui, start, end);

    // 8 is the point size a new window starts with, as the undo at the end confirms; the two must
    // agree for the widths to match.
    const QPair<int, int> codes = cellSettersOf(dejaVuSans(), 8, start, end);
    QString expected;
    if (codes.first >= 0) {
        // The widest character may be a percent sign, which is harmless to the later arg() calls
        // because a quote and not a digit follows it.
        expected = QStringLiteral("Widest character: %1, %2 pixels wide\nTallest character: %3, %4 pixels high")
                       .arg(codeText(codes.first))
                       .arg(access.document().maxCharWidth())
                       .arg(codeText(codes.second))
                       .arg(access.document().maxCharHeight());
    }
    if (!toolTip.isEmpty())
        QCOMPARE(expected, toolTip);
    QCOMPARE(ui.charSizeL->toolTip(), expected);

    // Only the cell shown is named: another size names its own, and an
    // undo the first one's again.
    ui.fontSizeSB->setValue(12);
    // Without characters both sizes have an empty tool tip, so there is no difference to ask for.
    if (!expected.isEmpty())
        QVERIFY(ui.charSizeL->toolTip() != expected);
    // The size was the last change, so one undo takes back that and leaves the range.
    triggerAction(*window, QStringLiteral("undoAction"));
    QCOMPARE(access.document().settings().pointSize, 8);
    QCOMPARE(ui.charSizeL->toolTip(), expected);
}

// Supplies the application object that widgets need. The moc file is included below because the
// class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(MetricsTest)
#include "tst_metrics.moc"
