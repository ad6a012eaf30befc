#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "core/render/gray.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QRawFont>
#include <QtTest>

namespace {

// A code DejaVu Sans lacks, in a row with codes it has.
constexpr int CjkExtA = 0x4DBE;

enum class Step {
    FirstEdit,
    FurtherEdit,
    Revert,
    Create,
    Width,
    FontYes,
    FontNo,
    SizeDownUp,
    Paint,
    FirstOperation,
    FurtherOperation,
    EveryOperation,
    Paste
};

// Every operation on the whole glyph, each changing a glyph drawn by the font.
const char *const GlyphOperations[] = {"invertCharAction",    "shiftUpAction",
                                       "shiftDownAction",     "shiftLeftAction",
                                       "shiftRightAction",    "flipHorizontalAction",
                                       "flipVerticalAction",  "clearCharAction"};

void clickPixel(CharBox *box, Qt::MouseButton button, int x, int y)
{
    const QPoint at(10 * x + 5, 10 * y + 5);
    QTest::mousePress(box, button, {}, at);
    QTest::mouseRelease(box, button, {}, at);
}

// Darkens a block of pixels of code, so that a cut or a refit shows.
void editBlock(MainWindowAccess &in, int code)
{
    pressCode(in, code);
    for (int y = 0; y < in.maxCharHeight(); ++y)
        for (int x = 0; x < in.maxCharWidth(); x += 2)
            clickPixel(in.charBox(), Qt::LeftButton, x, y);
}

void chooseFont(MainWindowAccess &in, QMessageBox::StandardButton answer)
{
    DialogAnswerer answers;
    answers.acceptFont(bookFont(QStringLiteral("DejaVu Serif"), 11));
    answers.pressButton(answer);
    in.ui().fontSelectionPB->click();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void undoAndRedo_data();
    void undoAndRedo();
    void sizeStepsLoseNothing();
    void typedSizeCountsOnce();
    void pressAndHoldIsOneStep();
    void stepOutsideRange();
    void keys();
    void spinBoxKeepsItsOwnUndo();
    void loadStartsNewHistory();
};

void HistoryTest::initTestCase()
{
    QVERIFY(fontHas(dejaVuSans(8), 'A'));
    QVERIFY(!QRawFont::fromFont(dejaVuSans(8), QFontDatabase::Any).supportsCharacter(CjkExtA));
}

void HistoryTest::undoAndRedo_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("steps");

    QTest::newRow("first pixel edit") << Step::FirstEdit << 1;
    QTest::newRow("further pixel edit") << Step::FurtherEdit << 1;
    QTest::newRow("revert") << Step::Revert << 1;
    QTest::newRow("blank custom character") << Step::Create << 1;
    QTest::newRow("proportional width") << Step::Width << 1;
    QTest::newRow("font choice, overwrite") << Step::FontYes << 1;
    QTest::newRow("font choice, keep") << Step::FontNo << 1;
    QTest::newRow("point size down and up") << Step::SizeDownUp << 2;
    QTest::newRow("paint stroke") << Step::Paint << 1;
    QTest::newRow("first glyph operation") << Step::FirstOperation << 1;
    QTest::newRow("further glyph operation") << Step::FurtherOperation << 1;
    QTest::newRow("every glyph operation") << Step::EveryOperation << int(std::size(GlyphOperations));
    QTest::newRow("paste") << Step::Paste << 1;
}

// Each kind of step taken back and made again restores everything the
// editor shows and stores, the selection included.
void HistoryTest::undoAndRedo()
{
    QFETCH(Step, step);
    QFETCH(int, steps);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    ui.proportionalCB->setChecked(true);

    // What the step works on.
    switch (step) {
    case Step::FurtherEdit:
    case Step::Revert:
    case Step::Width:
    case Step::FurtherOperation:
        pressCode(in, 'A');
        clickPixel(in.charBox(), Qt::LeftButton, 1, 1);
        break;
    case Step::Paint:
        triggerAction(*window, QStringLiteral("inkLevel6Action"));
        break;
    case Step::Paste:
        QGuiApplication::clipboard()->setImage(patternImage(7, 9, 2));
        break;
    case Step::FontYes:
    case Step::FontNo:
    case Step::SizeDownUp:
        editBlock(in, 'B');
        editBlock(in, 'g');
        break;
    case Step::Create:
        setRange(ui, 0x4DB0, 0x4DD0);
        break;
    case Step::FirstEdit:
    case Step::FirstOperation:
    case Step::EveryOperation:
        break;
    }
    // Undoing selects the character the step changed.
    const bool storeStep = step == Step::FontYes || step == Step::FontNo || step == Step::SizeDownUp;
    pressCode(in, step == Step::Create ? 0x4DC0 : storeStep ? 'g' : 'A');
    const int prepared = in.history().count();
    const EditorState before = stateOf(*window);

    switch (step) {
    case Step::FirstEdit:
        clickPixel(in.charBox(), Qt::LeftButton, 2, 3);
        break;
    case Step::FurtherEdit:
        clickPixel(in.charBox(), Qt::RightButton, 1, 1);
        break;
    case Step::Revert:
        ui.revertPB->click();
        break;
    case Step::Create: {
        DialogAnswerer answers;
        answers.pressButton(QMessageBox::Ok);
        const TableCell *cell = cellOfCode(ui.charListTW, CjkExtA);
        QVERIFY(cell);
        ui.charListTW->setCurrentCell(cell->row(), cell->column());
        emit ui.charListTW->cellPressed(cell->row(), cell->column());
        QCOMPARE(answers.pending(), 0);
        break;
    }
    case Step::Width:
        ui.custCharPropWidthSB->setValue(ui.custCharPropWidthSB->value() - 2);
        break;
    case Step::FontYes:
        chooseFont(in, QMessageBox::Yes);
        break;
    case Step::FontNo:
        chooseFont(in, QMessageBox::No);
        break;
    case Step::SizeDownUp:
        ui.fontSizeSB->setValue(5);
        ui.fontSizeSB->setValue(8);
        break;
    case Step::Paint: {
        // A press, a drag across the cell and the release.
        CharBox *box = in.charBox();
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(55, 75), box->mapToGlobal(QPointF(55, 75)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(55, 75));
        break;
    }
    case Step::FirstOperation:
    case Step::FurtherOperation:
        triggerAction(*window, QStringLiteral("shiftRightAction"));
        break;
    case Step::EveryOperation:
        for (const char *operation : GlyphOperations)
            triggerAction(*window, QString::fromLatin1(operation));
        break;
    case Step::Paste:
        triggerAction(*window, QStringLiteral("pasteCharAction"));
        break;
    }
    QCOMPARE(in.history().count(), prepared + steps);
    const EditorState after = stateOf(*window);
    QVERIFY(!differenceOf(before, after).isEmpty());
    // A rebuild of the table loses its current cell, which an undo or redo
    // of a step on one character sets again (checked below). The width
    // box's limits come from the custom character selected last, and the
    // preview writes the width of a character that is not custom, which
    // nothing reads.
    const auto compared = [](EditorState state) {
        state.table.removeFirst();
        for (StoredChar &stored : state.store) {
            if (!stored.custom)
                stored.width = 0;
        }
        for (QString &line : state.controls) {
            if (line.startsWith(QLatin1String("custCharPropWidthSB QSpinBox disabled")))
                line = line.left(line.indexOf(QLatin1String(" in ")));
        }
        return state;
    };
    const auto currentCode = [&ui] {
        const auto *cell = static_cast<const TableCell *>(ui.charListTW->currentItem());
        return cell ? cell->code : -1;
    };

    for (int i = 0; i < steps; ++i)
        triggerAction(*window, QStringLiteral("undoAction"));
    if (step == Step::Create) {
        // Selected again without the question, as a character the font lacks.
        QCOMPARE(in.selectedChar(), CjkExtA);
        QVERIFY(!in.entry(CjkExtA).custom);
        QVERIFY(cellOfCode(ui.charListTW, CjkExtA)->missing);
        QCOMPARE(compared(stateOf(*window)).table, compared(before).table);
    } else {
        QCOMPARE(differenceOf(compared(stateOf(*window)), compared(before)), QString());
    }
    if (!storeStep)
        QCOMPARE(currentCode(), in.selectedChar());
    QCOMPARE(ui.revertPB->isEnabled(), in.entry(in.selectedChar()).custom);

    for (int i = 0; i < steps; ++i)
        triggerAction(*window, QStringLiteral("redoAction"));
    QCOMPARE(differenceOf(compared(stateOf(*window)), compared(after)), QString());
    if (!storeStep)
        QCOMPARE(currentCode(), in.selectedChar());
    QCOMPARE(ui.revertPB->isEnabled(), in.entry(in.selectedChar()).custom);
}

// Stepping the size down and up cuts the custom characters; the history
// brings back every pixel.
void HistoryTest::sizeStepsLoseNothing()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    editBlock(in, 'W');
    const QImage edited = *in.entry('W').image;

    in.ui().fontSizeSB->setValue(4);
    in.ui().fontSizeSB->setValue(8);
    QVERIFY(*in.entry('W').image != edited);

    triggerAction(*window, QStringLiteral("undoAction"));
    triggerAction(*window, QStringLiteral("undoAction"));
    QCOMPARE(in.ui().fontSizeSB->value(), 8);
    QCOMPARE(*in.entry('W').image, edited);
    QCOMPARE(in.selectedChar(), int('W'));
}

// A size typed digit by digit counts once it is entered: "72" never passes
// through 7, which would cut every custom character's right and bottom.
void HistoryTest::typedSizeCountsOnce()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    editBlock(in, 'W');
    const QImage edited = in.entry('W').image->convertToFormat(QImage::Format_RGB32);
    const int steps = in.history().count();
    showActive(*window);

    QSpinBox *size = in.ui().fontSizeSB;
    auto *text = size->findChild<QLineEdit *>();
    QVERIFY(text);
    size->setFocus();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("72"));
    QCOMPARE(size->value(), 8);
    QTest::keyClick(text, Qt::Key_Return);

    QCOMPARE(size->value(), 72);
    QCOMPARE(in.history().count(), steps + 1);
    const QImage fitted = in.entry('W').image->convertToFormat(QImage::Format_RGB32);
    QCOMPARE(fitted.copy(0, 0, edited.width(), edited.height()), edited);
}

// A held button repeats the edit; the whole press is one step.
void HistoryTest::pressAndHoldIsOneStep()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    const int steps = in.history().count();

    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY_WITH_TIMEOUT(in.entry('A').custom && grayLevel(in.entry('A').image->pixel(0, 0)) <= 159,
                             5000);
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(in.history().count(), steps + 1);
    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!in.entry('A').custom);
    QVERIFY(!in.entry('A').image);
}

// The range is not in the history; a step on a code outside it still
// undoes, and the selection stays in the range.
void HistoryTest::stepOutsideRange()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    setRange(in.ui(), 100, 200);
    pressCode(in, 'x');

    triggerAction(*window, QStringLiteral("undoAction"));
    QVERIFY(!in.entry('A').custom);
    QCOMPARE(in.selectedChar(), int('x'));

    triggerAction(*window, QStringLiteral("redoAction"));
    QVERIFY(in.entry('A').custom);
    QCOMPARE(grayLevel(in.entry('A').image->pixel(0, 0)), 223);
    QCOMPARE(in.ui().startSB->value(), 100);
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, from anywhere in the window.
void HistoryTest::keys()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    in.ui().charListTW->setFocus();

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!in.entry('A').custom);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(in.entry('A').custom);
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!in.entry('A').custom);
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(in.entry('A').custom);
}

// Inside a spin box's text, Ctrl+Z is the text's own undo.
void HistoryTest::spinBoxKeepsItsOwnUndo()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    showActive(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);

    QSpinBox *box = in.ui().spaceRightSB;
    box->setFocus();
    auto *text = box->findChild<QLineEdit *>();
    QVERIFY(text);
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("3"));
    QCOMPARE(box->value(), 3);

    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text->text(), QStringLiteral("0"));
    QVERIFY(in.entry('A').custom);
    QCOMPARE(in.history().index(), in.history().count());
}

void HistoryTest::loadStartsNewHistory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    in.saveFontFile(path);
    clickPixel(in.charBox(), Qt::LeftButton, 1, 0);

    in.loadFontFile(path);
    QCOMPARE(in.history().count(), 0);
    const EditorState loaded = stateOf(*window);
    triggerAction(*window, QStringLiteral("undoAction"));
    QCOMPARE(differenceOf(stateOf(*window), loaded), QString());
}

QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
