/*
 * Drives the editor's main window through its controls and checks that the undo history records
 * one step for what the user sees as one change. A typical test builds a window with DejaVu Sans
 * at a given size, makes changes by click, key or value, and compares snapshots of the editor
 * taken before and after, with undo and redo in between. Helpers do the clicking and look up
 * controls; the larger tests are table driven, a _data slot supplying the rows. The expected step
 * texts in a row also give the number of undos and redos, so a row with a wrong text count fails.
 */
#include "ui_mainwindow.h"

#include "app/charbox.h"
#include "core/render/gray.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QRawFont>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

namespace {

// A code DejaVu Sans lacks, in a row with codes it has.
constexpr int CjkExtA = 0x4DBE;

// The table of undoAndRedo names a kind here, and the test switches on it twice: first to prepare
// what the step needs, then to make the step. A kind without preparation falls to the default of
// the first switch.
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
    Paste,
    Option, // a click of the check box named by control
    Number  // the spin box named by control set to value
};

// Every operation on the whole glyph, each changing a glyph drawn by the
// font, with the text of its step.
const char *const GlyphOperations[] = {"invertCharAction",    "shiftUpAction",
                                       "shiftDownAction",     "shiftLeftAction",
                                       "shiftRightAction",    "flipHorizontalAction",
                                       "flipVerticalAction",  "clearCharAction"};
// Parallel to GlyphOperations: entry i is the text of operation i, so both must keep the same
// order and length. The four shifts share one text and still count as four steps, since the test
// expects eight new entries.
const char *const GlyphOperationTexts[] = {"Invert character",
                                           "Shift character",
                                           "Shift character",
                                           "Shift character",
                                           "Shift character",
                                           "Flip character horizontally",
                                           "Flip character vertically",
                                           "Clear character"};

// Clicks the centre of a glyph pixel at ten screen pixels each: x 2, y 3 gives the point (25, 35).
// The release follows at once because a held button repeats the edit, which would make the result
// depend on time.
void clickPixel(CharBox *box, Qt::MouseButton button, int x, int y)
{
    const QPoint at(10 * x + 5, 10 * y + 5);
    QTest::mousePress(box, button, {}, at);
    QTest::mouseRelease(box, button, {}, at);
}

// Darkens a block of pixels of code, so that a cut or a refit shows.
void editBlock(MainWindowAccess &in, int code)
{
    // The clicks below act on the character shown in the editor, so code has to be selected first.
    pressCode(in, code);
    // The full height and width of the cell are covered, in columns 0, 2, 4 and so on, so pixels
    // near the right and bottom edges change too and a smaller cell has something to cut.
    for (int y = 0; y < in.document().maxCharHeight(); ++y)
        for (int x = 0; x < in.document().maxCharWidth(); x += 2)
            clickPixel(in.charBox(), Qt::LeftButton, x, y);
}

// Goes through the font button and its dialog. Pass NoButton when no question about custom
// characters should follow; one that appears all the same is then reported as unexpected.
void chooseFont(MainWindowAccess &in, const QFont &font, QMessageBox::StandardButton answer)
{
    DialogAnswerer answers;
    // The answers are queued before the click, because the dialogs open while click() is still
    // running.
    answers.acceptFont(font);
    if (answer != QMessageBox::NoButton)
        answers.pressButton(answer);
    in.ui().fontSelectionPB->click();
    // Both checks are needed: the first catches a dialog nobody planned for, the second an answer
    // whose dialog did not open.
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
}

// The texts of the history's steps from the given one on.
QStringList stepTexts(const QUndoStack &history, int from = 0)
{
    // Passing the count taken before an action as from leaves just the steps that action added;
    // with from equal to the count the list is empty.
    QStringList texts;
    for (int i = from; i < history.count(); ++i)
        texts << history.text(i);
    return texts;
}

template <typename Control>
Control *findControl(QWidget &window, const QString &name)
{
    // The lookup is by object name and type. A missing control ends the whole test program through
    // qFatal, so callers use the pointer without a null check.
    auto *found = window.findChild<Control *>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Undoes through the window's action and not through the stack, so that the window's own handling,
// such as selecting the changed character, is tested as well.
void undo(QWidget &window)
{
    triggerAction(window, QStringLiteral("undoAction"));
}

void redo(QWidget &window)
{
    triggerAction(window, QStringLiteral("redoAction"));
}

} // namespace

// Lets a Step travel through addColumn and QFETCH, which store values as QVariant. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace and after the enum.
Q_DECLARE_METATYPE(Step)

class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these slots: initTestCase runs first, and a slot with the
    // suffix _data fills the table for the slot of the same name. A pair must keep matching names,
    // or the test runs without its rows.
    void initTestCase();
    void undoAndRedo_data();
    void undoAndRedo();
    void runsOfChanges_data();
    void runsOfChanges();
    void sizeStepRestoresTrims_data();
    void sizeStepRestoresTrims();
    void sizeStepsLoseNothing();
    void typedSizeCountsOnce();
    void pressAndHoldIsOneStep();
    void rangeStepsAndCharacterSteps();
    void keys();
    void spinBoxKeepsItsOwnUndo();
    void historyKeysInASpinBox_data();
    void historyKeysInASpinBox();
    void loadStartsNewHistory();
};

void HistoryTest::initTestCase()
{
    // If a check here fails, Qt Test skips the tests, so a machine with the wrong fonts gives one
    // clear failure instead of many odd ones.
    QVERIFY(fontHas(dejaVuSans(8), 'A'));
    // The row that creates a blank character depends on this gap: the question it answers is asked
    // for a code the font lacks.
    QVERIFY(!QRawFont::fromFont(dejaVuSans(8), QFontDatabase::Any).supportsCharacter(CjkExtA));
}

void HistoryTest::undoAndRedo_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("texts");
    // For Option and Number: the control, the value, and the check boxes
    // checked first.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("checked");

    // Fills the columns control, value and checked with empty values, which the steps other than
    // Option and Number do not read.
    const auto row = [](const char *name, Step step, const QStringList &texts) {
        QTest::newRow(name) << step << texts << QString() << 0 << QStringList();
    };
    row("first pixel edit", Step::FirstEdit, {"Edit pixels"});
    row("further pixel edit", Step::FurtherEdit, {"Edit pixels"});
    row("revert", Step::Revert, {"Revert character"});
    row("blank custom character", Step::Create, {"Create character"});
    row("proportional width", Step::Width, {"Change width"});
    row("font choice, overwrite", Step::FontYes, {"Choose font"});
    row("font choice, keep", Step::FontNo, {"Choose font"});
    // Two texts, since the sizes 5 and 8 set one after the other stay two steps; the test then
    // undoes and redoes twice.
    row("point size down and up", Step::SizeDownUp, {"Change point size", "Change point size"});
    row("paint stroke", Step::Paint, {"Paint pixels"});
    row("first glyph operation", Step::FirstOperation, {"Shift character"});
    row("further glyph operation", Step::FurtherOperation, {"Shift character"});
    QStringList operationTexts;
    for (const char *text : GlyphOperationTexts)
        operationTexts << QString::fromLatin1(text);
    // Built from GlyphOperationTexts, so adding an operation means extending both arrays and
    // nothing here.
    row("every glyph operation", Step::EveryOperation, operationTexts);
    row("paste", Step::Paste, {"Paste character"});

    const QString aa = QStringLiteral("antialiasCB");
    const auto option = [](const char *name, const char *box, const char *text,
                           const QStringList &checked = {}) {
        QTest::newRow(name) << Step::Option << QStringList{QString::fromLatin1(text)}
                            << QString::fromLatin1(box) << 0 << checked;
    };
    option("anti-aliasing on", "antialiasCB", "Change anti-aliasing");
    // Merge and sharpening go with it, and come back with its undo.
    option("anti-aliasing off", "antialiasCB", "Change anti-aliasing",
           {aa, QStringLiteral("mergeAACB"), QStringLiteral("darkenCB")});
    option("merge", "mergeAACB", "Change merge", {aa});
    option("sharpening", "darkenCB", "Change sharpening", {aa});
    option("proportional spacing off", "proportionalCB", "Change proportional spacing");
    option("centring", "centerCB", "Change centring");

    const auto number = [](const char *name, const char *box, int value, const char *text) {
        QTest::newRow(name) << Step::Number << QStringList{QString::fromLatin1(text)}
                            << QString::fromLatin1(box) << value << QStringList();
    };
    // The value in a number row has to differ from what the fresh window holds, because a spin box
    // set to its present value signals no change and makes no step. The range starts as 32 to 126,
    // for example, and the rows use 40 and 200.
    number("top trim", "TrimTopSB", 2, "Change top trim");
    number("bottom trim", "TrimBottomSB", 3, "Change bottom trim");
    number("left trim", "TrimLeftSB", 1, "Change left trim");
    number("right trim", "TrimRightSB", 2, "Change right trim");
    number("spacing right", "spaceRightSB", 3, "Change spacing right");
    number("spacing below", "spaceBelowSB", 2, "Change spacing below");
    number("start character", "startSB", 40, "Change start character");
    number("end character", "endSB", 200, "Change end character");
}

// Each kind of step taken back and made again restores everything the
// editor shows and stores. Undo and redo select the character a step
// changed; the other steps leave the selection where it is.
void HistoryTest::undoAndRedo()
{
    QFETCH(Step, step);
    QFETCH(QStringList, texts);
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QStringList, checked);
    // One undo per expected text, so this number drives the loops below as well as the check of
    // the history's length.
    const int steps = int(texts.size());

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    const QUndoStack &history = *in.document().history();
    // Switched on for all rows, so that the width step has an effect and the row for proportional
    // spacing has something to switch off.
    ui.proportionalCB->setChecked(true);
    // Applied in the order the row lists them: anti-aliasing comes first, because merge cannot be
    // checked without it.
    for (const QString &name : checked)
        findControl<QCheckBox>(*window, name)->setChecked(true);

    // What the step works on.
    switch (step) {
    // These steps need a character that is already custom, so 'A' gets one darkened pixel before
    // the snapshot. That edit stays in the history below the steps under test.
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
        // Two custom characters, so that a step over the whole font has more than one to keep, cut
        // or throw away, and its undo more than one to bring back.
        editBlock(in, 'B');
        editBlock(in, 'g');
        break;
    case Step::Create:
        // Moves the table to the neighbourhood of 0x4DBE; the default range ends at 126 and has no
        // cell for it.
        setRange(ui, 0x4DB0, 0x4DD0);
        break;
    default:
        break;
    }
    // Sorts the kinds into three: steps over the whole font, steps on one character, and changes
    // of a control. Only a character step moves the selection on undo. For Create, 0x4DC0 is
    // selected beforehand, 0x4DBE is created and 0x4DC1 is the place to undo from; for the other
    // character steps the selected and the changed code are both 'A'. The '0' used elsewhere is
    // code 48, still inside the range after the start goes to 40.
    const bool storeStep = step == Step::FontYes || step == Step::FontNo || step == Step::SizeDownUp;
    const bool characterStep = !storeStep && step != Step::Option && step != Step::Number;
    const int code = step == Step::Create ? 0x4DC0 : storeStep ? 'g' : 'A';
    const int changed = step == Step::Create ? CjkExtA : code;
    // Selected before an undo or a redo: in every row's range, and untouched.
    const int elsewhere = step == Step::Create ? 0x4DC1 : '0';
    pressCode(in, code);
    // The cast relies on the table's current item being a TableCell; no current item gives -1,
    // which matches no code.
    const auto currentCode = [&ui] {
        const auto *cell = static_cast<const TableCell *>(ui.charListTW->currentItem());
        return cell ? cell->code : -1;
    };
    // The preparation may have left steps of its own, so what follows is counted from here. The
    // snapshot is taken after code is selected, which is why the same selection must be restored
    // before comparing.
    const int prepared = history.count();
    const EditorState before = stateOf(*window);

    switch (step) {
    case Step::FirstEdit:
        clickPixel(in.charBox(), Qt::LeftButton, 2, 3);
        break;
    case Step::FurtherEdit:
        // The right button lightens the pixel the preparation darkened. It must still add a step
        // of its own, not join the earlier click.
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
        // setCurrentCell moves the current cell but does not emit cellPressed, so the signal is
        // sent by hand to act as the mouse press that asks the question.
        ui.charListTW->setCurrentCell(cell->row(), cell->column());
        emit ui.charListTW->cellPressed(cell->row(), cell->column());
        QCOMPARE(answers.pending(), 0);
        break;
    }
    case Step::Width:
        ui.custCharPropWidthSB->setValue(ui.custCharPropWidthSB->value() - 2);
        break;
    case Step::FontYes:
        chooseFont(in, bookFont(QStringLiteral("DejaVu Serif"), 11), QMessageBox::Yes);
        break;
    case Step::FontNo:
        chooseFont(in, bookFont(QStringLiteral("DejaVu Serif"), 11), QMessageBox::No);
        break;
    case Step::SizeDownUp:
        // The size ends where it began, yet the state differs: the blocks drawn in 'B' and 'g'
        // were cut at size 5 and do not come back by growing to 8.
        ui.fontSizeSB->setValue(5);
        ui.fontSizeSB->setValue(8);
        break;
    case Step::Paint: {
        // A press, a drag across the cell and the release.
        CharBox *box = in.charBox();
        // The stroke runs from glyph pixel (0, 0) to (5, 7), the points (5, 5) and (55, 75)
        // divided by ten. The move event is built by hand with no button as its cause and the left
        // one as held, as in a real drag; the whole stroke must be one step.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(55, 75), box->mapToGlobal(QPointF(55, 75)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(55, 75));
        break;
    }
    case Step::FirstOperation:
    case Step::FurtherOperation:
        // Both kinds do the same here; they differ in the preparation, where the second already
        // made 'A' custom.
        triggerAction(*window, QStringLiteral("shiftRightAction"));
        break;
    case Step::EveryOperation:
        for (const char *operation : GlyphOperations)
            triggerAction(*window, QString::fromLatin1(operation));
        break;
    case Step::Paste:
        triggerAction(*window, QStringLiteral("pasteCharAction"));
        break;
    case Step::Option:
        findControl<QCheckBox>(*window, control)->click();
        break;
    case Step::Number:
        findControl<QSpinBox>(*window, control)->setValue(value);
        break;
    }
    // The count, the index and the texts together show that just the expected steps were added and
    // that none of them is waiting to be redone.
    QCOMPARE(history.count(), prepared + steps);
    QCOMPARE(history.index(), history.count());
    QCOMPARE(stepTexts(history, prepared), texts);
    // The table's current cell is the selection's, for the arrow keys.
    QCOMPARE(currentCode(), in.selectedChar());
    const int selectedAfter = in.selectedChar();
    const EditorState after = stateOf(*window);
    // Without a visible difference the comparisons after undo and redo would pass even if those
    // did nothing.
    QVERIFY(!differenceOf(before, after).isEmpty());
    // A disabled width box keeps the limits of the custom character shown
    // last, which nothing reads.
    const auto compared = [](EditorState state) {
        // Works on a copy of the state and cuts the line before " in ". A line without that text
        // stays whole, because left() returns the entire string for -1.
        for (QString &line : state.controls) {
            if (line.startsWith(QLatin1String("custCharPropWidthSB QSpinBox disabled")))
                line = line.left(line.indexOf(QLatin1String(" in ")));
        }
        return state;
    };

    // A failing QVERIFY2 returns from this lambda alone, so the loops below must ask
    // currentTestFailed() after each call.
    const auto checkSelection = [&](const char *what) {
        QVERIFY2(in.selectedChar() == (characterStep ? changed : elsewhere), what);
        // The table's current cell follows, a rebuilt table's too.
        QVERIFY2(currentCode() == in.selectedChar(), what);
        // The revert button has to follow the selected character's custom state, which an undo may
        // have changed under an unchanged selection.
        QVERIFY2(ui.revertPB->isEnabled() == in.document().charAt(in.selectedChar()).custom(), what);
    };

    // Moved away first, so that a character step has to bring the selection back by itself and
    // another step can be seen to leave it alone.
    pressCode(in, elsewhere);
    for (int i = 0; i < steps; ++i) {
        undo(*window);
        checkSelection("after an undo");
        if (QTest::currentTestFailed())
            return;
    }
    if (step == Step::Create) {
        // Selected again without the question, as a character the font lacks.
        QVERIFY(!in.document().charAt(CjkExtA).custom());
        QVERIFY(cellOfCode(ui.charListTW, CjkExtA)->missing);
    }
    // The snapshot was taken with code selected. Character steps other than Create have just
    // selected it through the undo; Create selected 0x4DBE while its snapshot had 0x4DC0, and the
    // rest stayed elsewhere.
    if (!characterStep || step == Step::Create)
        pressCode(in, code);
    QCOMPARE(differenceOf(compared(stateOf(*window)), compared(before)), QString());

    pressCode(in, elsewhere);
    for (int i = 0; i < steps; ++i) {
        redo(*window);
        checkSelection("after a redo");
        if (QTest::currentTestFailed())
            return;
    }
    if (!characterStep)
        pressCode(in, selectedAfter);
    QCOMPARE(differenceOf(compared(stateOf(*window)), compared(after)), QString());
}

void HistoryTest::runsOfChanges_data()
{
    // Each action: NAME=VALUE sets a spin box, NAME+ presses Up in it, NAME
    // clicks a check box, "undo" undoes.
    QTest::addColumn<QStringList>("actions");
    // The history at the end, not one text per action: "undo" removes a step, and merged changes
    // share one.
    QTest::addColumn<QStringList>("texts");

    const QString top = QStringLiteral("Change top trim");
    const QString bottom = QStringLiteral("Change bottom trim");
    const QString left = QStringLiteral("Change left trim");
    const QString right = QStringLiteral("Change right trim");
    const QString spaceRight = QStringLiteral("Change spacing right");
    const QString aa = QStringLiteral("Change anti-aliasing");
    const QString centring = QStringLiteral("Change centring");
    const QString proportional = QStringLiteral("Change proportional spacing");

    QTest::newRow("a spin box set three times")
        << QStringList{"TrimTopSB=1", "TrimTopSB=2", "TrimTopSB=3"} << QStringList{top};
    QTest::newRow("a spin box stepped by its key")
        << QStringList{"spaceBelowSB+", "spaceBelowSB+", "spaceBelowSB+"}
        << QStringList{"Change spacing below"};
    // The direction of the changes does not matter for merging: 126 to 200, back to 150 and on to
    // 300 is still one step.
    QTest::newRow("the range's end up and down")
        << QStringList{"endSB=200", "endSB=150", "endSB=300"} << QStringList{"Change end character"};
    QTest::newRow("the range's start")
        << QStringList{"startSB=33", "startSB=34", "startSB=40"}
        << QStringList{"Change start character"};
    // Merging reaches only the step made last, so the second change of the top trim stands alone
    // once the bottom trim has come between.
    QTest::newRow("another spin box between")
        << QStringList{"TrimTopSB=1", "TrimBottomSB=1", "TrimTopSB=2"}
        << QStringList{top, bottom, top};
    QTest::newRow("a click between")
        << QStringList{"spaceRightSB=1", "centerCB", "spaceRightSB=2"}
        << QStringList{spaceRight, centring, spaceRight};
    QTest::newRow("a check box clicked three times")
        << QStringList{"antialiasCB", "antialiasCB", "antialiasCB"} << QStringList{aa, aa, aa};
    QTest::newRow("two check boxes in turn")
        << QStringList{"centerCB", "proportionalCB", "centerCB"}
        << QStringList{centring, proportional, centring};
    // A new step after an undo drops the step undone.
    QTest::newRow("another change after an undo")
        << QStringList{"TrimLeftSB=1", "centerCB", "undo", "TrimRightSB=1"}
        << QStringList{left, right};
    QTest::newRow("the same spin box after an undo")
        << QStringList{"TrimLeftSB=1", "undo", "TrimLeftSB=2"} << QStringList{left};
}

// A run of one spin box's changes is one step; every click of a check box
// is a step of its own. Undoing them all brings back the form as it was.
void HistoryTest::runsOfChanges()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, texts);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const QUndoStack &history = *in.document().history();
    // A selection that no range of the rows leaves.
    pressCode(in, 'A');
    // Taken after the selection, as the controls are compared again without selecting anything
    // anew.
    const QStringList start = controlsOf(*window);
    const FontSettings startSettings = in.document().settings();

    for (const QString &action : actions) {
        // The forms are told apart in this order: the word "undo", then an equals sign, then a
        // trailing plus, and whatever remains is the name of a check box. "TrimTopSB=1" splits
        // into the name and 1; "spaceBelowSB+" loses its last character to give the name.
        if (action == QLatin1String("undo")) {
            undo(*window);
        } else if (action.contains(QLatin1Char('='))) {
            const QStringList parts = action.split(QLatin1Char('='));
            findControl<QSpinBox>(*window, parts[0])->setValue(parts[1].toInt());
        } else if (action.endsWith(QLatin1Char('+'))) {
            QTest::keyClick(findControl<QSpinBox>(*window, action.chopped(1)), Qt::Key_Up);
        } else {
            findControl<QCheckBox>(*window, action)->click();
        }
    }
    QCOMPARE(stepTexts(history), texts);
    QCOMPARE(history.index(), history.count());
    const QStringList end = controlsOf(*window);
    // Each row must end in a changed form, so its clicks may not cancel out: three clicks of
    // anti-aliasing leave it toggled, and centring clicked twice still leaves proportional spacing
    // changed.
    QVERIFY(end != start);

    for (int i = 0; i < texts.size(); ++i)
        undo(*window);
    // The window starts with an empty history, so as many undos as there are texts must use it up
    // and leave the window unmodified.
    QVERIFY(!in.document().canUndo());
    QCOMPARE(controlsOf(*window), start);
    QVERIFY(in.document().settings() == startSettings);
    QVERIFY(!window->isModified());

    for (int i = 0; i < texts.size(); ++i)
        redo(*window);
    QCOMPARE(controlsOf(*window), end);
}

void HistoryTest::sizeStepRestoresTrims_data()
{
    // The same drop from 16 to 4 points is made through the spin box or through the font dialog,
    // which differ only in the text of the step.
    QTest::addColumn<bool>("throughFont");
    QTest::newRow("point size") << false;
    QTest::newRow("font choice") << true;
}

// A smaller cell lowers the trims to half of it; undoing the size step
// brings back the trims as they were, and their limits.
void HistoryTest::sizeStepRestoresTrims()
{
    QFETCH(bool, throughFont);

    auto window = makeDejaVuWindow(16);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    const QUndoStack &history = *in.document().history();
    // Each trim goes to the top of its limits, so that a smaller cell cannot hold it and has to
    // lower it.
    for (QSpinBox *trim : {ui.TrimTopSB, ui.TrimBottomSB, ui.TrimLeftSB, ui.TrimRightSB})
        trim->setValue(trim->maximum());
    const QStringList before = controlsOf(*window);
    const FontSettings settings = in.document().settings();
    const int steps = history.count();

    if (throughFont)
        chooseFont(in, dejaVuSans(4), QMessageBox::NoButton);
    else
        ui.fontSizeSB->setValue(4);
    // Exactly one more step: the lowered trims belong to the size change and must not add trim
    // steps, or a single undo would not restore them.
    QCOMPARE(history.count(), steps + 1);
    QCOMPARE(history.text(steps),
             throughFont ? QStringLiteral("Choose font") : QStringLiteral("Change point size"));
    const LcdTrims lowered = in.document().settings().trims;
    QVERIFY(lowered.top < settings.trims.top && lowered.left < settings.trims.left);
    QCOMPARE(ui.TrimTopSB->value(), lowered.top);
    const QStringList after = controlsOf(*window);

    undo(*window);
    QCOMPARE(controlsOf(*window), before);
    QVERIFY(in.document().settings() == settings);

    redo(*window);
    QCOMPARE(controlsOf(*window), after);
}

// Stepping the size down and up cuts the custom characters; the history
// brings back every pixel.
void HistoryTest::sizeStepsLoseNothing()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    editBlock(in, 'W');
    // A QImage held by value keeps these pixels even when the document's own image is refitted
    // later.
    const QImage edited = in.document().charAt('W').image;

    in.ui().fontSizeSB->setValue(4);
    in.ui().fontSizeSB->setValue(8);
    // Shows that the two steps really lost pixels, so that the comparison after the undos means
    // something.
    QVERIFY(in.document().charAt('W').image != edited);

    undo(*window);
    undo(*window);
    QCOMPARE(in.ui().fontSizeSB->value(), 8);
    QCOMPARE(in.document().charAt('W').image, edited);
    QCOMPARE(in.selectedChar(), int('W'));
}

// A size typed digit by digit counts once it is entered: "72" never passes
// through 7, which would cut every custom character's right and bottom.
void HistoryTest::typedSizeCountsOnce()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    editBlock(in, 'W');
    // Both images are brought to one format, since QImage's comparison also takes the format into
    // account and only the pixels matter here.
    const QImage edited = in.document().charAt('W').image.convertToFormat(QImage::Format_RGB32);
    const QUndoStack &history = *in.document().history();
    const int steps = history.count();
    showActive(*window);

    QSpinBox *size = in.ui().fontSizeSB;
    auto *text = size->findChild<QLineEdit *>();
    QVERIFY(text);
    size->setFocus();
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("72"));
    // Both digits are typed and the size is still 8: the value waits for Return.
    QCOMPARE(size->value(), 8);
    QTest::keyClick(text, Qt::Key_Return);

    QCOMPARE(size->value(), 72);
    QCOMPARE(history.count(), steps + 1);
    const QImage fitted = in.document().charAt('W').image.convertToFormat(QImage::Format_RGB32);
    // The larger cell keeps the old glyph at its top left, so only the area of the old size is
    // compared.
    QCOMPARE(fitted.copy(0, 0, edited.width(), edited.height()), edited);
}

// A held button repeats the edit; the whole press is one step.
void HistoryTest::pressAndHoldIsOneStep()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const FontDocument &document = in.document();
    pressCode(in, 'A');
    const int steps = document.history()->count();

    QTest::mousePress(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));
    // One click takes this pixel to 223, as rangeStepsAndCharacterSteps checks, so 159 or less
    // shows that the held button has repeated. The macro runs the event loop while it waits, up to
    // five seconds. custom() is asked first because the image is null until the first edit.
    QTRY_VERIFY_WITH_TIMEOUT(document.charAt('A').custom()
                                 && grayLevel(document.charAt('A').image.pixel(0, 0)) <= 159,
                             5000);
    QTest::mouseRelease(in.charBox(), Qt::LeftButton, {}, QPoint(5, 5));

    QCOMPARE(document.history()->count(), steps + 1);
    undo(*window);
    QVERIFY(!document.charAt('A').custom());
    QVERIFY(document.charAt('A').image.isNull());
}

// The range is in the same history as the characters: undoing goes back
// through the range steps to an edit before them, and redoing ends with
// the selection inside the range again. A step on a code outside the range
// still undoes.
void HistoryTest::rangeStepsAndCharacterSteps()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const FontDocument &document = in.document();
    Ui_MainWindow &ui = in.ui();
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    setRange(ui, 100, 200);
    pressCode(in, 'x');
    QCOMPARE(stepTexts(*document.history()),
             (QStringList{"Edit pixels", "Change start character", "Change end character"}));

    // Two undos take back the end and then the start, the reverse of how they were made. The
    // selected 'x' is code 120, inside both 100 to 200 and 32 to 126, so it stays selected.
    undo(*window);
    undo(*window);
    QCOMPARE(ui.startSB->value(), 32);
    QCOMPARE(ui.endSB->value(), 126);
    QVERIFY(document.charAt('A').custom());
    QCOMPARE(in.selectedChar(), int('x'));
    undo(*window);
    QVERIFY(!document.charAt('A').custom());
    QCOMPARE(in.selectedChar(), int('A'));

    // The first redo selects 'A', code 65; the next moves the start to 100 and leaves it outside
    // the range, so the selection has to move to a code inside.
    for (int i = 0; i < 3; ++i)
        redo(*window);
    QVERIFY(document.charAt('A').custom());
    QCOMPARE(grayLevel(document.charAt('A').image.pixel(0, 0)), 223);
    QCOMPARE(ui.startSB->value(), 100);
    QCOMPARE(ui.endSB->value(), 200);
    const int selected = in.selectedChar();
    QVERIFY(document.inRange(selected));

    // A step on a code outside the range undoes; the selection stays.
    in.document().changeChar(' ', QStringLiteral("Edit pixels"),
                             [](QImage &image) { image.setPixel(0, 0, qRgb(0, 0, 0)); });
    QVERIFY(document.charAt(' ').custom());
    undo(*window);
    QVERIFY(!document.charAt(' ').custom());
    QCOMPARE(in.selectedChar(), selected);
    QCOMPARE(ui.startSB->value(), 100);
}

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, from anywhere in the window.
void HistoryTest::keys()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const FontDocument &document = in.document();
    showActive(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    // The focus is on the table, away from any text field that would take these keys for itself.
    in.ui().charListTW->setFocus();

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!document.charAt('A').custom());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(document.charAt('A').custom());
    // A second undo, so that Ctrl+Y has a step to redo.
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!document.charAt('A').custom());
    QTest::keyClick(window.get(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(document.charAt('A').custom());
}

// Inside a spin box's text, Ctrl+Z is the text's own undo: the history
// takes nothing back.
void HistoryTest::spinBoxKeepsItsOwnUndo()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const FontDocument &document = in.document();
    showActive(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);

    QSpinBox *box = in.ui().spaceRightSB;
    box->setFocus();
    auto *text = box->findChild<QLineEdit *>();
    QVERIFY(text);
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("3"));
    // Unlike the point size, this box takes over its value while the text is being typed.
    QCOMPARE(box->value(), 3);

    // Sent straight to the line edit, whose own undo puts the replaced "0" back.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text->text(), QStringLiteral("0"));
    QCOMPARE(document.settings().spaceRight, 0);
    QVERIFY(document.charAt('A').custom());
    // An index equal to the count shows that nothing in the history was taken back: the spacing
    // returned to 0 as a change of the box.
    QCOMPARE(document.history()->index(), document.history()->count());
}

void HistoryTest::historyKeysInASpinBox_data()
{
    QTest::addColumn<bool>("undoneFirst"); // so that there is a step to redo
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Ctrl+Z") << false << int(Qt::Key_Z) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+Z") << true << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Y") << true << int(Qt::Key_Y) << int(Qt::ControlModifier);
}

// In a spin box whose text has nothing of its own to take back or make
// again, the history keys reach the history.
void HistoryTest::historyKeysInASpinBox()
{
    QFETCH(bool, undoneFirst);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    const FontDocument &document = in.document();
    showActive(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    if (undoneFirst)
        undo(*window);

    QSpinBox *box = in.ui().spaceRightSB;
    box->setFocus();
    auto *text = box->findChild<QLineEdit *>();
    QVERIFY(text && text->hasFocus());
    // Guards the precondition: had the text something of its own to undo or redo, the key would
    // rightly stop there and the test would check the other case.
    QVERIFY(!text->isUndoAvailable() && !text->isRedoAvailable());
    // As the window system delivers it: to the window's focus widget, the spin box.
    QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    // Ctrl+Z starts from a custom 'A' and must leave it plain; the redo keys start from the undone
    // edit and must bring it back. The expected result therefore equals undoneFirst.
    QCOMPARE(document.charAt('A').custom(), undoneFirst);
    QCOMPARE(text->text(), QStringLiteral("0"));
    QCOMPARE(document.settings().spaceRight, 0);
}

void HistoryTest::loadStartsNewHistory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    pressCode(in, 'A');
    clickPixel(in.charBox(), Qt::LeftButton, 0, 0);
    QVERIFY(in.saveFontFile(path));
    // An edit after the save, so that the load has both a saved and an unsaved step to drop.
    clickPixel(in.charBox(), Qt::LeftButton, 1, 0);

    QVERIFY(in.loadFontFile(path));
    QCOMPARE(in.document().history()->count(), 0);
    const EditorState loaded = stateOf(*window);
    // With an empty history this must change nothing; a step left over from before the load would
    // show as a difference.
    undo(*window);
    QCOMPARE(differenceOf(stateOf(*window), loaded), QString());
}

// Supplies main() with an application object and runs the slots. The class is declared in a source
// file, so its moc output has to be included below.
QTEST_MAIN(HistoryTest)
#include "tst_history.moc"
