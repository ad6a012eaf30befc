/*
 * Drives the character set window through its own widgets and compares what it shows with the
 * document, with the library's cost functions and with files saved to disk. The helpers at the top
 * find controls by object name, reduce labels to plain texts and answer the table's popup menu
 * from a timer. Each test builds its own main window, so document state does not pass from one to
 * the next; the temporary directory and the editor settings are shared. Expected values are
 * recomputed from the document's settings and font rather than written as pixel numbers. Edits are
 * followed by counting undo steps, and often by undoing them and checking what comes back.
 */
#include "ui_mainwindow.h"

#include "app/charactersetwindow.h"
#include "app/editorsettings.h"
#include "core/document/characterset.h"
#include "core/document/glyphplacement.h"
#include "core/lcd/screenlayout.h"
#include "core/render/glyph.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The text mixes ASCII with repeats, a newline and characters outside Latin-1. Its highest code is
// U+25BC, above the euro sign at U+20AC, so a range that holds it all must reach 0x25BC.
const QString Firmware = QStringLiteral("Temp: 23.5\u00b0C  Humidity 45%\nSet 12:30 \u25b2\u25bc \u20ac");
const QString OtherFamily = QStringLiteral("DejaVu Sans Mono");

// The sources of the window's source box, in its order.
enum Source { ThisFont, OtherFont, ImageFile };

// Lets the window catch up with a change before its labels are read. The second pass picks up work
// that handlers queued during the first.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Looks through all descendants by type and object name. A missing control ends the whole test
// program through qFatal, so callers use the result without a null check, and a renamed widget
// shows up by name.
template<typename T>
T *control(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QString labelText(QWidget *window, const char *name)
{
    return control<QLabel>(window, name)->text();
}

QStringList listTexts(QWidget *window, const char *name)
{
    const auto *list = control<QListWidget>(window, name);
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The window as F6 opens it.
QWidget *openCharacterSet(MainWindow &window)
{
    // Returns null when the action made no window or left it hidden. Callers check the result with
    // QVERIFY, which can stop a test slot but not a helper that returns a value.
    triggerAction(window, QStringLiteral("characterSetAction"));
    auto *found = window.findChild<CharacterSetWindow *>(QStringLiteral("characterSetWindow"));
    if (found && found->isVisible())
        return found;
    return nullptr;
}

void typeSet(QWidget *window, const QString &text)
{
    // Replaces the whole text in one go, unlike the key by key typing in
    // followsTheTextAsItIsTyped, then waits so that the figures read next belong to the new text.
    control<QPlainTextEdit>(window, "charSetTextTE")->setPlainText(text);
    settle();
}

// A cost as the window words its three figures.
QStringList costTexts(const CharacterSetCost &cost)
{
    // Gives cell, grid and file length in the same order as shownCost, so the two lists compare
    // item by item. The length is a bare number here, because shownCost takes spaces and the unit
    // off the label.
    return {QStringLiteral("%1 x %2").arg(cost.cell.width()).arg(cost.cell.height()),
            QStringLiteral("%1 x %2").arg(cost.columns).arg(cost.rows),
            QString::number(cost.fileLength)};
}

QStringList shownCost(QWidget *window, const char *cell, const char *grid, const char *length)
{
    // A label such as "1 234 bytes" becomes "1234". Spaces go first, which also removes the one
    // before the unit; the cell and grid labels keep theirs, as costTexts writes "%1 x %2" with
    // spaces.
    QString bytes = labelText(window, length);
    bytes.remove(QLatin1Char(' '));
    bytes.remove(QLatin1String("bytes"));
    return {labelText(window, cell), labelText(window, grid), bytes};
}

// The menu the table's right button opens, at code's cell, with the named
// entry chosen; the entries' texts and whether each was enabled.
QStringList chooseFromTableMenu(MainWindowAccess &access, int code, const QString &entry)
{
    QTableWidget *table = access.ui().charListTW;
    // A code that has no cell in the table gives a one-item list that matches no expected menu, so
    // the caller's comparison fails with a readable text.
    const TableCell *cell = cellOfCode(table, code);
    if (!cell)
        return {QStringLiteral("no cell")};
    QStringList offered;
    // The timer has to be set before the menu opens, since it fires from the event loop that runs
    // while the menu is up. It holds references to locals, so it relies on this function still
    // waiting in showTableMenu. If no popup is active, the list stays empty.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // The chosen entry is triggered as the loop reaches it, so entries further down are read
        // after its effect. The expected lists therefore also rely on the open menu keeping the
        // enabled states it was shown with. A disabled entry is listed with "(off)" and not
        // triggered.
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                offered << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (action->objectName() == entry && action->isEnabled())
                action->trigger();
        }
        // Closing ends the menu's event loop even if the entry was absent or disabled, so the test
        // goes on instead of waiting for a user.
        menu->close();
    });
    access.showTableMenu(table->visualItemRect(cell).center());
    return offered;
}

// Draws a black bar from the left edge, inked columns wide, on a transparent ground. The top and
// bottom rows stay clear: at height 15 the bar covers rows 1 to 13.
QImage barImage(int width, int height, int inked)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 1, inked, height - 2, Qt::black);
    return image;
}

// Reads a code's status byte straight from a saved file, without the loader. The code must lie in
// the file's range, as no bounds are checked here.
int statusOf(const QByteArray &file, int code)
{
    // Low byte first; the shift binds tighter than the or, so 0x30 0x00 gives 48. The quint8 casts
    // keep bytes of 0x80 and above from turning negative where char is signed.
    const int start = quint8(file.at(8)) | quint8(file.at(9)) << 8;
    // Two bytes and then half a byte for each unit of the product of bytes 6 and 7, rounded up.
    // With 7 and 9 that is 2 + (63 + 1) / 2 = 34.
    const int recordSize = 2 + (quint8(file.at(6)) * quint8(file.at(7)) + 1) / 2;
    // Records follow one another from offset 149 in code order, status byte first. With a start of
    // 48 and records of 34 bytes, code 50 is found at 149 + 2 * 34 = 217.
    return quint8(file.at(149 + (code - start) * recordSize));
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row that the
// slot of the same name plus _data adds. Both names must therefore change together.
class CharacterSetTest : public QObject
{
    Q_OBJECT

private slots:
    void opensByKeyAndFromTheTableMenu();
    void showsWhatTheSetCosts_data();
    void showsWhatTheSetCosts();
    void followsTheTextAsItIsTyped();
    void applyingKeepsOnlyTheSet();
    void takesTheTextFromAFile();
    void refusesAFileThatIsNotUtf8_data();
    void refusesAFileThatIsNotUtf8();
    void takesTheScreenPreviewsText_data();
    void takesTheScreenPreviewsText();
    void tableMenuLeavesOutAndTakesBack_data();
    void tableMenuLeavesOutAndTakesBack();
    void placesGlyphsFromEverySource_data();
    void placesGlyphsFromEverySource();
    void placingAtALeftOutCodeTakesItBack();
    void refusesWhatCannotBePlaced_data();
    void refusesWhatCannotBePlaced();

private:
    // One directory for the whole run, removed with the test object. Tests write to it under
    // different file names so that none reads what another left.
    QTemporaryDir dir;
};

void CharacterSetTest::opensByKeyAndFromTheTableMenu()
{
    {
        // The inner scope destroys the first window before the second part starts. There a fresh
        // main window is used, so a visible character set window can only have come from the menu
        // entry. The key press needs the active window, hence showActive.
        auto window = makeDejaVuWindow(8);
        showActive(*window);
        QTest::keyClick(window.get(), Qt::Key_F6);
        auto *shown = window->findChild<CharacterSetWindow *>(QStringLiteral("characterSetWindow"));
        QVERIFY(shown && shown->isVisible());
        QCOMPARE(shown->windowTitle(), QStringLiteral("Character Set"));
    }
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    window->show();
    const QStringList offered = chooseFromTableMenu(access, 'A', QStringLiteral("characterSetAction"));
    QVERIFY2(offered.contains(QStringLiteral("Character Set")), qPrintable(offered.join(", ")));
    auto *shown = window->findChild<CharacterSetWindow *>(QStringLiteral("characterSetWindow"));
    QVERIFY(shown && shown->isVisible());
}

void CharacterSetTest::showsWhatTheSetCosts_data()
{
    // The range's end is exclusive throughout: an end of 126 makes 125 the last code.
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("unfit"); // words the note of refused characters has

    // The newline in this text must not be reported as refused, although it is a control: the row
    // expects an empty note.
    QTest::newRow("firmware strings, 12 pt") << 12 << 126 << Firmware << QStringList();
    // 中 is not in DejaVu Sans.
    QTest::newRow("one character the font lacks")
        << 8 << 126 << QStringLiteral("Menu \u4e2d") << QStringList();
    QTest::newRow("digits: the range reaches 125 at the least")
        << 10 << 126 << QStringLiteral("0123456789") << QStringList();
    // U+1F600 takes two UTF-16 units in a QString but has to be reported as one code. The bell
    // U+0007 is refused as a control, while a letter the font merely lacks, as in the row above,
    // goes to the lacking list and leaves this note empty.
    QTest::newRow("above U+FFFE and a control")
        << 8 << 126 << QStringLiteral("ok \U0001F600\u0007")
        << QStringList{QStringLiteral("0x1f600 (above U+FFFE)"), QStringLiteral("0x0007 (a control")};
    // With this end the current range runs up to 65534, which makes the "now" side far larger than
    // the set's side for the same text.
    QTest::newRow("on the widest range") << 8 << 65535 << Firmware << QStringList();
}

void CharacterSetTest::showsWhatTheSetCosts()
{
    QFETCH(int, pointSize);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QStringList, unfit);

    auto window = makeDejaVuWindow(pointSize);
    MainWindowAccess access(*window);
    // Set before the window opens, so its first figures already have to use this range.
    access.document().setField(FontDocument::Field::End, end);
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    typeSet(sets, text);

    // Against the library's own reckoning, which measures as a save does.
    const FontSettings &settings = access.document().settings();
    const CharacterSet set = characterSetOf(text);
    // Two costs for the same set: the settings as they stand, and the settings after
    // withCharacterSet has fitted them to the set. The window shows them side by side.
    const CharacterSetCost now = costOf(settings, set);
    const CharacterSetCost with = costOf(withCharacterSet(settings, set), set);
    QCOMPARE(shownCost(sets, "charSetNowCellL", "charSetNowGridL", "charSetNowLengthL"), costTexts(now));
    QCOMPARE(shownCost(sets, "charSetSetCellL", "charSetSetGridL", "charSetSetLengthL"), costTexts(with));

    // Compared as a whole list, so the window must show the lacking codes in the library's order,
    // with none added or missing.
    QStringList lacking;
    for (int code : with.lacking)
        lacking << codeName(uint(code));
    QCOMPARE(listTexts(sets, "charSetLackingLW"), lacking);
    QVERIFY2(labelText(sets, "charSetSummaryL")
                 .contains(QStringLiteral("%1 characters; DejaVu Sans has %2 of them")
                               .arg(set.codes.size())
                               .arg(set.codes.size() - with.lacking.size())),
             qPrintable(labelText(sets, "charSetSummaryL")));
    // Shows the last code included, hence the end minus one. For the digits row this is "48
    // (0x0030) to 125 (0x007d)", the hexadecimal padded to four digits.
    const QString range = labelText(sets, "charSetRangeL");
    QVERIFY2(range.contains(QStringLiteral("%1 (0x%2) to %3 (0x%4)")
                                .arg(with.startChar).arg(with.startChar, 4, 16, QLatin1Char('0'))
                                .arg(with.endChar - 1).arg(with.endChar - 1, 4, 16, QLatin1Char('0'))),
             qPrintable(range));

    const QString refused = labelText(sets, "charSetUnfitL");
    // The note must be there exactly when something was refused, so a text that fits entirely also
    // has to leave it empty.
    QCOMPARE(refused.isEmpty(), unfit.isEmpty());
    for (const QString &words : unfit)
        QVERIFY2(refused.contains(words), qPrintable(refused));
}

void CharacterSetTest::followsTheTextAsItIsTyped()
{
    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    auto *text = control<QPlainTextEdit>(sets, "charSetTextTE");
    // With no text there is no set to apply, so the button starts disabled; it has to be enabled
    // once the typing is done.
    QVERIFY(!control<QPushButton>(sets, "charSetApplyPB")->isEnabled());
    text->setFocus();
    QString typed;
    // Compared after each key, so an update that comes one key late fails at once. The euro sign
    // lies far above the ASCII codes and stretches the range, while the letters before it differ
    // in width and can change the cell.
    for (const QString &keys : {QStringLiteral("i"), QStringLiteral("l"), QStringLiteral(" "),
                                QStringLiteral("W"), QStringLiteral("\u20ac")}) {
        // Keys as typed, the last one pasted.
        if (keys.at(0).unicode() < 0x80)
            QTest::keyClicks(text, keys);
        else
            text->insertPlainText(keys);
        settle();
        typed += keys;
        const CharacterSet set = characterSetOf(typed);
        const CharacterSetCost with = costOf(withCharacterSet(access.document().settings(), set), set);
        QCOMPARE(shownCost(sets, "charSetSetCellL", "charSetSetGridL", "charSetSetLengthL"),
                 costTexts(with));
    }
    QVERIFY(control<QPushButton>(sets, "charSetApplyPB")->isEnabled());
    // And when the document changes under the same text: a trim, the size
    // the glyphs are measured at.
    const CharacterSet set = characterSetOf(typed);
    // The changes add up: the point size is raised with the left trim of 2 still in place. Both
    // columns are checked, because the current cost and the set's cost depend on these settings
    // alike.
    for (const auto &change : std::initializer_list<std::function<void(FontDocument &)>>{
             [](FontDocument &d) { d.setField(FontDocument::Field::TrimLeft, 2); },
             [](FontDocument &d) { d.setPointSize(16); }}) {
        change(access.document());
        settle();
        QCOMPARE(shownCost(sets, "charSetSetCellL", "charSetSetGridL", "charSetSetLengthL"),
                 costTexts(costOf(withCharacterSet(access.document().settings(), set), set)));
        QCOMPARE(shownCost(sets, "charSetNowCellL", "charSetNowGridL", "charSetNowLengthL"),
                 costTexts(costOf(access.document().settings(), set)));
    }
}

void CharacterSetTest::applyingKeepsOnlyTheSet()
{
    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    // A copy, not a reference, since it is compared after the undo with settings that have changed
    // in between.
    const FontSettings before = document.settings();
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    const QString digits = QStringLiteral("0123456789:\u00b0C");
    typeSet(sets, digits);
    // The promised figures are read before the click; afterwards the "now" labels must show the
    // same three.
    const QStringList shown = shownCost(sets, "charSetSetCellL", "charSetSetGridL", "charSetSetLengthL");

    const int steps = document.history()->count();
    control<QPushButton>(sets, "charSetApplyPB")->click();
    settle();
    // The range and the codes left out must change in a single undo step, so that one undo brings
    // back the whole document.
    QCOMPARE(document.history()->count(), steps + 1);
    QCOMPARE(document.history()->undoText(), QStringLiteral("Apply character set"));
    QCOMPARE(document.settings().startChar, int('0'));
    // The degree sign is 0xB0, the highest code of the set, and the end is exclusive. The button
    // is disabled again because the set is already applied.
    QCOMPARE(document.settings().endChar, 0xB1);
    QVERIFY(!control<QPushButton>(sets, "charSetApplyPB")->isEnabled());

    // The cell of the kept characters, each measured alone.
    QSize kept(-1, -1);
    for (const QChar c : digits)
        kept = kept.expandedTo(measureGlyph(document.currentFont(), 12, c.unicode(), false));
    QCOMPARE(document.cell(), kept);
    // What the window said it would cost is what it costs now.
    QCOMPARE(shownCost(sets, "charSetNowCellL", "charSetNowGridL", "charSetNowLengthL"), shown);

    // The table marks the codes left out; '<' lies in the row of ':' and 'C'.
    const TableCell *leftOut = cellOfCode(access.ui().charListTW, '<');
    QVERIFY(leftOut);
    QCOMPARE(leftOut->text(), QStringLiteral("OUT"));
    QCOMPARE(cellOfCode(access.ui().charListTW, ':')->text(), QStringLiteral(":"));

    // Saved and loaded, the file keeps the set.
    const QString path = dir.filePath(QStringLiteral("digits.vkf"));
    QVERIFY(access.saveFontFile(path));
    const QByteArray file = readFile(path);
    // Reads the raw bytes: a status other than zero must stand at exactly the codes of the set,
    // over the whole range from 48 to 0xB0.
    for (int code = '0'; code < 0xB1; ++code)
        QCOMPARE(statusOf(file, code) != 0, digits.contains(QChar(code)));
    FontDocument loaded;
    QCOMPARE(loaded.load(path).outcome, FontDocument::LoadResult::Loaded);
    QCOMPARE(loaded.cell(), kept);
    // A code the font has no glyph for also has status zero in the file but does not count as left
    // out. The loaded document has to tell the two apart, hence the hasGlyph condition.
    for (int code = '0'; code < 0xB1; ++code)
        QCOMPARE(loaded.isLeftOut(code), document.hasGlyph(code) && !digits.contains(QChar(code)));

    document.undo();
    QCOMPARE(document.settings(), before);
    // The cell goes back to the one measured over the full range 32 to 125; comparing the settings
    // alone would not show that it was measured again. The redo then has to arrive at the smaller
    // cell once more.
    QCOMPARE(document.cell(), expectedCell(document.currentFont(), 12, 32, 126, false));
    document.redo();
    QCOMPARE(document.cell(), kept);
}

void CharacterSetTest::takesTheTextFromAFile()
{
    const QString path = dir.filePath(QStringLiteral("strings.txt"));
    // With the mark some editors put first, which is no character.
    QVERIFY(writeFile(path, "\xef\xbb\xbf" + Firmware.toUtf8()));
    auto window = makeDejaVuWindow(8);
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    // The answerer has to exist and know its file before the click, because the file dialog opens
    // inside it.
    DialogAnswerer answerer;
    answerer.acceptFile(path);
    control<QPushButton>(sets, "charSetFromFilePB")->click();
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join(", ")));
    QCOMPARE(control<QPlainTextEdit>(sets, "charSetTextTE")->toPlainText(), Firmware);
}

void CharacterSetTest::refusesAFileThatIsNotUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("byte");

    // The literals are split because a hexadecimal escape takes in every hex digit that follows:
    // "\xb0C" would be read as one escape. Offsets count bytes from zero, and "Temp 23" is 7 bytes
    // long.
    QTest::newRow("Latin-1 degree sign") << QByteArray("Temp 23\xb0" "C") << 7 << "0xb0";
    QTest::newRow("first byte") << QByteArray("\xff" "abc") << 0 << "0xff";
    // The first two bytes of a three-byte sequence end the file. The offset points at the lead
    // byte, not at the end where the rest is missing.
    QTest::newRow("cut off at the end") << QByteArray("Set \xe2\x82") << 4 << "0xe2";
    // 0xc0 0xaf would decode to the slash, 0x2f, in two bytes where one is enough, which UTF-8
    // forbids.
    QTest::newRow("overlong slash") << QByteArray("a/\xc0\xaf") << 2 << "0xc0";
    // The valid euro sign takes three bytes and the space one, so the bad sequence starts at byte
    // 4, though only two characters come before it. 0xed 0xa0 0x80 would stand for U+D800.
    QTest::newRow("a surrogate") << QByteArray("\xe2\x82\xac \xed\xa0\x80") << 4 << "0xed";
}

void CharacterSetTest::refusesAFileThatIsNotUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, offset);
    QFETCH(QString, byte);

    const QString path = dir.filePath(QStringLiteral("latin1-%1.txt").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(path, bytes));
    auto window = makeDejaVuWindow(8);
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    // Text put in beforehand shows at the end that a refused file leaves the box as it was, rather
    // than emptied or half filled.
    typeSet(sets, QStringLiteral("kept"));
    DialogAnswerer answerer;
    answerer.acceptFile(path);
    answerer.pressButton(QMessageBox::Ok);
    control<QPushButton>(sets, "charSetFromFilePB")->click();
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join(", ")));
    QCOMPARE(answerer.messageTexts().size(), 1);
    const QString message = answerer.messageTexts().first();
    // The message must name the file, the reason, the byte offset and the byte's value; without
    // the last two, the place in a long text file would be hard to find.
    for (const QString &words : {QFileInfo(path).fileName(), QStringLiteral("not UTF-8"),
                                 QStringLiteral("offset %1").arg(offset), byte})
        QVERIFY2(message.contains(words), qPrintable(message));
    QCOMPARE(control<QPlainTextEdit>(sets, "charSetTextTE")->toPlainText(), QStringLiteral("kept"));
}

void CharacterSetTest::takesTheScreenPreviewsText_data()
{
    QTest::addColumn<bool>("previewShown");
    QTest::newRow("typed into the preview") << true;
    QTest::newRow("kept from an earlier run") << false;
}

void CharacterSetTest::takesTheScreenPreviewsText()
{
    QFETCH(bool, previewShown);
    // The row's name is part of the text, so a setting left by the other row cannot pass for this
    // one's. It is stored before the main window is made, as an earlier run would have left it.
    const QString text = QStringLiteral("Pump \u2191 %1").arg(QTest::currentDataTag());
    editorSettings().setValue(QStringLiteral("screenPreview/text"), text);
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    // The added word makes the preview's text differ from the setting stored above, so the test
    // can tell which one was taken. In the other row the preview is not opened and the stored
    // setting is the source.
    if (previewShown) {
        access.showScreenPreview();
        access.screenPreview()->findChild<QPlainTextEdit *>(QStringLiteral("previewTextTE"))
            ->setPlainText(text + QStringLiteral(" typed"));
    }
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    control<QPushButton>(sets, "charSetFromPreviewPB")->click();
    QCOMPARE(control<QPlainTextEdit>(sets, "charSetTextTE")->toPlainText(),
             previewShown ? text + QStringLiteral(" typed") : text);
}

void CharacterSetTest::tableMenuLeavesOutAndTakesBack_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QList<int>>("leftOutBefore");
    QTest::addColumn<QList<int>>("leftOutAfter");
    QTest::addColumn<QStringList>("offered"); // the entries after the two windows'
    QTest::addColumn<QString>("stepText");

    // The rows of 32..126 start at 32, 42, ...: 'A' (65) lies in 62..71.
    QList<int> row;
    for (int code = 62; code < 72; ++code)
        row << code;
    // The four entries as they appear for 'A' while the whole row is kept: leaving out is
    // possible, taking back is not, neither for the code nor for its row.
    const QStringList allKept{"Leave Out of the File", "Take Back Into the File (off)",
                              "Leave Out This Row", "Take Back This Row (off)"};
    QTest::newRow("leave out the code") << "leaveOutAction" << QList<int>() << QList<int>{'A'}
                                        << allKept << "Leave out characters";
    // 'B' is left out beforehand, which enables taking back the row though 'A' itself is kept. It
    // also tests the undo: afterwards 'B' must still be out and the other nine back in.
    QTest::newRow("leave out the row") << "leaveOutRowAction" << QList<int>{'B'} << row
                                       << QStringList{"Leave Out of the File", "Take Back Into the File (off)",
                                                      "Leave Out This Row", "Take Back This Row"}
                                       << "Leave out characters";
    // 'A' and 'B' are out and the other eight codes of the row are kept, so both row entries are
    // enabled, while the entries for the code follow 'A' alone. Taking back 'A' must leave 'B'
    // out.
    QTest::newRow("take back the code") << "takeBackAction" << QList<int>{'A', 'B'} << QList<int>{'B'}
                                        << QStringList{"Leave Out of the File (off)", "Take Back Into the File",
                                                       "Leave Out This Row", "Take Back This Row"}
                                        << "Take back characters";
    QTest::newRow("take back the row") << "takeBackRowAction" << row << QList<int>()
                                       << QStringList{"Leave Out of the File (off)", "Take Back Into the File",
                                                      "Leave Out This Row (off)", "Take Back This Row"}
                                       << "Take back characters";
}

void CharacterSetTest::tableMenuLeavesOutAndTakesBack()
{
    QFETCH(QString, entry);
    QFETCH(QList<int>, leftOutBefore);
    QFETCH(QList<int>, leftOutAfter);
    QFETCH(QStringList, offered);
    QFETCH(QString, stepText);

    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    // A row of codes all left out is shown only with the empty rows.
    access.ui().showAllCB->click();
    if (!leftOutBefore.isEmpty())
        document.setLeftOut(leftOutBefore, true);
    // Counted after the preparation above, which may itself add to the history; the menu's choice
    // then has to add exactly one step, even for a whole row.
    const int steps = document.history()->count();
    // The first two entries, for the two windows, are skipped with mid; the next four are compared
    // together with their enabled states.
    QCOMPARE(chooseFromTableMenu(access, 'A', entry).mid(2, offered.size()), offered);

    QCOMPARE(document.history()->count(), steps + 1);
    QCOMPARE(document.history()->undoText(), stepText);
    for (int code = 32; code < 126; ++code)
        QCOMPARE(document.isLeftOut(code), leftOutAfter.contains(code));
    QCOMPARE(cellOfCode(access.ui().charListTW, 'A')->text(),
             leftOutAfter.contains('A') ? QStringLiteral("OUT") : QStringLiteral("A"));
    // The cell is measured over the codes kept.
    QSize kept(-1, -1);
    for (int code = 32; code < 126; ++code) {
        if (!leftOutAfter.contains(code))
            kept = kept.expandedTo(measureGlyph(document.currentFont(), 12, code, false));
    }
    QCOMPARE(document.cell(), kept);
    // Each code is compared with the state before the menu, so an undo that simply took everything
    // back would fail in the rows that start with codes left out.
    document.undo();
    for (int code = 32; code < 126; ++code)
        QCOMPARE(document.isLeftOut(code), leftOutBefore.contains(code));
}

void CharacterSetTest::placesGlyphsFromEverySource_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("from"); // the character, or the image's file name
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("proportional");
    QTest::addColumn<QString>("note");

    // Each row has its own slot, all below 0x9f, where the test puts another glyph first. The
    // source character is given once as itself and otherwise as "U+" with hexadecimal digits.
    QTest::newRow("this font, by its character")
        << int(ThisFont) << QStringLiteral("\u20ac") << 0x80 << true
        << QStringLiteral("0x80 \u2190 \u20ac U+20AC from DejaVu Sans");
    QTest::newRow("this font, by its code, fixed pitch")
        << int(ThisFont) << QStringLiteral("U+00B0") << 0x81 << false
        << QStringLiteral("0x81 \u2190 \u00b0 U+00B0 from DejaVu Sans");
    QTest::newRow("another font")
        << int(OtherFont) << QStringLiteral("U+2192") << 0x82 << true
        << QStringLiteral("0x82 \u2190 \u2192 U+2192 from DejaVu Sans Mono");
    QTest::newRow("an image") << int(ImageFile) << QStringLiteral("bar.png") << 0x83 << true
                              << QStringLiteral("0x83 \u2190 bar.png");
}

void CharacterSetTest::placesGlyphsFromEverySource()
{
    QFETCH(int, source);
    QFETCH(QString, from);
    QFETCH(int, slot);
    QFETCH(bool, proportional);
    QFETCH(QString, note);

    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    document.setField(FontDocument::Field::End, 0x100);
    document.setField(FontDocument::Field::Antialias, 1);
    document.setField(FontDocument::Field::Proportional, proportional ? 1 : 0);
    // Read after the three fields are set, since the range and the smoothing affect what is
    // measured. The expected pictures are all drawn to this cell.
    const QSize cell = document.cell();
    // Placed before: the list shows every placed glyph, in code order.
    document.placeGlyph(0x9f, cellPictureOf(document.currentFont(), 'x', document.settings(), cell),
                        3, fontSourceName(document.currentFont(), 'x'));
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);

    QImage expected;
    int width = cell.width();
    const FontSettings &s = document.settings();
    if (source == ImageFile) {
        const QString path = dir.filePath(from);
        // The picture is 4 columns wider than the cell, but its ink fills just the first 4. A
        // proportional font must therefore record a width of 4, not the picture's or the cell's
        // width.
        QVERIFY(barImage(cell.width() + 4, cell.height(), 4).save(path));
        control<QLineEdit>(sets, "charSetImageLE")->setText(path);
        expected = cellPictureOf(QImage(path), cell);
        if (proportional)
            width = 4;
    } else {
        const QFont font = recordedFont(source == OtherFont ? QFont(OtherFamily) : s.font, s.pointSize);
        // "U+00B0" loses its first two characters and "00B0" is read as hexadecimal, giving 176.
        // Anything else counts as the character itself.
        const int code = from.startsWith(QLatin1String("U+")) ? from.mid(2).toInt(nullptr, 16)
                                                               : from.at(0).unicode();
        control<QLineEdit>(sets, "charSetSourceCharLE")->setText(from);
        if (source == OtherFont)
            control<QFontComboBox>(sets, "charSetFamilyCB")->setCurrentFont(QFont(OtherFamily));
        expected = cellPictureOf(font, code, s, cell);
        // A proportional glyph gets its own measured width; with fixed pitch the width stays the
        // cell's, as set above.
        if (proportional)
            width = measureGlyph(font, s.pointSize, code, s.antialias).width();
    }
    // The index is the Source value itself, so the enum has to keep the order of the box's
    // entries.
    control<QComboBox>(sets, "charSetSourceCB")->setCurrentIndex(source);
    control<QSpinBox>(sets, "charSetSlotSB")->setValue(slot);
    const int steps = document.history()->count();
    // Given no answers, since a placement that works must not open a dialog. If one does appear,
    // its text is shown in the failure.
    DialogAnswerer answerer;
    control<QPushButton>(sets, "charSetPlacePB")->click();
    settle();
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.messageTexts().join(", ")));

    QCOMPARE(document.history()->count(), steps + 1);
    QCOMPARE(document.history()->undoText(), QStringLiteral("Place glyph"));
    // A reference into the document, so it is used up before the undo below changes the entry.
    const CharEntry &placed = document.charAt(slot);
    QCOMPARE(placed.image, expected);
    QCOMPARE(placed.width, width);
    QCOMPARE(placementNote(slot, placed.source), note);
    // The glyph at 0x9f was placed first but is expected second, which shows that the list goes by
    // code and not by the order of placing. After the undo it must be the one left.
    QCOMPARE(listTexts(sets, "charSetPlacedLW"),
             (QStringList{note, QStringLiteral("0x9f \u2190 x U+0078 from DejaVu Sans")}));
    QCOMPARE(cellOfCode(access.ui().charListTW, slot)->text(), QStringLiteral("CST"));
    document.undo();
    settle();
    QCOMPARE(listTexts(sets, "charSetPlacedLW"),
             QStringList{QStringLiteral("0x9f \u2190 x U+0078 from DejaVu Sans")});
}

void CharacterSetTest::placingAtALeftOutCodeTakesItBack()
{
    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    // The set reaches past 0x80 with °, and leaves 0x80 out.
    typeSet(sets, QStringLiteral("0123456789:\u00b0C"));
    control<QPushButton>(sets, "charSetApplyPB")->click();
    // 0xA0 lies inside the range 0x30 to 0xB0 and is not in the typed text, so applying the set
    // has left it out. This is the starting state the test needs.
    QVERIFY(document.isLeftOut(0xA0));
    control<QLineEdit>(sets, "charSetSourceCharLE")->setText(QStringLiteral("\u20ac"));
    control<QSpinBox>(sets, "charSetSlotSB")->setValue(0xA0);
    const int steps = document.history()->count();
    control<QPushButton>(sets, "charSetPlacePB")->click();
    settle();

    // Placing the glyph and taking the code back must be one step together, so that the single
    // undo at the end reverses both.
    QCOMPARE(document.history()->count(), steps + 1);
    QVERIFY(!document.isLeftOut(0xA0));
    QVERIFY(document.charAt(0xA0).custom());
    QCOMPARE(cellOfCode(access.ui().charListTW, 0xA0)->text(), QStringLiteral("CST"));
    const QString path = dir.filePath(QStringLiteral("slot.vkf"));
    QVERIFY(access.saveFontFile(path));
    // Reads the status from the saved bytes: a placed glyph is marked 3, where a code left out
    // would have 0.
    QCOMPARE(statusOf(readFile(path), 0xA0), 3);
    // The no-break space at 0xA0 now counts for the cell, as any kept code.
    QSize kept = measureGlyph(document.currentFont(), 12, 0xA0, false);
    for (const QChar c : QStringLiteral("0123456789:\u00b0C"))
        kept = kept.expandedTo(measureGlyph(document.currentFont(), 12, c.unicode(), false));
    QCOMPARE(document.cell(), kept);

    document.undo();
    QVERIFY(document.isLeftOut(0xA0));
    QVERIFY(!document.charAt(0xA0).custom());
}

void CharacterSetTest::refusesWhatCannotBePlaced_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("words");

    // The character itself is a usable one, so that the family name is the reason for the refusal.
    QTest::newRow("a family not installed")
        << int(OtherFont) << QStringLiteral("U+2192") << QStringLiteral("No Such Family Vkf")
        << QStringList{"No Such Family Vkf", "not installed"};
    QTest::newRow("a character the font lacks")
        << int(ThisFont) << QStringLiteral("\u4e2d") << QString()
        << QStringList{"DejaVu Sans has no character", "0x4e2d"};
    QTest::newRow("two characters") << int(ThisFont) << QStringLiteral("ab") << QString()
                                    << QStringList{"\"ab\" names no character"};
    QTest::newRow("an image that is text") << int(ImageFile) << QStringLiteral("text.png") << QString()
                                           << QStringList{"text.png", "cannot be read"};
    QTest::newRow("an image that is not there")
        << int(ImageFile) << QStringLiteral("missing.png") << QString()
        << QStringList{"missing.png", "cannot be read"};
}

void CharacterSetTest::refusesWhatCannotBePlaced()
{
    QFETCH(int, source);
    QFETCH(QString, from);
    QFETCH(QString, family);
    QFETCH(QStringList, words);

    // Written for every row though one uses it: a name that promises a picture with contents that
    // are none. The file missing.png is deliberately not created.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("text.png")), "no picture\n"));
    auto window = makeDejaVuWindow(12);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    QWidget *sets = openCharacterSet(*window);
    QVERIFY(sets);
    control<QComboBox>(sets, "charSetSourceCB")->setCurrentIndex(source);
    if (source == ImageFile)
        control<QLineEdit>(sets, "charSetImageLE")->setText(dir.filePath(from));
    else
        control<QLineEdit>(sets, "charSetSourceCharLE")->setText(from);
    // Entered as text, as a user would type it, because a family that is not installed has no
    // entry in the box to select.
    if (!family.isEmpty())
        control<QFontComboBox>(sets, "charSetFamilyCB")->setEditText(family);
    // '}' is 125, the last code of the window's default range, so the slot is valid and the
    // refusal must come from the source.
    control<QSpinBox>(sets, "charSetSlotSB")->setValue('}');
    const int steps = document.history()->count();

    DialogAnswerer answerer;
    answerer.pressButton(QMessageBox::Ok);
    control<QPushButton>(sets, "charSetPlacePB")->click();
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join(", ")));
    // One refusal gives one message. The document must then be untouched, with no undo step added
    // and no custom glyph in the slot.
    QCOMPARE(answerer.messageTexts().size(), 1);
    for (const QString &each : words)
        QVERIFY2(answerer.messageTexts().first().contains(each), qPrintable(answerer.messageTexts().first()));
    QCOMPARE(document.history()->count(), steps);
    QVERIFY(!document.charAt('}').custom());
}

// Makes the QApplication that the widgets need. The moc output is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(CharacterSetTest)
#include "tst_characterset.moc"
