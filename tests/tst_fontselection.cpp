// Choosing another font, driven through the real font dialog and question.

#include "ui_mainwindow.h"

#include "app/fontchoice.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/editorstate.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QtTest>

#include <memory>

namespace {

// Stands for a character that the fonts of these tests do not hold, which initTestCase() checks.
// It also lies far outside the default range of 32 to 126.
constexpr int CjkCode = 0x4E00;

QFont dejaVuSerif(int pointSize)
{
    return bookFont(QStringLiteral("DejaVu Serif"), pointSize);
}

QFont dejaVuSansMono(int pointSize)
{
    return bookFont(QStringLiteral("DejaVu Sans Mono"), pointSize);
}

// The image cut or padded with white to width x height from its top-left.
QImage fitted(const QImage &image, int width, int height)
{
    // A 5x9 image fitted to 7x8 keeps columns 0 to 4 and rows 0 to 7, loses row 8 and gets white
    // columns 5 and 6.
    QImage out(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white must be laid down before the copy, which
    // covers just the part both sizes share.
    out.fill(Qt::white);
    for (int y = 0; y < qMin(height, image.height()); ++y) {
        for (int x = 0; x < qMin(width, image.width()); ++x)
            out.setPixel(x, y, image.pixel(x, y));
    }
    return out;
}

// The common cell of the default range, without anti-aliasing.
QSize cellOf(const QFont &font, int pointSize)
{
    return expectedCell(font, pointSize, 32, 126, false);
}

// One character that departs from the plain font. In a snapshot the image is null if the entry has
// a width of its own but no custom drawing.
struct Custom
{
    int code;
    QImage image;
    int width;
};

// Everything of the window that a font selection may change.
struct Snapshot
{
    QString font;
    int pointSize;
    QSize cell;
    // One string for each cell, row by row: its text followed by the description of its font, so a
    // table rebuilt in another font differs even where the characters are the same.
    QStringList table;
    QStringList metrics;
    QList<Custom> customs;

    bool operator==(const Snapshot &o) const
    {
        // The sizes are compared first because the loop indexes both lists by the same number.
        // Images compare by their pixels, so two separate copies of the same drawing are equal.
        if (customs.size() != o.customs.size())
            return false;
        for (int i = 0; i < customs.size(); ++i) {
            if (customs[i].code != o.customs[i].code || customs[i].image != o.customs[i].image
                || customs[i].width != o.customs[i].width)
                return false;
        }
        return font == o.font && pointSize == o.pointSize && cell == o.cell && table == o.table
               && metrics == o.metrics;
    }
};

// Reads the state from both sides, the document and the widgets, so a control that no longer
// agrees with the document shows up as well as a changed document.
Snapshot snapshot(MainWindowAccess &access)
{
    Snapshot s;
    Ui_MainWindow &ui = access.ui();
    const FontDocument &document = access.document();
    s.font = document.currentFont().toString();
    s.pointSize = ui.fontSizeSB->value();
    s.cell = document.cell();
    for (int row = 0; row < ui.charListTW->rowCount(); ++row) {
        for (int column = 0; column < ui.charListTW->columnCount(); ++column) {
            const QTableWidgetItem *item = ui.charListTW->item(row, column);
            // A cell without an item still adds an empty string. Without it the later cells would
            // move up, and two different tables could give the same list.
            s.table << (item ? item->text() + item->font().toString() : QString());
        }
    }
    for (const QLabel *label : {ui.fontL, ui.charSizeL, ui.LCDSizeL, ui.borders1L, ui.borders2L})
        s.metrics << label->text();
    // The walk covers the whole store and not just the range shown, since custom characters may
    // lie outside it, as 200 and 0x4E00 do. It also yields them in ascending order of code.
    for (int code = 0; code < CharStoreSize; ++code) {
        const CharEntry &e = document.charAt(code);
        // A width of -1 means that none was set. An entry with just a width counts too, because a
        // font selection could drop that as well.
        if (e.custom() || e.width != -1)
            // As the editor shows it, whatever the store keeps it as.
            s.customs << Custom{code, e.custom() ? document.renderChar(code) : QImage(), e.width};
    }
    return s;
}

} // namespace

class FontSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, but init() and cleanup() around each data row, so no row
    // sees the window another one changed. The _data functions run before init() and so build
    // their fonts without using the window.
    void initTestCase();
    void init();
    void cleanup();

    void cancelChangesNothing();
    void okStraightAwayChangesNothing();
    void okStraightAwayKeepsTheFace_data();
    void okStraightAwayKeepsTheFace();
    void question_data();
    void question();
    void yesDropsEveryCustomCharacter();
    void otherAnswersKeepEveryCustomCharacter_data();
    void otherAnswersKeepEveryCustomCharacter();
    void pointSizeAboveTheLimit_data();
    void pointSizeAboveTheLimit();
    void sameFontAgain();
    void faceOfAChosenFamily_data();
    void faceOfAChosenFamily();
    void regularFace_data();
    void regularFace();

private:
    // Makes the fixture's custom characters, of the window's cell size.
    QList<Custom> addCustoms();
    void choose(const QFont &font);

    // The access object is built on the window and must not outlive it. Members are destroyed in
    // reverse order of declaration, which agrees with the order in cleanup().
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowAccess> access;
    std::unique_ptr<DialogAnswerer> answer;
    QFont applicationFont;
};

void FontSelectionTest::initTestCase()
{
    QVERIFY(!fontHas(dejaVuSans(8), CjkCode));
    QVERIFY(!fontHas(dejaVuSerif(14), CjkCode));
    QVERIFY(!fontHas(dejaVuSansMono(8), CjkCode));
    // Kept so that cleanup() can put it back: okStraightAwayChangesNothing() sets another font for
    // the whole application, and later windows would otherwise start with it.
    applicationFont = QApplication::font();
}

void FontSelectionTest::init()
{
    window = makeDejaVuWindow(8);
    access = std::make_unique<MainWindowAccess>(*window);
    // Made anew for each row, so seen(), messages() and fontDialogs() hold what this row caused
    // and nothing from before.
    answer = std::make_unique<DialogAnswerer>();
}

void FontSelectionTest::cleanup()
{
    // A dialog that came up without a queued answer fails the row here, even if the test itself
    // did not look for one.
    if (answer)
        QVERIFY2(answer->unexpected().isEmpty(), qPrintable(answer->unexpected().join(u',')));
    answer.reset();
    access.reset();
    window.reset();
    QApplication::setFont(applicationFont);
}

// The list is in ascending order of code (65, 200, 19968), the same order in which snapshot()
// collects, so tests can compare the two index by index. The widths 5, full cell and 1 cover the
// middle and both ends.
QList<Custom> FontSelectionTest::addCustoms()
{
    const int w = access->document().maxCharWidth();
    const int h = access->document().maxCharHeight();
    // In the range; outside it; one the fonts lack. None is the selection.
    // Neighbouring pixels differ, so that a shifted or cut copy shows.
    const QList<Custom> customs{{'A', patternImage(w, h, 1), 5},
                                {200, patternImage(w, h, 2), w},
                                {CjkCode, patternImage(w, h, 3), 1}};
    for (const Custom &c : customs)
        makeCustom(access->document(), c.code, c.image, c.width);
    return customs;
}

// Callers queue their answers first, because showFontSelection() returns after the dialogs are
// done. A check that fails here ends just this helper: the row is marked as failed, but the
// caller's next lines still run.
void FontSelectionTest::choose(const QFont &font)
{
    access->showFontSelection();
    QCOMPARE(answer->pending(), 0);
    QCOMPARE(access->document().currentFont().family(), font.family());
    // The family alone would also match if another face of it had been taken, such as the bold
    // one.
    QCOMPARE(access->document().currentFont().styleName(), font.styleName());
    // The table is rebuilt in the new font.
    const TableCell *space = cellAt(access->ui().charListTW, 0, 1);
    QVERIFY(space && space->code == ' ' && !space->missing);
    QCOMPARE(space->font().family(), font.family());
}

void FontSelectionTest::cancelChangesNothing()
{
    addCustoms();
    const Snapshot before = snapshot(*access);
    const QFont initial = access->document().currentFont();
    // The number of steps in the history: a cancelled dialog must leave nothing to undo.
    const int steps = access->document().history()->count();

    answer->cancelFont();
    access->showFontSelection();

    QCOMPARE(answer->pending(), 0);
    // The font dialog is the sole one seen. Custom characters exist, yet the question about
    // overwriting them must not follow a cancel.
    QCOMPARE(answer->seen(), QStringList{QStringLiteral("QFontDialog")});
    QVERIFY(answer->messages().isEmpty());
    QVERIFY(snapshot(*access) == before);
    QCOMPARE(access->document().history()->count(), steps);

    // The dialog opened on the current font, over the window.
    QCOMPARE(answer->fontDialogs().size(), 1);
    const DialogAnswerer::FontDialogInfo &dialog = answer->fontDialogs().first();
    QCOMPARE(dialog.parent.data(), window.get());
    QCOMPARE(dialog.initialFont.family(), initial.family());
    QCOMPARE(dialog.initialFont.styleName(), initial.styleName());
    QCOMPARE(dialog.initialFont.pointSize(), initial.pointSize());
    // Neither a title nor options of its own: the dialog's defaults.
    QCOMPARE(dialog.title, QFontDialog().windowTitle());
    QCOMPARE(dialog.options, QFontDialog::FontDialogOptions());
}

// At start-up the application's font has a size of its own while the
// spin box shows the form's; the dialog opens at the spin box's.
void FontSelectionTest::okStraightAwayChangesNothing()
{
    QApplication::setFont(dejaVuSans(9));
    // The access object goes before the window it was built on is replaced in the next line.
    access.reset();
    window = std::make_unique<MainWindow>();
    access = std::make_unique<MainWindowAccess>(*window);
    // A default QFont takes the application's font. The 9 here and the 8 in the spin box must
    // differ, or the test could not tell which of them the dialog opened with.
    QCOMPARE(QFont().pointSize(), 9);
    QCOMPARE(access->ui().fontSizeSB->value(), 8);
    const QList<Custom> customs = addCustoms();
    const QStringList controls = controlsOf(*window);
    const Snapshot before = snapshot(*access);

    answer->acceptShownFont();
    // The custom characters just added bring up the question even though the font stays the same,
    // so an answer has to be ready for it.
    answer->pressButton(QMessageBox::No);
    access->showFontSelection();

    QCOMPARE(answer->pending(), 0);
    QCOMPARE(answer->fontDialogs().size(), 1);
    QCOMPARE(answer->fontDialogs().first().initialFont.pointSize(), 8);
    QCOMPARE(controlsOf(*window), controls);
    const Snapshot after = snapshot(*access);
    QCOMPARE(after.pointSize, 8);
    QCOMPARE(after.cell, before.cell);
    QCOMPARE(after.table, before.table);
    QCOMPARE(after.metrics, before.metrics);
    // Checked before the loop, which indexes both lists up to the length of the first.
    QCOMPARE(after.customs.size(), customs.size());
    for (int i = 0; i < customs.size(); ++i) {
        QCOMPARE(after.customs[i].code, customs[i].code);
        QCOMPARE(after.customs[i].width, customs[i].width);
        QVERIFY(after.customs[i].image == customs[i].image);
    }
}

void FontSelectionTest::okStraightAwayKeepsTheFace_data()
{
    QTest::addColumn<QFont>("font");
    // As a file's description or vkftool gives them: no style name, which
    // the dialog showed as the family's first slanted style.
    QTest::newRow("DejaVu Sans, no style name") << QFont(QStringLiteral("DejaVu Sans"), 12);
    QTest::newRow("DejaVu Serif, no style name") << QFont(QStringLiteral("DejaVu Serif"), 10);
    QFont described;
    // Seventeen comma-separated fields and no style name after them, so the font comes out of the
    // description without one.
    QVERIFY(described.fromString(QStringLiteral("DejaVu Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1")));
    QTest::newRow("DejaVu Sans from a description") << described;
    // A face that is not the family's regular one: this row would fail if OK put every font back
    // to the regular face.
    QFont oblique(QStringLiteral("DejaVu Sans"), 12);
    oblique.setStyleName(QStringLiteral("Oblique"));
    QTest::newRow("DejaVu Sans Oblique, chosen before") << oblique;
}

// OK in the font dialog with nothing touched changes nothing: the face
// stays the one in use.
void FontSelectionTest::okStraightAwayKeepsTheFace()
{
    QFETCH(QFont, font);
    // The font is set on the document directly, without a dialog, and the steps are counted after
    // that, so whatever this call adds to the history is not held against the dialog.
    access->document().chooseFont(font, false);
    const QFont before = access->document().currentFont();
    // QFontInfo describes the face really in use, while a QFont holds just the request, which in
    // most of these rows names no style.
    const bool italic = QFontInfo(before).italic();
    const int steps = access->document().history()->count();

    answer->acceptShownFont();
    access->showFontSelection();

    QCOMPARE(answer->pending(), 0);
    const QFont after = access->document().currentFont();
    QCOMPARE(QFontInfo(after).italic(), italic);
    QCOMPARE(QFontInfo(after).weight(), QFontInfo(before).weight());
    QCOMPARE(familyAndStyle(after), familyAndStyle(before));
    QCOMPARE(access->document().history()->count(), steps);
}

void FontSelectionTest::question_data()
{
    QTest::addColumn<QList<int>>("customCodes");
    QTest::newRow("no custom characters") << QList<int>();
    // Outside the range, and the font lacks it: it counts all the same.
    QTest::newRow("one the font lacks") << QList<int>{CjkCode};
    QTest::newRow("custom characters") << QList<int>{'A', 200, CjkCode};
}

// Each row chooses the same font and differs in the custom characters made before. Without any,
// the question must stay away; with one, even one the font lacks, it must come.
void FontSelectionTest::question()
{
    QFETCH(QList<int>, customCodes);
    const QImage image = patternImage(access->document().maxCharWidth(),
                                      access->document().maxCharHeight(), 1);
    for (int code : customCodes)
        makeCustom(access->document(), code, image, 3);
    const QFont serif = dejaVuSerif(14);
    answer->acceptFont(serif);
    if (customCodes.isEmpty()) {
        // Nothing to overwrite: no question, and on as No goes.
        choose(serif);
        QCOMPARE(answer->seen(), QStringList{QStringLiteral("QFontDialog")});
        QVERIFY(answer->messages().isEmpty());
        QCOMPARE(access->ui().fontSizeSB->value(), 14);
        QCOMPARE(access->document().cell(), cellOf(serif, 14));
        QCOMPARE(access->document().chars().customCount(), 0);
        return;
    }
    // Queued after the font answer, in the order in which the two dialogs appear.
    answer->pressButton(QMessageBox::No);
    choose(serif);

    QCOMPARE(access->document().chars().customCount(), customCodes.size());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(answer->seen(), (QStringList{QStringLiteral("QFontDialog"), QStringLiteral("QMessageBox")}));
    QCOMPARE(answer->messages().size(), 1);
    const DialogAnswerer::MessageInfo &box = answer->messages().first();
    QCOMPARE(box.text, QStringLiteral("Overwrite Custom Characters?"));
    QCOMPARE(box.informativeText, QStringLiteral("Do you wish to overwrite custom charcters with new font?"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::No);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(box.title.isEmpty());
    QVERIFY(!box.hadParent);
}

void FontSelectionTest::yesDropsEveryCustomCharacter()
{
    addCustoms();
    const QFont serif = dejaVuSerif(14);
    answer->acceptFont(serif);
    answer->pressButton(QMessageBox::Yes);
    choose(serif);

    const FontDocument &document = access->document();
    QCOMPARE(document.chars().customCount(), 0);
    for (int code = 0; code < CharStoreSize; ++code) {
        const CharEntry &e = document.charAt(code);
        // An entry must be wholly back to its empty state. A leftover image or width would still
        // show if just the custom flag were tested.
        QVERIFY2(!e.custom() && e.image.isNull() && e.width == -1, qPrintable(QString::number(code)));
    }
    QCOMPARE(access->ui().fontSizeSB->value(), 14);
    QCOMPARE(document.cell(), cellOf(serif, 14));
}

void FontSelectionTest::otherAnswersKeepEveryCustomCharacter_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<bool>("closeBox");

    // Another size or the same: the custom characters are fitted to the
    // new font's cell either way.
    QTest::newRow("new size, No") << dejaVuSerif(14) << false;
    QTest::newRow("new size, box closed") << dejaVuSerif(14) << true;
    QTest::newRow("same size, No") << dejaVuSansMono(8) << false;
    QTest::newRow("same size, box closed") << dejaVuSansMono(8) << true;
}

void FontSelectionTest::otherAnswersKeepEveryCustomCharacter()
{
    QFETCH(QFont, font);
    QFETCH(bool, closeBox);
    const QList<Custom> customs = addCustoms();
    const FontDocument &document = access->document();
    const QSize oldCell = document.cell();
    const QSize newCell = cellOf(font, font.pointSize());
    // With equal cells, fitting an image would leave it unchanged and the comparison below would
    // pass without any fitting. The same-size rows rely on the other family having another cell.
    QVERIFY2(newCell != oldCell, "the fonts must differ in cell for this test to show anything");

    answer->acceptFont(font);
    // Closing the box without choosing a button has to count as No, so both kinds of row share the
    // checks below.
    if (closeBox)
        answer->closeMessage();
    else
        answer->pressButton(QMessageBox::No);
    choose(font);

    QCOMPARE(access->ui().fontSizeSB->value(), font.pointSize());
    QCOMPARE(document.cell(), newCell);
    QCOMPARE(document.chars().customCount(), customs.size());
    for (const Custom &c : customs) {
        const CharEntry &e = document.charAt(c.code);
        QVERIFY(e.custom());
        // The width is kept as it was, even for code 200, whose width was the full width of the
        // old cell.
        QCOMPARE(e.width, c.width);
        // As the editor shows it and a save draws it.
        const QImage shown = document.renderChar(c.code);
        QCOMPARE(shown.size(), newCell);
        QCOMPARE(shown.format(), QImage::Format_RGB32);
        // Compared with the original drawing cut or padded from its top-left corner, so scaling or
        // centring it in the new cell would fail.
        QVERIFY2(shown == fitted(c.image, newCell.width(), newCell.height()),
                 qPrintable(QString::number(c.code)));
    }
}

void FontSelectionTest::pointSizeAboveTheLimit_data()
{
    QTest::addColumn<int>("startSize");
    QTest::newRow("from 8") << 8;
    // The spin box already shows the limit, so its value does not change.
    QTest::newRow("from 99") << 99;
}

void FontSelectionTest::pointSizeAboveTheLimit()
{
    QFETCH(int, startSize);
    if (startSize != 8) {
        window = makeDejaVuWindow(startSize);
        access = std::make_unique<MainWindowAccess>(*window);
    }
    const QSize at99 = cellOf(dejaVuSans(99), 99);
    // Unless the two cells differ, the check of the cell below could not tell a size held at 99
    // from one taken as 120.
    QVERIFY(at99 != cellOf(dejaVuSans(120), 120));

    const QFont big = dejaVuSans(120);
    answer->acceptFont(big);
    // The checks of choose() look at family and style and not at the size, so they hold although
    // 120 becomes 99.
    choose(big);

    QCOMPARE(access->ui().fontSizeSB->value(), 99);
    QCOMPARE(access->document().cell(), at99);
    // The pixel editor shows the cell measured at 99 points, enlarged.
    QCOMPARE(access->charBox()->minimumSize(), at99 * 10);
}

void FontSelectionTest::sameFontAgain()
{
    addCustoms();
    const Snapshot before = snapshot(*access);
    const QFont same = access->document().currentFont();
    const int steps = access->document().history()->count();

    answer->acceptFont(same);
    answer->pressButton(QMessageBox::No);
    // Choosing the font already in use still brings up the question, because that depends on the
    // custom characters and not on a change of font.
    choose(same);

    QCOMPARE(answer->messages().size(), 1);
    QCOMPARE(answer->messages().first().text, QStringLiteral("Overwrite Custom Characters?"));
    const Snapshot after = snapshot(*access);
    QCOMPARE(after.pointSize, before.pointSize);
    QCOMPARE(after.cell, before.cell);
    QCOMPARE(after.customs.size(), before.customs.size());
    for (int i = 0; i < before.customs.size(); ++i) {
        QCOMPARE(after.customs[i].code, before.customs[i].code);
        QCOMPARE(after.customs[i].width, before.customs[i].width);
        QVERIFY(after.customs[i].image == before.customs[i].image);
    }
    // Nothing changed: no step.
    QCOMPARE(access->document().history()->count(), steps);
}

void FontSelectionTest::faceOfAChosenFamily_data()
{
    QTest::addColumn<QFont>("shown");        // what the dialog shows when OK is pressed
    QTest::addColumn<bool>("styleClicked");  // the user clicked the style
    QTest::addColumn<QString>("style");      // of the font chosen

    QFont slanted(QStringLiteral("DejaVu Serif"), 8);
    // Only the italic flag is set and no style name, so the font stands for what the dialog shows
    // by itself after a family was picked.
    slanted.setItalic(true);
    // The dialog's own pick for a family typed or clicked: its regular face.
    QTest::newRow("a family alone") << slanted << false << QStringLiteral("Book");
    QTest::newRow("a family and its style") << slanted << true << QStringLiteral("Italic");
    QFont bold(QStringLiteral("DejaVu Sans Mono"), 8);
    bold.setWeight(QFont::Bold);
    QTest::newRow("another family alone") << bold << false << QStringLiteral("Book");
}

// A family chosen without a style comes in its regular face; the window
// shows the family, its tool tip the face and the size.
void FontSelectionTest::faceOfAChosenFamily()
{
    QFETCH(QFont, shown);
    QFETCH(bool, styleClicked);
    QFETCH(QString, style);

    answer->acceptFont(shown, styleClicked);
    // Called directly and not through choose(), which would expect the style of the font shown.
    // Here the result may be another face: the slanted font gives "Book" unless its style was
    // clicked.
    access->showFontSelection();

    QCOMPARE(answer->pending(), 0);
    const QFont &chosen = access->document().currentFont();
    QCOMPARE(chosen.family(), shown.family());
    QCOMPARE(familyAndStyle(chosen), shown.family() + QLatin1Char(' ') + style);
    QCOMPARE(QFontInfo(chosen).italic(), style.contains(QLatin1String("Italic")));
    QCOMPARE(QFontInfo(chosen).bold(), false);
    QCOMPARE(access->ui().fontL->text(), shown.family());
    QCOMPARE(access->ui().fontL->toolTip(),
             QStringLiteral("%1 %2, 8 points").arg(shown.family(), style));
}

void FontSelectionTest::regularFace_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("style");

    // Fetches an installed face by its style name, so each row starts from a real face of the
    // family and not from a request with flags.
    const auto face = [](const char *family, const char *style, int size) {
        QFont font = QFontDatabase::font(QString::fromLatin1(family), QString::fromLatin1(style), size);
        return font;
    };
    // Upright before slanted, normal weight before others, the usual name
    // before Condensed or ExtraLight.
    QTest::newRow("DejaVu Sans from Bold Oblique") << face("DejaVu Sans", "Bold Oblique", 12)
                                                    << QStringLiteral("Book");
    QTest::newRow("DejaVu Serif from Condensed Italic")
        << face("DejaVu Serif", "Condensed Italic", 9) << QStringLiteral("Book");
    QTest::newRow("DejaVu Sans Mono from Oblique") << face("DejaVu Sans Mono", "Oblique", 30)
                                                   << QStringLiteral("Book");
    // This family calls its upright normal face "Regular" where the DejaVu ones say "Book", so
    // looking for one fixed name would not do.
    QTest::newRow("Nimbus Sans from Bold Italic") << face("Nimbus Sans", "Bold Italic", 8)
                                                  << QStringLiteral("Regular");
}

void FontSelectionTest::regularFace()
{
    QFETCH(QFont, font);
    QFETCH(QString, style);
    // The starting face must not already be the regular one, or returning the font untouched would
    // pass.
    QVERIFY(familyAndStyle(font) != font.family() + QLatin1Char(' ') + style);

    const QFont regular = regularFaceOf(font);
    QCOMPARE(regular.family(), font.family());
    QCOMPARE(familyAndStyle(regular), font.family() + QLatin1Char(' ') + style);
    QCOMPARE(regular.pointSize(), font.pointSize());
    QVERIFY(!QFontInfo(regular).italic());
    // The cast is needed because QFontInfo::weight() returns an int and QCOMPARE wants both sides
    // of one type.
    QCOMPARE(QFontInfo(regular).weight(), int(QFont::Normal));
}

QTEST_MAIN(FontSelectionTest)
#include "tst_fontselection.moc"
