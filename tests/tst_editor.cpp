/*
 * Drives a real main window offscreen and checks how the character table, the glyph editor and the
 * font document stay in step. Most tests build a window on DejaVu Sans, set a range of codes,
 * select one by a table press or a key, act on it, and then compare the stored picture, the
 * enlarged preview, the label and the table cell. Questions to the user are answered by replies
 * queued before the action that raises them. Expected positions follow from two layouts: ten codes
 * to a table row after a label column, and ten screen pixels to a glyph pixel at the default zoom.
 */
#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "app/charbox.h"
#include "app/tablecell.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"
#include "tests/support/windowdriving.h"
#include "core/render/glyph.h"
#include "core/render/gray.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// Two CJK Extension A codes (which DejaVu Sans lacks) before the hexagram
// symbols (which it has), and the CJK ideographs after them (lacking again).
constexpr int CjkExtA = 0x4DBE;
// Two codes after CjkExtA, so a range that starts at CjkExtA has its first drawable code in column
// 3.
constexpr int HexagramStart = 0x4DC0;
// Sixty-four codes after HexagramStart. Many tests start a range at CjkStart - 10: the first row
// then holds ten hexagrams and the second row starts exactly at the first ideograph.
constexpr int CjkStart = 0x4E00;

// Title and text are compared word for word with what the dialog shows, so a change of wording in
// the window has to be made here too.
const QString QuestionTitle = QStringLiteral("Non-Existing Character");
const QString QuestionText = QStringLiteral(
    "The selected character does not exist, do you wish to create a custom character?");

// The code in decimal, then in lower-case hexadecimal padded to four digits: 65 gives "Selected:
// 65 (0x0041)".
QString selectedText(int code)
{
    return QStringLiteral("Selected: %1 (0x%2)").arg(code).arg(code, 4, 16, QLatin1Char('0'));
}

// Finds the cell by the code it carries, not by its text, since a custom or missing character
// shows "CST" or "NA". The point holds the column in x and the row in y, the reverse of the order
// in which the table's own calls take them.
QPoint cellOf(const QTableWidget *table, int code)
{
    // Column 0 holds the row labels, so the codes are looked for in columns 1 to 10 only.
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 1; column <= 10; ++column)
            if (const TableCell *cell = cellAt(table, row, column); cell && cell->code == code)
                return QPoint(column, row);
    // No valid cell has a negative column, so callers can test x alone to learn that the code is
    // not shown.
    return QPoint(-1, -1);
}

// Presses the cell of code as the user does, with no question expected.
void press(MainWindowAccess &in, int code)
{
    // The cell is looked up at each press, because a new range or a rebuilt table puts codes
    // elsewhere.
    const QPoint cell = cellOf(in.ui().charListTW, code);
    // A failed check here leaves this helper only: the test is marked as failed, but the caller
    // goes on with its next line.
    QVERIFY2(cell.x() > 0, "code not in the table");
    // The signal is raised directly, without a mouse event, so the view itself does not move its
    // current cell. Where a test finds the current cell on the pressed code, the window's handler
    // has put it there.
    emit in.ui().charListTW->cellPressed(cell.y(), cell.x());
    QCOMPARE(in.selectedChar(), code);
}

// Uses the same format as storedImage(), because two images of different formats do not compare
// equal even when their pixels match.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Goes through grayLevel() as a coloured pixel has a level too: pure red counts as 87.
int grayAt(const QImage &image, int x, int y)
{
    return grayLevel(image.pixel(x, y));
}

// The stored picture of code, in the format the tests make theirs in.
QImage storedImage(MainWindowAccess &in, int code)
{
    // A custom picture may be kept in an 8-bit gray format, so it is converted before it is
    // compared with images made by filled(). A character without a picture gives a null image.
    return in.document().charAt(code).image.convertToFormat(QImage::Format_RGB32);
}

// The enlarged picture on screen, not the stored one. At the default zoom glyph pixel (x, y)
// covers a block of 10 x 10, and tests read it at (10x + 5, 10y + 5), the middle, away from the
// block's edges.
QImage previewPicture(MainWindowAccess &in)
{
    return in.charBox()->pixmap().toImage();
}

// Whether turning off any of the options that are on changes the drawing of
// code in the window's font.
bool everyOptionShows(MainWindowAccess &in, int code, QSize cell, bool aa, bool merge,
                      bool sharpen)
{
    // The size comes from the spin box and the font from the document, so the drawings compared
    // here are made with the window's present settings.
    const int points = in.ui().fontSizeSB->value();
    auto draw = [&](bool a, bool m, bool s) {
        return renderGlyph(in.document().currentFont(), points, code, cell.width(), cell.height(),
                           a, m, s);
    };
    const QImage drawn = draw(aa, merge, sharpen);
    // An option that is off passes without a comparison, so with all three off the result is true.
    // For one that is on, only that option is turned off and the drawing must differ.
    return (!aa || drawn != draw(false, merge, sharpen))
           && (!merge || drawn != draw(aa, false, sharpen))
           && (!sharpen || drawn != draw(aa, merge, false));
}

// Presses and releases with the mouse on the editor, over glyph pixel (x, y).
void clickPixel(CharBox *box, Qt::MouseButton button, int x, int y)
{
    // Aims at the middle of the block: pixel (2, 3) is pressed at (25, 35). This holds only at ten
    // screen pixels to a glyph pixel.
    QTest::mousePress(box, button, {}, QPoint(10 * x + 5, 10 * y + 5));
    // Without the release the editor's repeat timer would go on stepping the pixel while the test
    // makes its comparisons.
    QTest::mouseRelease(box, button, {}, QPoint(10 * x + 5, 10 * y + 5));
}

// Looks the area up by its object name in the form. It gives null if that name changes, which is
// why the callers check the result before using it.
QScrollArea *editorArea(MainWindow &window)
{
    return window.findChild<QScrollArea *>(QStringLiteral("charBoxSA"));
}

// Shows the window offscreen and lets its layout settle.
void showSettled(MainWindow &window)
{
    window.show();
    // As in press(), a failure here ends only the helper and not the test that called it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Layout requests are posted events: they must be delivered before a size or position is read,
    // or the test would measure the widgets as they were before the layout ran.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Each private slot is run by Qt Test through its name. A slot that ends in _data fills the table
// of rows for the slot of the same name without the ending, which then runs once a row, so the two
// must be renamed together.
class EditorTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. If it fails, none of them is run, which is right since they rest
    // on what it checks about the font.
    void initTestCase();
    // Runs after each test function, and for a test with data after each row, also when the test
    // failed.
    void cleanup();

    void selectionLabel_data();
    void selectionLabel();
    void selectionLabelIsTranslated();
    void rowLabelIgnoresPress();
    void pressBeyondEndReselects_data();
    void pressBeyondEndReselects();
    void cancelKeepsMissingCell();
    void okMakesBlankCustom_data();
    void okMakesBlankCustom();
    void blankCharKeepsTablePlace_data();
    void blankCharKeepsTablePlace();
    void rememberedCellGone_data();
    void rememberedCellGone();
    void refusedRememberedCellAsksOnce();
    void otherRememberedMissingCellAsks_data();
    void otherRememberedMissingCellAsks();

    void step_data();
    void step();
    void stepChains();
    void editPosition_data();
    void editPosition();
    void firstEditMakesCustom_data();
    void firstEditMakesCustom();
    void mouseProtocol();
    void buttonsDecide_data();
    void buttonsDecide();

    void revertDrawsFromFont();
    void revertOfPlainCharacter();
    void propWidthStored();
    void largeCellKeepsWindowSize();
    void smallEditorCentred();
    void pressOnScrolledEditor();
    void keyboardSelection_data();
    void keyboardSelection();
    void currentCellNamesACode_data();
    void currentCellNamesACode();
    void highlightStaysAfterAnEdit();
    void arrowKeysOverTheEditor_data();
    void arrowKeysOverTheEditor();
    void editorPressOnMissingCodeAsks_data();
    void editorPressOnMissingCodeAsks();
    void editorTakesItsGroupsRoom();
    void editorGrowsWithTheWindow_data();
    void editorGrowsWithTheWindow();
    void rangeChangeSelectsFirstShown_data();
    void rangeChangeSelectsFirstShown();
    void windowsAreIndependent_data();
    void windowsAreIndependent();
};

void EditorTest::initTestCase()
{
    // A raw font answers for this one font file only. Asking at a higher level could let a
    // fallback font supply the character and hide that DejaVu Sans lacks it.
    const QRawFont raw = QRawFont::fromFont(dejaVuSans(), QFontDatabase::Any);
    QVERIFY(!raw.supportsCharacter(uint(CjkExtA)));
    QVERIFY(!raw.supportsCharacter(uint(CjkExtA + 1)));
    // All 64 hexagrams are checked, from 0x4DC0 to 0x4DFF, as tests select them by offset from
    // either end of the block.
    for (int code = HexagramStart; code < CjkStart; ++code)
        QVERIFY2(raw.supportsCharacter(uint(code)), "DejaVu Sans lacks a hexagram symbol");
    // Twenty codes are enough: the tests that rely on an ideograph being missing stay within the
    // first ten after CjkStart.
    for (int code = CjkStart; code < CjkStart + 20; ++code)
        QVERIFY2(!raw.supportsCharacter(uint(code)), "DejaVu Sans has a CJK ideograph");
    // The euro sign, which selectionLabel() needs as a drawable code far from the start of the
    // range 32 to 126.
    QVERIFY(raw.supportsCharacter(uint(8364)));
}

void EditorTest::cleanup()
{
    // The test library remembers held buttons from one test to the next.
    if (QTest::currentTestFailed()) {
        // A widget of its own takes the releases, as the editor of the failed test is already
        // destroyed. Without them the next test's first press would arrive with the old button
        // still held, and a held left button changes what the others do.
        CharBox sink;
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            QTest::mouseRelease(&sink, button);
    }
}

void EditorTest::selectionLabel_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");

    // The labels are written out in full here, so that selectedText(), which other tests trust, is
    // itself measured against fixed strings. This row shows the padding to four digits and the
    // next one a code that fills them.
    QTest::newRow("A") << 32 << 65 << QStringLiteral("Selected: 65 (0x0041)");
    QTest::newRow("euro") << 8360 << 8364 << QStringLiteral("Selected: 8364 (0x20ac)");
}

void EditorTest::selectionLabel()
{
    QFETCH(int, start);
    QFETCH(int, code);
    QFETCH(QString, label);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    DialogAnswerer answers;
    setRange(in.ui(), start, start + 100);
    // The neighbour is made custom so that two presses in one window show the revert button both
    // off, for a character the font draws, and on.
    makeCustom(in.document(), code + 1, filled(4, 4, qRgb(255, 255, 255)), 1);

    press(in, code);
    QCOMPARE(in.ui().selectedL->text(), label);
    QVERIFY(!in.ui().revertPB->isEnabled());
    press(in, code + 1);
    QVERIFY(in.ui().revertPB->isEnabled());
    QCOMPARE(in.ui().selectedL->text(), selectedText(code + 1));
    // Neither press may raise a question, since both characters exist.
    QVERIFY(answers.seen().isEmpty());
}

void EditorTest::selectionLabelIsTranslated()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    // Installed after the window is built, so what it marks is the text made by the press. The
    // expected result has the marks around the complete label, with both numbers inside them.
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    press(in, 'A');
    // Taken out before the comparison, which returns from the test at once if it fails.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(in.ui().selectedL->text(), QStringLiteral("<") + selectedText('A') + QStringLiteral(">"));
}

void EditorTest::rowLabelIgnoresPress()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    // A label text the window would never write: any new selection, even of 'A' again, would
    // overwrite it and show here.
    in.ui().selectedL->setText(QStringLiteral("untouched"));

    // Column 0 is the label of a row and stands for no code. Both signals are tried because either
    // of them can select a character.
    emit in.ui().charListTW->cellPressed(2, 0);
    emit in.ui().charListTW->cellDoubleClicked(5, 0);
    QCOMPARE(in.selectedChar(), int('A'));
    QCOMPARE(in.ui().selectedL->text(), QStringLiteral("untouched"));
}

void EditorTest::pressBeyondEndReselects_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("column");

    // Columns 5 and 10 are the two ends of the empty part of the last row, so between them the two
    // rows try its limits as well as both signals.
    QTest::newRow("press") << false << 5;
    QTest::newRow("double click") << true << 10;
}

void EditorTest::pressBeyondEndReselects()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, column);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    press(in, 'A');
    // Elsewhere, and the label gone: only a new selection of 'A' restores both.
    table->setCurrentCell(0, 1);
    in.ui().selectedL->clear();

    // The last row holds 122..125 in columns 1 to 4.
    QVERIFY(!table->item(9, column));
    if (doubleClick)
        emit table->cellDoubleClicked(9, column);
    else
        emit table->cellPressed(9, column);
    QCOMPARE(in.selectedChar(), int('A'));
    // 'A' is 65, which is 33 places after the range's start at 32: row 3 and, with column 0 taken
    // by the label, column 3 + 1 = 4.
    QCOMPARE(table->currentRow(), 3);
    QCOMPARE(table->currentColumn(), 4);
    QCOMPARE(in.ui().selectedL->text(), selectedText('A'));
}

void EditorTest::cancelKeepsMissingCell()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    DialogAnswerer answers;
    // A row of hexagrams, then a last row of ideographs only.
    setRange(in.ui(), CjkStart - 10, CjkStart + 10);
    // Gives the window a selection to fall back on. The code is the second of the range, so its
    // cell is row 0, column 2.
    press(in, CjkStart - 9);
    const QImage before = previewPicture(in);

    // The reply is queued first because the question is raised and closed while the signal below
    // is still being handled; there is no later point at which the test could answer it.
    answers.pressButton(QMessageBox::Cancel);
    // Row 1 starts at CjkStart, so column 4 is CjkStart + 3, an ideograph the font lacks.
    emit table->cellPressed(1, 4);

    QCOMPARE(answers.messageTitles(), QStringList{QuestionTitle});
    QCOMPARE(answers.messageTexts(), QStringList{QuestionText});
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(cellAt(table, 1, 4)->text(), QStringLiteral("NA"));
    QVERIFY(cellAt(table, 1, 4)->missing);
    // Refusing must leave no trace in the document: neither a custom mark nor a blank picture that
    // would be saved or drawn later.
    QVERIFY(!in.document().charAt(CjkStart + 3).custom());
    QVERIFY(in.document().charAt(CjkStart + 3).image.isNull());
    QCOMPARE(in.selectedChar(), CjkStart - 9);
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->currentColumn(), 2);
    QCOMPARE(in.ui().selectedL->text(), selectedText(CjkStart - 9));
    // The editor goes back to the old character as well, not just the label and the table.
    QCOMPARE(previewPicture(in), before);
}

void EditorTest::okMakesBlankCustom_data()
{
    QTest::addColumn<bool>("proportional");

    QTest::newRow("proportional") << true;
    QTest::newRow("fixed") << false;
}

void EditorTest::okMakesBlankCustom()
{
    QFETCH(bool, proportional);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    DialogAnswerer answers;
    setRange(in.ui(), CjkStart - 10, CjkStart + 10);
    in.ui().proportionalCB->setChecked(proportional);
    // Starts from a character the font draws, for which there is nothing to revert, so that the
    // button seen enabled below was turned on by making the blank one.
    press(in, CjkStart - 10);
    QVERIFY(!in.ui().revertPB->isEnabled());
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    // With a cell of no width or height the pixel loop at the end would run zero times and prove
    // nothing.
    QVERIFY(width > 0 && height > 0);

    answers.pressButton(QMessageBox::Ok);
    emit table->cellPressed(1, 1);

    QCOMPARE(answers.messageTitles(), QStringList{QuestionTitle});
    QCOMPARE(in.selectedChar(), CjkStart);
    QCOMPARE(in.ui().selectedL->text(), selectedText(CjkStart));
    // A reference into the document, taken after the press so that it names the entry as the press
    // left it.
    const CharEntry &entry = in.document().charAt(CjkStart);
    QVERIFY(entry.custom());
    QCOMPARE(entry.image.size(), QSize(width, height));
    // Kept compact: every level the editor makes is a gray.
    QCOMPARE(entry.image.format(), QImage::Format_Grayscale8);
    QCOMPARE(storedImage(in, CjkStart), filled(width, height, qRgb(255, 255, 255)));
    // A blank character has nothing to measure. In proportional mode it gets the least width, 1,
    // and the user widens it; with a fixed width it fills the cell.
    QCOMPARE(entry.width, proportional ? 1 : width);
    QVERIFY(in.ui().revertPB->isEnabled());
    QCOMPARE(cellAt(table, 1, 1)->text(), QStringLiteral("CST"));
    QVERIFY(!cellAt(table, 1, 1)->missing);
    // The answer was for one code only, so the missing neighbour stays missing.
    QCOMPARE(cellAt(table, 1, 2)->text(), QStringLiteral("NA"));

    // A white picture: the middle of every block.
    const QImage picture = previewPicture(in);
    QCOMPARE(picture.size(), QSize(10 * width, 10 * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QCOMPARE(grayAt(picture, 10 * x + 5, 10 * y + 5), 255);
}

void EditorTest::blankCharKeepsTablePlace_data()
{
    QTest::addColumn<bool>("byKey");

    QTest::newRow("click") << false;
    QTest::newRow("Enter") << true;
}

// A blank character made for a missing code leaves the table where the user
// was: scrolled as it was, with the new character's cell current (the arrow
// keys go on from there).
void EditorTest::blankCharKeepsTablePlace()
{
    QFETCH(bool, byKey);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showSettled(*window);
    QTableWidget *table = in.ui().charListTW;
    // The range is long enough for the table to scroll and reaches past CjkStart + 2, which is
    // 19970.
    setRange(in.ui(), 32, 30000);
    const int code = CjkStart + 2;
    TableCell *missing = cellOfCode(table, code);
    QVERIFY(missing && missing->missing);
    // Placed in the middle so that selecting the cell needs no scrolling of its own. Any later
    // change of the scroll bar then comes from making the character.
    table->scrollToItem(missing, QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const int scrolled = table->verticalScrollBar()->value();
    // At 0 a table that jumped back to its top would look the same as one that had stayed in
    // place.
    QVERIFY(scrolled > 0);
    QVERIFY(in.selectedChar() != code);

    DialogAnswerer answers;
    answers.pressButton(QMessageBox::Ok);
    if (byKey) {
        table->setFocus();
        // Making the cell current only shows the missing character blank. The question comes with
        // the Return key, so one queued answer is enough.
        table->setCurrentItem(missing);
        QTest::keyClick(table, Qt::Key_Return);
    } else {
        // A real click on the viewport, whose coordinates visualItemRect() uses. Unlike press(),
        // this lets the view handle the mouse too, including any scrolling it would do.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(missing).center());
    }

    QCOMPARE(answers.messageTitles(), QStringList{QuestionTitle});
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(in.selectedChar(), code);
    // The cell is looked up again instead of using the earlier pointer, since making a character
    // can rebuild the table and replace its items.
    QCOMPARE(cellOfCode(table, code)->text(), QStringLiteral("CST"));
    const TableCell *current = cellAt(table, table->currentRow(), table->currentColumn());
    QVERIFY(current);
    QCOMPARE(current->code, code);
    QCOMPARE(table->verticalScrollBar()->value(), scrolled);
}

void EditorTest::rememberedCellGone_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("asks");

    // The end given to setRange() is not part of the range: CjkExtA to CjkExtA + 8 makes eight
    // codes in columns 1 to 8, so column 9 has no item, while column 1 is CjkExtA, which the font
    // lacks.
    QTest::newRow("no item") << 9 << false;
    QTest::newRow("cancel") << 1 << true;
}

// The remembered cell lies in a row that a smaller table no longer has,
// while the selected character stays in the range.
void EditorTest::rememberedCellGone()
{
    QFETCH(int, column);
    QFETCH(bool, asks);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    DialogAnswerer answers;
    // Empty rows shown: the row of CJK Extension A codes before the one
    // with the hexagrams.
    in.ui().showAllCB->click();
    setRange(in.ui(), CjkExtA - 10, HexagramStart + 16);
    // Row 1 starts at CjkExtA, so column 5 is CjkExtA + 4, the same code as HexagramStart + 2. Row
    // 1, column 5 is now the remembered cell.
    emit table->cellPressed(1, 5);
    QCOMPARE(in.selectedChar(), HexagramStart + 2);
    setRange(in.ui(), CjkExtA, CjkExtA + 8);
    // Only row 0 is left, so the remembered row 1 no longer exists, though its code is now in row
    // 0, column 5. Falling back by the old position would reach outside the table.
    QCOMPARE(table->rowCount(), 1);
    const QImage before = previewPicture(in);

    if (asks)
        answers.pressButton(QMessageBox::Cancel);
    emit table->cellPressed(0, column);

    QCOMPARE(answers.messageTitles().size(), asks ? 1 : 0);
    QVERIFY(answers.unexpected().isEmpty());
    // Whether the press found no item or was refused, the selection is kept by its code and not
    // lost with the cell.
    QCOMPARE(in.selectedChar(), HexagramStart + 2);
    QCOMPARE(in.ui().selectedL->text(), selectedText(HexagramStart + 2));
    QCOMPARE(previewPicture(in), before);
    QVERIFY(!in.document().charAt(CjkExtA).custom());
}

void EditorTest::refusedRememberedCellAsksOnce()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    DialogAnswerer answers;
    setRange(in.ui(), HexagramStart, HexagramStart + 20);
    // This makes row 0, column 1 the remembered cell, the very position pressed again after the
    // range has moved.
    emit table->cellPressed(0, 1);
    QCOMPARE(in.selectedChar(), HexagramStart);
    // Now the remembered first cell is a code the font lacks.
    in.ui().startSB->setValue(CjkExtA);
    // The start went back by two, so the same position now names CjkExtA, while HexagramStart,
    // still selected, has moved to column 3.
    QCOMPARE(cellAt(table, 0, 1)->code, CjkExtA);
    QVERIFY(cellAt(table, 0, 1)->missing);
    const QString label = in.ui().selectedL->text();
    const QImage before = previewPicture(in);

    answers.pressButton(QMessageBox::Cancel);
    // Ends the loop should the question come again.
    answers.pressButton(QMessageBox::Ok);
    // The pressed cell and the remembered one are the same here. Falling back to it after the
    // refusal would put the same question again, and with each further refusal without end.
    emit table->cellPressed(0, 1);

    // One title shows that the second queued answer was never used.
    QCOMPARE(answers.messageTitles(), QStringList{QuestionTitle});
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(in.selectedChar(), HexagramStart);
    QCOMPARE(in.ui().selectedL->text(), label);
    QCOMPARE(label, selectedText(HexagramStart));
    QCOMPARE(previewPicture(in), before);
    QCOMPARE(cellAt(table, 0, 1)->text(), QStringLiteral("NA"));
    QVERIFY(!in.document().charAt(CjkExtA).custom());
}

void EditorTest::otherRememberedMissingCellAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("second");

    QTest::newRow("cancel") << QMessageBox::Cancel;
    QTest::newRow("ok") << QMessageBox::Ok;
}

void EditorTest::otherRememberedMissingCellAsks()
{
    QFETCH(QMessageBox::StandardButton, second);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    DialogAnswerer answers;
    setRange(in.ui(), HexagramStart, HexagramStart + 20);
    // Remembers row 0, column 1, where HexagramStart stands until the start is moved.
    emit table->cellPressed(0, 1);
    // The remembered cell (0, 1) and its neighbour are now both missing.
    in.ui().startSB->setValue(CjkExtA);
    const QImage before = previewPicture(in);

    // The answers are used in order: the first refuses the pressed cell, the second goes to the
    // question about the remembered cell.
    answers.pressButton(QMessageBox::Cancel);
    answers.pressButton(second);
    // Ends the loop should the question come once more.
    answers.pressButton(QMessageBox::Ok);
    // Column 2 is CjkExtA + 1. Refusing it falls back to column 1, now CjkExtA, which is missing
    // too but is a different code, so the user is asked about it as well. That makes two
    // questions.
    emit table->cellPressed(0, 2);

    QCOMPARE(answers.messageTitles(), (QStringList{QuestionTitle, QuestionTitle}));
    QVERIFY(answers.unexpected().isEmpty());
    QVERIFY(!in.document().charAt(CjkExtA + 1).custom());
    QCOMPARE(cellAt(table, 0, 2)->text(), QStringLiteral("NA"));
    QCOMPARE(table->currentRow(), 0);
    // Both answers end with the remembered cell current. What differs is whether its character was
    // made or the selection stayed on HexagramStart.
    QCOMPARE(table->currentColumn(), 1);
    if (second == QMessageBox::Ok) {
        QCOMPARE(in.selectedChar(), CjkExtA);
        QCOMPARE(in.ui().selectedL->text(), selectedText(CjkExtA));
        QVERIFY(in.document().charAt(CjkExtA).custom());
        QCOMPARE(cellAt(table, 0, 1)->text(), QStringLiteral("CST"));
    } else {
        QCOMPARE(in.selectedChar(), HexagramStart);
        QCOMPARE(in.ui().selectedL->text(), selectedText(HexagramStart));
        QCOMPARE(previewPicture(in), before);
        QVERIFY(!in.document().charAt(CjkExtA).custom());
        QCOMPARE(cellAt(table, 0, 1)->text(), QStringLiteral("NA"));
    }
}

void EditorTest::step_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<bool>("lighter");
    QTest::addColumn<int>("expected");

    auto gray = [](int g) { return qRgb(g, g, g); };
    // One step is 32 levels, held within 0 to 255. The rows sit on both sides of each limit: 222 +
    // 32 is 254, while 223 + 32 just reaches 255; 33 - 32 is 1, while 32 - 32 just reaches 0.
    QTest::newRow("222 lighter") << gray(222) << true << 254;
    QTest::newRow("223 lighter") << gray(223) << true << 255;
    QTest::newRow("255 lighter") << gray(255) << true << 255;
    QTest::newRow("128 lighter") << gray(128) << true << 160;
    QTest::newRow("33 darker") << gray(33) << false << 1;
    QTest::newRow("32 darker") << gray(32) << false << 0;
    QTest::newRow("0 darker") << gray(0) << false << 0;
    QTest::newRow("128 darker") << gray(128) << false << 96;
    // Colour is read by its gray level: (11 * 255) / 32 = 87.
    QTest::newRow("red lighter") << qRgb(255, 0, 0) << true << 119;
    // Blue has the level (5 * 255) / 32 = 39 in whole numbers, and 39 - 32 = 7.
    QTest::newRow("blue darker") << qRgb(0, 0, 255) << false << 7;
}

void EditorTest::step()
{
    QFETCH(QRgb, pixel);
    QFETCH(bool, lighter);
    QFETCH(int, expected);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    // The character is already custom before the step, so this measures the step alone, without
    // the first edit's drawing from the font.
    makeCustom(in.document(), 'A', filled(width, height, pixel), width);

    // Positions are screen pixels of the enlarged picture: 15 / 10 = 1 and 29 / 10 = 2, so glyph
    // pixel (1, 2) is stepped.
    in.editor().exampleChanged(15, 29, lighter);

    QImage expectedImage = filled(width, height, pixel);
    expectedImage.setPixel(1, 2, qRgb(expected, expected, expected));
    // The whole picture is compared, which also shows that the other pixels keep their colour and
    // are not turned gray along with the edited one.
    QCOMPARE(storedImage(in, 'A'), expectedImage);
}

void EditorTest::stepChains()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    makeCustom(in.document(), 'A',
               filled(in.document().maxCharWidth(), in.document().maxCharHeight(),
                      qRgb(255, 255, 255)),
               1);
    QList<int> darker;
    for (int i = 0; i < 8; ++i) {
        in.editor().exampleChanged(0, 0, false);
        darker << grayAt(storedImage(in, 'A'), 0, 0);
    }
    // Seven steps down from 255 leave 31; the eighth would go below zero and stops at 0.
    QCOMPARE(darker, (QList<int>{223, 191, 159, 127, 95, 63, 31, 0}));

    QList<int> lighter;
    for (int i = 0; i < 8; ++i) {
        in.editor().exampleChanged(0, 0, true);
        lighter << grayAt(storedImage(in, 'A'), 0, 0);
    }
    // The way up does not retrace the way down. It starts from 0, not 31, so it passes 32, 64 and
    // so on to 224, and the last step, which would make 256, stops at 255.
    QCOMPARE(lighter, (QList<int>{32, 64, 96, 128, 160, 192, 224, 255}));
}

void EditorTest::editPosition_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QPoint>("pixel");

    // On an image of 6 x 8 pixels.
    const QPoint none(-1, -1);
    // A position is divided by ten towards zero, so -9 to 9 all give pixel 0, and the first
    // position off the picture on the left or top is -10, which gives -1. On the other side 59 /
    // 10 is the last column, 5, and 60 / 10 = 6 is outside.
    QTest::newRow("first pixel") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("just left and above") << QPoint(-9, -1) << QPoint(0, 0);
    QTest::newRow("just above") << QPoint(25, -9) << QPoint(2, 0);
    QTest::newRow("last pixel") << QPoint(59, 79) << QPoint(5, 7);
    QTest::newRow("left of the image") << QPoint(-10, 5) << none;
    QTest::newRow("above the image") << QPoint(5, -10) << none;
    QTest::newRow("right of the image") << QPoint(60, 5) << none;
    QTest::newRow("below the image") << QPoint(5, 80) << none;
    QTest::newRow("far outside") << QPoint(-500, 9000) << none;
}

void EditorTest::editPosition()
{
    QFETCH(QPoint, position);
    QFETCH(QPoint, pixel);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    const QImage image = filled(6, 8, qRgb(255, 255, 255));
    makeCustom(in.document(), 'A', image, 1);
    // Counted after makeCustom(), so that only a step made by the edit itself can raise the
    // number.
    const int steps = in.document().history()->count();
    const QImage shownBefore = previewPicture(in);

    in.editor().exampleChanged(position.x(), position.y(), false);

    // The pair (-1, -1) in the data stands for a position that must edit nothing.
    const bool edits = pixel != QPoint(-1, -1);
    QImage expected = image;
    if (edits)
        expected.setPixel(pixel, qRgb(223, 223, 223));
    QCOMPARE(storedImage(in, 'A'), expected);
    // One step, and the editor shows it; a position off the picture changes nothing.
    QCOMPARE(in.document().history()->count(), steps + (edits ? 1 : 0));
    // The preview has the size of the font's cell, ten times enlarged, whatever the size of the 6
    // x 8 picture in it.
    QCOMPARE(previewPicture(in).size(),
             QSize(10 * in.document().maxCharWidth(), 10 * in.document().maxCharHeight()));
    if (edits)
        QCOMPARE(grayAt(previewPicture(in), 10 * pixel.x() + 5, 10 * pixel.y() + 5), 223);
    else
        QCOMPARE(previewPicture(in), shownBefore);
    // On in the rows without an edit too, since the character was custom from the start.
    QVERIFY(in.ui().revertPB->isEnabled());
}

void EditorTest::firstEditMakesCustom_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("antialias");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("sharpen");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<int>("expected");

    QTest::newRow("left") << Qt::LeftButton << false << false << false << false << 223;
    QTest::newRow("left, proportional")
            << Qt::LeftButton << false << false << false << true << 223;
    // Lightening a white pixel leaves it at 255, yet the click still has to turn the character
    // into a custom one.
    QTest::newRow("right") << Qt::RightButton << false << false << false << false << 255;
    QTest::newRow("left, anti-aliased, merged, sharpened")
            << Qt::LeftButton << true << true << true << false << 223;
    // 'A' is measured wider with anti-aliasing at this size.
    QTest::newRow("left, anti-aliased, proportional")
            << Qt::LeftButton << true << false << false << true << 223;
}

void EditorTest::firstEditMakesCustom()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, antialias);
    QFETCH(bool, merge);
    QFETCH(bool, sharpen);
    QFETCH(bool, proportional);
    QFETCH(int, expected);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    DialogAnswerer answers;
    // Anti-aliasing first: without it the metrics pass clears the other two.
    ui.antialiasCB->setChecked(antialias);
    ui.mergeAACB->setChecked(merge);
    ui.darkenCB->setChecked(sharpen);
    ui.proportionalCB->setChecked(proportional);
    press(in, 'A');
    // Checked after the press, as a metrics pass may have cleared these boxes in between. The
    // drawing below would then be made with other options than the window uses.
    QCOMPARE(ui.mergeAACB->isChecked(), merge);
    QCOMPARE(ui.darkenCB->isChecked(), sharpen);
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    const int points = ui.fontSizeSB->value();
    const QImage rendered = renderGlyph(in.document().currentFont(), points, 'A', width, height,
                                        antialias, merge, sharpen);
    QVERIFY2(everyOptionShows(in, 'A', {width, height}, antialias, merge, sharpen),
             "an option that is on must change the picture for this test to show anything");
    // Looks for the first white pixel row by row; the test on white.x() in both loops stops them
    // once it is found. Starting from a known 255 fixes the expected level: 223 after the left
    // button, 255 after the right.
    QPoint white(-1, -1);
    for (int y = 0; y < height && white.x() < 0; ++y)
        for (int x = 0; x < width && white.x() < 0; ++x)
            if (grayAt(rendered, x, y) == 255)
                white = QPoint(x, y);
    QVERIFY2(white.x() >= 0, "no white pixel in A");

    // The first edit has to copy the font's drawing into the document and then step one pixel of
    // it, all within this one press.
    clickPixel(in.charBox(), button, white.x(), white.y());

    const CharEntry &entry = in.document().charAt('A');
    QVERIFY(entry.custom());
    QImage expectedImage = rendered;
    expectedImage.setPixel(white, qRgb(expected, expected, expected));
    // Compact, and pixel for pixel what the font drew.
    QCOMPARE(entry.image.format(), QImage::Format_Grayscale8);
    QCOMPARE(storedImage(in, 'A'), expectedImage);
    const int propWidth = measureGlyph(in.document().currentFont(), points, 'A', antialias).width();
    // If both measurements were equal, the comparison below could not tell whether the width was
    // taken with the anti-aliasing setting or without it.
    if (proportional && antialias)
        QVERIFY(propWidth != measureGlyph(in.document().currentFont(), points, 'A', false).width());
    // A proportional font stores the measured width of the glyph, a fixed one the full width of
    // the cell.
    QCOMPARE(entry.width, proportional ? propWidth : width);
    const QPoint cell = cellOf(ui.charListTW, 'A');
    QCOMPARE(cellAt(ui.charListTW, cell.y(), cell.x())->text(), QStringLiteral("CST"));
    QVERIFY(ui.revertPB->isEnabled());
    QCOMPARE(grayAt(previewPicture(in), 10 * white.x() + 5, 10 * white.y() + 5), expected);
    QVERIFY(answers.seen().isEmpty());
}

void EditorTest::mouseProtocol()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    // The test edits pixel (3, 4), which must lie inside the picture; a smaller cell would turn
    // those edits into nothing.
    QVERIFY(width > 4 && height > 5);
    makeCustom(in.document(), 'A', filled(width, height, qRgb(255, 255, 255)), 1);
    CharBox *box = in.charBox();
    // A reference to the editor's own timer, so the later checks see its state as it changes.
    const QTimer &timer = box->repeatTimer();
    // Each recorded signal carries the x and y of the mouse and whether to lighten, which is false
    // for the left button.
    QSignalSpy spy(box, &CharBox::mouseEvent);
    const auto grayOfA = [&in](int x, int y) { return grayAt(storedImage(in, 'A'), x, y); };

    // The press at (15, 15) edits glyph pixel (1, 1) at once, without waiting for the timer.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(15, 15));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last(), (QList<QVariant>{15, 15, false}));
    QCOMPARE(grayOfA(1, 1), 223);
    QVERIFY(timer.isActive());
    QVERIFY(timer.isSingleShot());
    // The first wait is long, 400 ms, so that a plain click makes one step. Each later wait is 120
    // ms. The timer is single shot and is started again at each tick.
    QCOMPARE(timer.interval(), 400);

    // A move only records the position, also outside the editor.
    QTest::mouseMove(box, QPoint(-30, 200));
    QTest::mouseMove(box, QPoint(35, 45));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(grayOfA(3, 4), 255);
    QCOMPARE(timer.interval(), 400);

    // The tick uses the last recorded position, (35, 45), which is pixel (3, 4), and no longer the
    // place of the press. The limit of five seconds only guards against a tick that never comes.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(spy.last(), (QList<QVariant>{35, 45, false}));
    QCOMPARE(grayOfA(3, 4), 223);
    QCOMPARE(grayOfA(1, 1), 223);
    QVERIFY(timer.isActive());
    QVERIFY(timer.isSingleShot());
    QCOMPARE(timer.interval(), 120);

    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
    // The second tick on the same pixel takes it from 223 to 191.
    QCOMPARE(grayOfA(3, 4), 191);
    QCOMPARE(timer.interval(), 120);

    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(35, 45));
    QVERIFY(!timer.isActive());
    const int count = spy.count();
    // Longer than two of the 120 ms waits, so a repeat that survived the release would be counted.
    QTest::qWait(300);
    QCOMPARE(spy.count(), count);

    // A new press starts the long wait over; a double click steps once more.
    QTest::mousePress(box, Qt::RightButton, {}, QPoint(35, 45));
    QCOMPARE(timer.interval(), 400);
    QVERIFY(timer.isActive());
    QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(35, 45));
    // The double click event stands in for a second press, so it steps the pixel once and needs a
    // release of its own.
    QTest::mouseDClick(box, Qt::RightButton, {}, QPoint(35, 45));
    QTest::mouseRelease(box, Qt::RightButton, {}, QPoint(35, 45));
    QCOMPARE(spy.count(), count + 2);
    // Two lightening steps from 191: 223, then 255.
    QCOMPARE(grayOfA(3, 4), 255);
    QVERIFY(!timer.isActive());
}

void EditorTest::buttonsDecide_data()
{
    QTest::addColumn<QList<Qt::MouseButton>>("presses");
    QTest::addColumn<bool>("lighten");

    using B = QList<Qt::MouseButton>;
    QTest::newRow("left") << B{Qt::LeftButton} << false;
    QTest::newRow("right") << B{Qt::RightButton} << true;
    QTest::newRow("middle") << B{Qt::MiddleButton} << true;
    // The left button darkens whenever it is among the buttons held, in whichever order they went
    // down. Without it, any other button lightens.
    QTest::newRow("right, then left") << B{Qt::RightButton, Qt::LeftButton} << false;
    QTest::newRow("left, then right") << B{Qt::LeftButton, Qt::RightButton} << false;
    QTest::newRow("middle, then right") << B{Qt::MiddleButton, Qt::RightButton} << true;
}

void EditorTest::buttonsDecide()
{
    QFETCH(QList<Qt::MouseButton>, presses);
    QFETCH(bool, lighten);

    // The editor widget alone is enough: it only reports the events, and no window is there to
    // edit anything.
    CharBox box;
    QSignalSpy spy(&box, &CharBox::mouseEvent);
    for (Qt::MouseButton button : presses)
        QTest::mousePress(&box, button, {}, QPoint(3, 4));
    // Each button that goes down reports once, also while another is already held.
    QCOMPARE(spy.count(), int(presses.size()));
    QCOMPARE(spy.last().at(2).toBool(), lighten);
    // The tick works it out from the same buttons.
    QMetaObject::invokeMethod(&box, "timerExpired");
    QCOMPARE(spy.last(), (QList<QVariant>{3, 4, lighten}));
    // Every button has to be released, as the timer must end with the last of them and Qt Test
    // would carry a held one into the next row.
    for (Qt::MouseButton button : presses)
        QTest::mouseRelease(&box, button, {}, QPoint(3, 4));
    QVERIFY(!box.repeatTimer().isActive());
}

void EditorTest::revertDrawsFromFont()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    press(in, 'A');
    const QImage fromFont = previewPicture(in);
    // Two edits, on pixels (0, 0) and (1, 0), so that one revert is seen to drop the whole custom
    // picture and not only the latest step.
    in.editor().exampleChanged(0, 0, false);
    in.editor().exampleChanged(10, 0, false);
    QCOMPARE(in.document().charAt('A').width, in.document().maxCharWidth());
    QVERIFY(in.document().charAt('A').custom());
    QVERIFY(ui.revertPB->isEnabled());

    in.editor().revertChar();

    QVERIFY(!in.document().charAt('A').custom());
    QVERIFY(in.document().charAt('A').image.isNull());
    // The width was the cell's before the revert and still is after it; only the picture goes.
    QCOMPARE(in.document().charAt('A').width, in.document().maxCharWidth());
    const QPoint cell = cellOf(ui.charListTW, 'A');
    QCOMPARE(cellAt(ui.charListTW, cell.y(), cell.x())->text(), QStringLiteral("A"));
    QCOMPARE(previewPicture(in), fromFont);
    // Nothing is left to revert.
    QVERIFY(!ui.revertPB->isEnabled());
}

void EditorTest::revertOfPlainCharacter()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    press(in, 'A');
    QVERIFY(!in.ui().revertPB->isEnabled());
    // 'B' is custom while 'A' is selected, so a revert that reached the wrong character would
    // show. It stands beside 'A', in row 3, column 5.
    makeCustom(in.document(), 'B', filled(4, 4, qRgb(255, 255, 255)), 1);
    // The table follows the store by itself.
    QCOMPARE(cellAt(in.ui().charListTW, 3, 5)->text(), QStringLiteral("CST"));
    // Counted after 'B' was stored, so that a step added by the revert would be the only
    // difference.
    const int steps = in.document().history()->count();
    const QImage shown = previewPicture(in);

    in.editor().revertChar();

    // Nothing to take back: no step, nothing else touched.
    QCOMPARE(in.document().history()->count(), steps);
    QCOMPARE(cellAt(in.ui().charListTW, 3, 5)->text(), QStringLiteral("CST"));
    QCOMPARE(cellAt(in.ui().charListTW, 3, 4)->text(), QStringLiteral("A"));
    QVERIFY(!in.document().charAt('A').custom());
    QVERIFY(in.document().charAt('B').custom());
    QVERIFY(!in.ui().revertPB->isEnabled());
    QCOMPARE(previewPicture(in), shown);
}

void EditorTest::propWidthStored()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    FontDocument &document = in.document();
    QSpinBox *widthBox = ui.custCharPropWidthSB;
    ui.proportionalCB->setChecked(true);
    const int wide = document.maxCharWidth();
    const QImage blank = filled(wide, document.maxCharHeight(), qRgb(255, 255, 255));
    // Two characters with the same blank picture: 'A' is narrow, with room to change its width,
    // and 'C' is as wide as the cell, so that it no longer fits once the cell shrinks.
    makeCustom(document, 'A', blank, 2);
    makeCustom(document, 'C', blank, wide);
    press(in, 'A');
    QVERIFY(widthBox->isEnabled());
    QCOMPARE(widthBox->value(), 2);

    const int steps = document.history()->count();
    widthBox->setValue(3);
    widthBox->setValue(4);
    QCOMPARE(document.charAt('A').width, 4);
    // A run of widths is one step.
    QCOMPARE(document.history()->count(), steps + 1);

    // A character the font draws has no width of its own: the box is off
    // and stores nothing.
    press(in, 'B');
    QVERIFY(!widthBox->isEnabled());
    // Called directly because the disabled box cannot send it: the handler itself must refuse to
    // store a width for a character the font draws.
    in.editor().propWidthUpdated();
    QVERIFY(!document.charAt('B').custom());
    // Compared with a newly made entry, which shows that nothing at all was written for 'B'.
    QCOMPARE(document.charAt('B').width, CharEntry().width);
    QCOMPARE(document.history()->count(), steps + 1);

    // A smaller cell than the width: the box shows what fits, the stored
    // width stays.
    ui.fontSizeSB->setValue(5);
    QVERIFY(document.maxCharWidth() < wide);
    // Counted again after the size change, so that only a step caused by selecting 'C' would show.
    // Limiting the box to the cell must not be taken for an edit by the user.
    const int sizeSteps = document.history()->count();
    press(in, 'C');
    QVERIFY(widthBox->isEnabled());
    QCOMPARE(widthBox->value(), document.maxCharWidth());
    QCOMPARE(document.charAt('C').width, wide);
    QCOMPARE(document.history()->count(), sizeSteps);
}

// The editor scrolls inside the window instead of growing it.
void EditorTest::largeCellKeepsWindowSize()
{
    auto small = makeDejaVuWindow(8);
    showSettled(*small);
    // The size of a window with a small editor is the measure for the others.
    const QSize formSize = small->size();

    auto large = makeDejaVuWindow(99);
    showSettled(*large);
    // A window built with the large font is checked as well as one changed to it below, since the
    // editor's size reaches the layout at a different moment in each case.
    QVERIFY2(large->width() <= formSize.width() && large->height() <= formSize.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(large->width()).arg(large->height())));

    MainWindowAccess in(*small);
    in.ui().fontSizeSB->setValue(99);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(small->size(), formSize);
    // The window could keep its size now and still refuse to be made smaller; the minimum shows
    // whether the editor's full size has entered the layout.
    const QSize minimum = small->minimumSizeHint();
    QVERIFY(minimum.width() <= formSize.width() && minimum.height() <= formSize.height());

    // Still ten screen pixels a glyph pixel, larger than the area shows.
    const QSize cell(in.document().maxCharWidth(), in.document().maxCharHeight());
    QCOMPARE(in.charBox()->size(), cell * 10);
    QCOMPARE(in.charBox()->pixmap().size(), cell * 10);
    QScrollArea *area = editorArea(*small);
    QVERIFY(area);
    QCOMPARE(area->widget(), in.charBox());
    // Both bars must have a range to scroll, or parts of the glyph could not be reached.
    QVERIFY(area->horizontalScrollBar()->maximum() > 0);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
}

void EditorTest::smallEditorCentred()
{
    auto window = makeDejaVuWindow(8);
    showSettled(*window);
    MainWindowAccess in(*window);
    QScrollArea *area = editorArea(*window);
    QVERIFY(area);
    // No scrolling in either direction means the editor is smaller than the area, the case in
    // which centring applies.
    QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(area->verticalScrollBar()->maximum(), 0);
    const QRect box = in.charBox()->geometry();
    QCOMPARE(box.size(), QSize(in.document().maxCharWidth(), in.document().maxCharHeight()) * 10);
    // One pixel of difference is allowed, as an odd gap cannot be halved evenly.
    const QPoint offset = box.center() - area->viewport()->rect().center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
    // Centred in its group too, as the form's spacers place it.
    const QWidget *group = window->findChild<QWidget *>(QStringLiteral("groupBox_2"));
    QVERIFY(group);
    // The editor lies several widgets deep, so its middle is first mapped into the group's
    // coordinates.
    const QPoint inGroup = in.charBox()->mapTo(group, in.charBox()->rect().center());
    QVERIFY(qAbs(inGroup.x() - group->rect().center().x()) <= 1);
}

// A press edits the glyph pixel under the mouse, wherever the area scrolled.
void EditorTest::pressOnScrolledEditor()
{
    auto window = makeDejaVuWindow(99);
    showSettled(*window);
    MainWindowAccess in(*window);
    press(in, 'W');
    QScrollArea *area = editorArea(*window);
    QVERIFY(area);
    // The two bars are set to different fractions so that an exchange of x and y would hit another
    // pixel.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 3);
    QVERIFY(area->horizontalScrollBar()->value() > 0);
    QVERIFY(area->verticalScrollBar()->value() > 0);
    QCoreApplication::processEvents();

    QWidget *viewport = area->viewport();
    const QPoint mouse = viewport->rect().center();
    // Confirms that the middle of the visible part really lies on the editor and not on the space
    // around it.
    QCOMPARE(viewport->childAt(mouse), static_cast<QWidget *>(in.charBox()));
    // The editor widget is moved as a whole when the area scrolls, so mapping from the viewport
    // adds the scrolled distance. Dividing by ten then gives the glyph pixel.
    const QPoint onEditor = in.charBox()->mapFrom(viewport, mouse);
    const QPoint pixel(onEditor.x() / 10, onEditor.y() / 10);
    QVERIFY(pixel.x() > 0 && pixel.y() > 0);
    const QImage before = renderGlyph(in.document().currentFont(), 99, 'W',
                                      in.document().maxCharWidth(), in.document().maxCharHeight(),
                                      false, false, false);

    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, onEditor);
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, onEditor);

    QVERIFY(in.document().charAt('W').custom());
    QImage expected = before;
    // The middle of the view may be black, white or neither, so the expected level is worked out
    // from the font's own drawing: one step of 32 down, not below 0.
    const int v = qMax(0, grayAt(before, pixel.x(), pixel.y()) - 32);
    expected.setPixel(pixel, qRgb(v, v, v));
    QCOMPARE(storedImage(in, 'W'), expected);
}

void EditorTest::keyboardSelection_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("answer"); // to the question, if one is asked
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("created"); // a blank character made for CjkExtA + 1

    using K = QList<int>;
    // The row: two codes the font lacks, then hexagrams from HexagramStart,
    // the one at HexagramStart + 2 custom; HexagramStart selected.
    QTest::newRow("present") << K{Qt::Key_Right} << 0 << HexagramStart + 1 << false << false;
    // Two moves to the right, past HexagramStart + 1, reach the custom character.
    QTest::newRow("custom") << K{Qt::Key_Right, Qt::Key_Right} << 0 << HexagramStart + 2 << false
                            << false;
    // Shown blank, without the question.
    QTest::newRow("missing, no key") << K{Qt::Key_Left} << 0 << CjkExtA + 1 << false << false;
    QTest::newRow("missing, Enter, Ok") << K{Qt::Key_Left, Qt::Key_Return} << int(QMessageBox::Ok)
                                        << CjkExtA + 1 << true << true;
    // Left first shows the missing character and Space asks. After Cancel the selection goes back
    // to HexagramStart, the last character that exists.
    QTest::newRow("missing, Space, Cancel") << K{Qt::Key_Left, Qt::Key_Space}
                                            << int(QMessageBox::Cancel) << HexagramStart << true
                                            << false;
}

// Moving the table's current cell with the keyboard selects as a press
// does; a missing character is shown blank, and made only with Enter or
// Space, after the question.
void EditorTest::keyboardSelection()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, answer);
    QFETCH(int, selected);
    QFETCH(bool, asked);
    QFETCH(bool, created);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    setRange(in.ui(), CjkExtA, CjkExtA + 8);
    // The range starts with two codes the font lacks; the window skips them and selects the first
    // one it can draw.
    QCOMPARE(in.selectedChar(), HexagramStart);
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    makeCustom(in.document(), HexagramStart + 2, filled(width, height, qRgb(0, 0, 0)), width);
    // Columns 1 and 2 hold the missing codes, so HexagramStart is in column 3. The keys start from
    // there.
    table->setCurrentCell(0, 3);
    table->setFocus();

    DialogAnswerer answers;
    // An answer is queued only where a question is expected, so an unexpected one is reported by
    // the check below.
    if (asked)
        answers.pressButton(QMessageBox::StandardButton(answer));
    for (int key : keys)
        QTest::keyClick(table, Qt::Key(key));

    QCOMPARE(answers.messageTitles(), asked ? QStringList{QuestionTitle} : QStringList());
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(in.selectedChar(), selected);
    QCOMPARE(in.ui().selectedL->text(), selectedText(selected));
    // The editor shows the character selected, black at its stored level.
    const int expectedGray = selected == HexagramStart + 2 ? 31
                             : selected == CjkExtA + 1     ? 255
                                                           : -1;
    // A hexagram drawn by the font has no level known in advance at this point, so -1 leaves it
    // out. The custom black picture and the blank one have.
    if (expectedGray >= 0)
        QCOMPARE(grayAt(previewPicture(in), 5, 5), expectedGray);
    QCOMPARE(in.document().charAt(CjkExtA + 1).custom(), created);
    // The table's current cell names the code the editor shows.
    const TableCell *current = cellAt(table, table->currentRow(), table->currentColumn());
    QVERIFY(current);
    QCOMPARE(current->code, selected);
}

void EditorTest::currentCellNamesACode_data()
{
    QTest::addColumn<QPoint>("cell"); // column, row made current first
    QTest::addColumn<int>("key");     // then pressed in the table, or 0
    QTest::addColumn<int>("code");    // of the current cell after

    // The range 32..125: the last row holds 122..125 in columns 1 to 4.
    QTest::newRow("past the range's end") << QPoint(7, 9) << 0 << 125;
    // Row 2 starts at 32 + 20 = 52, the code next to its label.
    QTest::newRow("a row's label") << QPoint(0, 2) << 0 << 52;
    QTest::newRow("arrow right past the end") << QPoint(4, 9) << int(Qt::Key_Right) << 125;
    // Starts on column 9 of row 8. The cell below it is past the end, so the move ends on 125, in
    // another column than it started from.
    QTest::newRow("arrow down into the short row") << QPoint(9, 8) << int(Qt::Key_Down) << 125;
    // Row 3 starts at 62. Going left from it meets the label and comes back to the same code
    // instead of going on to the row before.
    QTest::newRow("arrow left onto the label") << QPoint(1, 3) << int(Qt::Key_Left) << 62;
}

// The table's current cell always names a code: one past the range's end or
// on a row's label goes back to the row's nearest code, and by the keys
// that code is selected.
void EditorTest::currentCellNamesACode()
{
    QFETCH(QPoint, cell);
    QFETCH(int, key);
    QFETCH(int, code);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    QTableWidget *table = in.ui().charListTW;
    table->setFocus();
    table->setCurrentCell(cell.y(), cell.x());
    // A key of 0 means that the cell set above is itself the case to be tested.
    if (key != 0)
        QTest::keyClick(table, Qt::Key(key));

    const TableCell *current = cellAt(table, table->currentRow(), table->currentColumn());
    QVERIFY(current);
    QCOMPARE(current->code, code);
    // Without a key only the current cell is promised; with one, the editor must have followed to
    // the code as well.
    if (key != 0) {
        QCOMPARE(in.selectedChar(), code);
        QCOMPARE(in.ui().selectedL->text(), selectedText(code));
    }
}

// An edit makes the character custom and rebuilds the table: the selected
// code stays highlighted there.
void EditorTest::highlightStaysAfterAnEdit()
{
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    QTableWidget *table = in.ui().charListTW;
    press(in, 'A');
    // Exactly one cell is highlighted before the edit, so the check at the end compares like with
    // like.
    QCOMPARE(table->selectedItems().size(), 1);

    clickPixel(in.charBox(), Qt::LeftButton, 1, 1);
    QVERIFY(in.document().charAt('A').custom());
    // Found anew by its code, since the rebuilt table may hold a different item for it.
    const TableCell *shown = cellOfCode(table, 'A');
    QVERIFY(shown);
    QCOMPARE(shown->text(), QStringLiteral("CST"));
    QCOMPARE(table->currentItem(), shown);
    // The table lists its items as pointers that are not const, so the cast is there for the
    // comparison only; nothing is changed through it.
    QCOMPARE(table->selectedItems(), QList<QTableWidgetItem *>{const_cast<TableCell *>(shown)});
}

void EditorTest::arrowKeysOverTheEditor_data()
{
    QTest::addColumn<int>("start"); // of the range
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");

    // A step to the side changes the code by one and a step up or down by ten, a full row: from
    // 'A', 65, the neighbours are 64, 66, 55 and 75.
    QTest::newRow("left") << 32 << 126 << int('A') << int(Qt::Key_Left) << int('@');
    QTest::newRow("right") << 32 << 126 << int('A') << int(Qt::Key_Right) << int('B');
    QTest::newRow("up a row") << 32 << 126 << int('A') << int(Qt::Key_Up) << int('7');
    QTest::newRow("down a row") << 32 << 126 << int('A') << int(Qt::Key_Down) << int('K');
    QTest::newRow("left from a row's first") << 32 << 126 << int('<') << int(Qt::Key_Left) << int(';');
    // The range ends before 127, so '~', 126, is its last code and the key leaves the selection
    // there.
    QTest::newRow("right from the last") << 32 << 127 << int('~') << int(Qt::Key_Right) << int('~');
    // Shown blank, without the question.
    QTest::newRow("onto a code the font lacks") << CjkExtA << CjkExtA + 8 << HexagramStart
                                                << int(Qt::Key_Left) << CjkExtA + 1;
}

// While the editor has the keyboard, the arrow keys go to the neighbouring
// character, a row up or down with Up and Down.
void EditorTest::arrowKeysOverTheEditor()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, code);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    setRange(in.ui(), start, end);
    press(in, from);
    DialogAnswerer answers;
    // The keys must reach the editor and not the table, which handles arrow keys in its own way.
    in.charBox()->setFocus();
    QVERIFY(in.charBox()->hasFocus());

    QTest::keyClick(in.charBox(), Qt::Key(key));

    QCOMPARE(in.selectedChar(), code);
    QCOMPARE(in.ui().selectedL->text(), selectedText(code));
    QVERIFY(answers.seen().isEmpty());
    // The table is updated by each move but must not take the keyboard, or the next arrow key
    // would go there.
    QVERIFY(in.charBox()->hasFocus());
    QVERIFY(!in.document().charAt(code).custom());
    const QTableWidget *table = in.ui().charListTW;
    const TableCell *current = cellAt(table, table->currentRow(), table->currentColumn());
    QVERIFY(current);
    // The table follows the editor, so that a user who goes back to it continues from the
    // character shown.
    QCOMPARE(current->code, code);
}

void EditorTest::editorPressOnMissingCodeAsks_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Ok") << QMessageBox::Ok;
    QTest::newRow("Cancel") << QMessageBox::Cancel;
}

// A press in the editor on a code the font lacks asks what its table cell
// asks; Ok makes the blank character, and that press edits nothing.
void EditorTest::editorPressOnMissingCodeAsks()
{
    QFETCH(QMessageBox::StandardButton, answer);
    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    showActive(*window);
    // A row of hexagrams, then one of ideographs: the first of them shown
    // by the arrow key, without the question.
    setRange(in.ui(), CjkStart - 10, CjkStart + 10);
    press(in, CjkStart - 10);
    in.charBox()->setFocus();
    // From row 0, column 1 down to row 1, column 1, which is CjkStart. An arrow key shows it blank
    // and raises no question.
    QTest::keyClick(in.charBox(), Qt::Key_Down);
    QCOMPARE(in.selectedChar(), CjkStart);
    const QImage before = previewPicture(in);
    // Counted after the move, which must be free of steps, so that the one made by Ok stands
    // alone.
    const int steps = in.document().history()->count();

    DialogAnswerer answers;
    answers.pressButton(answer);
    clickPixel(in.charBox(), Qt::LeftButton, 1, 1);

    QCOMPARE(answers.messageTitles(), QStringList{QuestionTitle});
    QCOMPARE(answers.messageTexts(), QStringList{QuestionText});
    QVERIFY(answers.unexpected().isEmpty());
    // The question opens during the press. A timer left running after it would go on editing with
    // no button held.
    QVERIFY(!in.charBox()->repeatTimer().isActive());
    const bool made = answer == QMessageBox::Ok;
    const CharEntry &entry = in.document().charAt(CjkStart);
    QCOMPARE(entry.custom(), made);
    // Ok makes one step, the new character. An edit by the same press would add a second.
    QCOMPARE(in.document().history()->count(), steps + (made ? 1 : 0));
    if (made) {
        const QSize cell = in.document().cell();
        QCOMPARE(storedImage(in, CjkStart), filled(cell.width(), cell.height(), qRgb(255, 255, 255)));
        // Steps are numbered from 0, so the number counted before the press is the index of the
        // one it added.
        QCOMPARE(in.document().history()->text(steps), QStringLiteral("Create character"));
        QCOMPARE(cellAt(in.ui().charListTW, 1, 1)->text(), QStringLiteral("CST"));
    }
    // Blank either way: the press edited nothing.
    QCOMPARE(previewPicture(in), before);
}

// The editor's area takes the room of its group, a small editor in its
// middle, and scrolls only once nothing else of the group has room to give.
void EditorTest::editorTakesItsGroupsRoom()
{
    auto window = makeDejaVuWindow(8);
    // Room to spare in the group's width.
    window->resize(780, 600);
    showSettled(*window);
    MainWindowAccess in(*window);
    QScrollArea *area = editorArea(*window);
    QVERIFY(area);
    const QSize editor = in.charBox()->size();
    // The area must be clearly wider than the editor in it, with more than 20 pixels to spare, and
    // not shrunk around it.
    QVERIFY2(area->width() > editor.width() + 20,
             qPrintable(QStringLiteral("%1 x %2").arg(area->width()).arg(area->height())));

    // Large enough that the glyph no longer fits the height of the area.
    in.ui().fontSizeSB->setValue(60);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    const auto *column = window->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_7"));
    QVERIFY(column);
    // Once the area has to scroll, every spacer of the column must be at height 0: space left in
    // one would be room kept from the editor.
    for (int i = 0; i < column->count(); ++i) {
        if (QSpacerItem *spacer = column->itemAt(i)->spacerItem())
            QCOMPARE(spacer->geometry().height(), 0);
    }
}

void EditorTest::editorGrowsWithTheWindow_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("10 x") << 10;
    QTest::newRow("16 x") << 16;
}

// A window made larger gives the editor the height and width it needs
// before the table grows: the whole zoomed glyph shows, without scroll bars.
void EditorTest::editorGrowsWithTheWindow()
{
    QFETCH(int, zoom);
    auto window = makeDejaVuWindow(16);
    showSettled(*window);
    MainWindowAccess in(*window);
    // Zooms in by the action a user would trigger, as often as it takes. The check after the loop
    // would catch a zoom that stepped past the wanted value.
    while (in.editor().zoom() < zoom)
        triggerAction(*window, QStringLiteral("zoomInAction"));
    QCOMPARE(in.editor().zoom(), zoom);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QScrollArea *area = editorArea(*window);
    QVERIFY(area);
    // The size with the zoom already set but the window not yet enlarged, to show later that the
    // area did not shrink.
    const QSize before = area->size();

    // Within the offscreen screen of 800 x 800, a title bar's room kept.
    window->resize(800, 740);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Had the window not taken this size, the checks below would measure a different case.
    QCOMPARE(window->size(), QSize(800, 740));

    const QString sizes = QStringLiteral("area %1 x %2, editor %3 x %4")
                              .arg(area->width()).arg(area->height())
                              .arg(in.charBox()->width()).arg(in.charBox()->height());
    QVERIFY2(!area->horizontalScrollBar()->isVisible() && !area->verticalScrollBar()->isVisible(),
             qPrintable(sizes));
    // The editor's rectangle is in the viewport's coordinates, so lying inside it means that no
    // edge of the glyph is cut off.
    QVERIFY2(area->viewport()->rect().contains(in.charBox()->geometry()), qPrintable(sizes));
    QVERIFY(area->height() >= before.height() && area->width() >= before.width());
}

void EditorTest::rangeChangeSelectsFirstShown_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("selected");

    QTest::newRow("selection in the range stays") << int('B') << 60 << 200 << int('B');
    QTest::newRow("selection before the range") << int('0') << int('a') << 200 << int('a');
    // The code 0xC8 is 200, past the end at 150, so the selection goes to the start, 33.
    QTest::newRow("selection after the range") << 0xC8 << 33 << 150 << 33;
    // The first code, shown without the question.
    QTest::newRow("only missing codes") << int('z') << CjkStart << CjkStart + 10 << CjkStart;
    // The first row is left out.
    QTest::newRow("first row empty") << int('z') << CjkExtA - 10 << CjkExtA + 20 << HexagramStart;
}

// After a change of the range the editor never stays on a code outside it.
void EditorTest::rangeChangeSelectsFirstShown()
{
    QFETCH(int, before);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, selected);

    auto window = makeDejaVuWindow();
    MainWindowAccess in(*window);
    // Wide enough to hold every code that the rows select first, the highest being 200.
    setRange(in.ui(), 32, 300);
    press(in, before);
    const QImage shownBefore = previewPicture(in);
    DialogAnswerer answers;
    // The new selection is the first code in the range that the font can draw. From CjkExtA - 10
    // the first row and two more codes are missing, which leaves HexagramStart. If the font draws
    // none of them, it is the first code itself.
    setRange(in.ui(), start, end);
    QCOMPARE(in.selectedChar(), selected);
    QCOMPARE(in.ui().selectedL->text(), selectedText(selected));
    // The user did not choose this selection, so it must neither ask nor make a character.
    QVERIFY(answers.seen().isEmpty());
    QVERIFY(!in.document().charAt(selected).custom());
    if (selected != before)
        QVERIFY(previewPicture(in) != shownBefore);
}

void EditorTest::windowsAreIndependent_data()
{
    QTest::addColumn<int>("column"); // pressed in the last row of window B
    QTest::addColumn<bool>("asks");

    // The last row holds five codes the font lacks.
    QTest::newRow("empty cell") << 8 << false;
    QTest::newRow("refused question") << 3 << true;
}

// Two windows of one process, each with its own document: a press in B that
// selects nothing falls back to B's own last cell, however recent A's, and
// an edit or a setting in A reaches nothing of B.
void EditorTest::windowsAreIndependent()
{
    QFETCH(int, column);
    QFETCH(bool, asks);

    auto windowA = makeDejaVuWindow();
    auto windowB = makeDejaVuWindow();
    MainWindowAccess a(*windowA);
    MainWindowAccess b(*windowB);
    QTableWidget *tableA = a.ui().charListTW;
    QTableWidget *tableB = b.ui().charListTW;
    setRange(a.ui(), CjkStart - 10, CjkStart + 5);
    setRange(b.ui(), CjkStart - 10, CjkStart + 5);
    QCOMPARE(tableB->rowCount(), 2);
    QVERIFY(!tableB->item(1, 6));
    // B remembers row 0, column 2. A then remembers column 5 of the same row, so a memory shared
    // between the windows would send B to the wrong cell.
    pressCode(b, CjkStart - 9);
    // A's press comes last.
    pressCode(a, CjkStart - 6);

    DialogAnswerer answers;
    if (asks)
        answers.pressButton(QMessageBox::Cancel);
    emit tableB->cellPressed(1, column);

    QCOMPARE(answers.messageTitles(), asks ? QStringList{QuestionTitle} : QStringList());
    QVERIFY(answers.unexpected().isEmpty());
    QCOMPARE(b.selectedChar(), CjkStart - 9);
    QCOMPARE(b.ui().selectedL->text(), selectedText(CjkStart - 9));
    QCOMPARE(tableB->currentRow(), 0);
    QCOMPARE(tableB->currentColumn(), 2);
    QCOMPARE(a.selectedChar(), CjkStart - 6);
    QCOMPARE(tableA->currentColumn(), 5);
    QVERIFY(!b.document().chars().hasCustom());

    // An edit and a setting in A, on a pixel the font leaves white.
    const int code = CjkStart - 6;
    // Drawn at size 8 with every option off, to find a pixel that starts at 255 and to serve as
    // the expected picture for B's own edit.
    const QImage font = renderGlyph(dejaVuSans(), 8, code, a.document().maxCharWidth(),
                                    a.document().maxCharHeight(), false, false, false);
    QPoint white(-1, -1);
    for (int y = 0; y < font.height() && white.x() < 0; ++y)
        for (int x = 0; x < font.width() && white.x() < 0; ++x)
            if (grayAt(font, x, y) == 255)
                white = QPoint(x, y);
    QVERIFY(white.x() >= 0);
    const QImage shownB = previewPicture(b);
    // Clears B's modified state here, so that only something reaching it from A could set it
    // again.
    b.document().markUnmodified();
    // The same pixel twice, 255 to 223 to 191, so that A's picture differs from what a single edit
    // in B makes.
    a.editor().exampleChanged(10 * white.x() + 5, 10 * white.y() + 5, false);
    a.editor().exampleChanged(10 * white.x() + 5, 10 * white.y() + 5, false);
    a.ui().antialiasCB->click();
    // Still 191 after anti-aliasing was turned on: a custom picture is not drawn again from the
    // font when a setting changes.
    QCOMPARE(grayAt(storedImage(a, code), white.x(), white.y()), 191);
    QCOMPARE(cellAt(tableA, 0, 5)->text(), QStringLiteral("CST"));
    QVERIFY(a.document().settings().antialias);
    QVERIFY(a.document().isModified());

    QVERIFY(!b.document().chars().hasCustom());
    // B still shows the character itself where A's table reads "CST".
    QCOMPARE(cellAt(tableB, 0, 5)->text(), QString(QChar(char16_t(code))));
    QVERIFY(!b.document().settings().antialias);
    QVERIFY(!b.ui().antialiasCB->isChecked());
    QCOMPARE(b.document().history()->count(), 0);
    QVERIFY(!b.document().isModified());
    QCOMPARE(b.selectedChar(), CjkStart - 9);
    QCOMPARE(previewPicture(b), shownB);

    // B's edit of the same code starts from the font, not from A's picture.
    pressCode(b, code);
    b.editor().exampleChanged(10 * white.x() + 5, 10 * white.y() + 5, false);
    QImage expected = font;
    // One step down from the font's white. Starting from A's picture would have given 159.
    expected.setPixel(white, qRgb(223, 223, 223));
    QCOMPARE(storedImage(b, code), expected);
    QCOMPARE(grayAt(storedImage(a, code), white.x(), white.y()), 191);
}

// Supplies main() with the application object that widgets need. The class is declared in a source
// file and not in a header, so its generated meta-object code has to be included after it.
QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
