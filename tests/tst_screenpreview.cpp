/*
 * Checks the editor's screen preview window against the picture that vkftool draws of the saved
 * font file, pixel by pixel, so that the preview can be trusted to show what a save would write. A
 * test builds an editor window, opens the preview with a text and a scale, makes a change in the
 * editor and reads the picture back after the event loop has run the pending redraws. The other
 * tests cover the notes on missing characters, the remembered text, scale and position, and the
 * keys. Settings go to a temporary directory that is set up before the first test and emptied
 * before each one, as the preview restores itself from them.
 */
#include "ui_mainwindow.h"

#include "app/editorsettings.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/previewimage.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"
#include "tests/support/windowdriving.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What vkftool's preview draws of a file, or a null image.
QImage toolPreview(const QString &file, const QString &text, int scale, const QString &png)
{
    // Gives a null image when the tool can't start, takes over a minute, crashes or reports an
    // error; compareWithSave checks for that before it compares. An unreadable PNG ends the same
    // way, since converting a null image leaves it null.
    QProcess process;
    process.start(QStringLiteral(VKFTOOL_PATH),
                  {QStringLiteral("preview"), file, QStringLiteral("--text"), text,
                   QStringLiteral("--scale"), QString::number(scale), QStringLiteral("--frame"),
                   QStringLiteral("-o"), png});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QImage();
    // One opaque format for the result, so that pixel() gives values with a full alpha whatever
    // way the PNG was stored.
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The first pixel where two pictures differ, or an empty text.
QString firstDifference(const QImage &shown, const QImage &expected)
{
    // Sizes go first, because the loops below read both pictures at the same coordinates and
    // pixel() must stay within each.
    if (shown.size() != expected.size())
        return QStringLiteral("size %1 x %2, not %3 x %4")
            .arg(shown.width()).arg(shown.height()).arg(expected.width()).arg(expected.height());
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, not %4")
                    .arg(x).arg(y)
                    .arg(shown.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
        }
    }
    // Empty means equal, which is also the answer for two null images, so a caller has to rule
    // those out itself.
    return QString();
}

QPlainTextEdit *textEditOf(ScreenPreviewWindow *preview)
{
    // Found by object name: a rename in the window must be made here too, as findChild gives null
    // for a name it doesn't find and the tests use the pointer straight away.
    return preview->findChild<QPlainTextEdit *>(QStringLiteral("previewTextTE"));
}

QSpinBox *scaleBoxOf(ScreenPreviewWindow *preview)
{
    return preview->findChild<QSpinBox *>(QStringLiteral("previewScaleSB"));
}

QString notesOf(ScreenPreviewWindow *preview)
{
    return preview->findChild<QLabel *>(QStringLiteral("previewNotesL"))->text();
}

// The enlarged screen as the window shows it, once pending redraws are done.
QImage shownPicture(ScreenPreviewWindow *preview)
{
    // Tests also call this for the event processing alone and drop the picture, before they look
    // at the notes or the unscaled image.
    QCoreApplication::processEvents();
    return preview->picture();
}

// The enlarged screen as painted on the window, where only what changed is
// painted again.
QImage paintedPicture(ScreenPreviewWindow *preview)
{
    QCoreApplication::processEvents();
    const QWidget *view = preview->findChild<QWidget *>(QStringLiteral("previewScreen"));
    const QPoint at = view->mapTo(preview, QPoint(0, 0));
    // Reads the window's pixels from the screen instead of having the widget draw itself anew,
    // which would hide an area that was left unpainted. The crop takes widget coordinates as
    // pixels of the grab, so it counts on a device pixel ratio of 1.
    const QPixmap window = preview->screen()->grabWindow(preview->winId());
    return window.toImage().copy(QRect(at, view->size())).convertToFormat(QImage::Format_RGB32);
}

// Text and scale are set after the window is shown, so they replace what it restored from the
// settings. No redraw is waited for here; shownPicture does that.
ScreenPreviewWindow *openPreview(MainWindowAccess &access, const QString &text, int scale)
{
    access.showScreenPreview();
    ScreenPreviewWindow *preview = access.screenPreview();
    textEditOf(preview)->setPlainText(text);
    scaleBoxOf(preview)->setValue(scale);
    return preview;
}

// The preview as the window the keys go to.
bool activate(ScreenPreviewWindow *preview)
{
    // Waits for a focus widget as well as for the active window, since the key tests send their
    // keys to QApplication::focusWidget(). Gives false when the wait times out.
    preview->activateWindow();
    return QTest::qWaitFor([preview] {
        return QApplication::activeWindow() == preview && QApplication::focusWidget()
               && QApplication::focusWidget()->window() == preview;
    });
}

void selectCode(MainWindowAccess &access, int code)
{
    // The code must lie in the window's current range to have a cell. A failed check returns from
    // this helper alone: the test is marked as failed, but its caller runs on.
    const TableCell *cell = cellOfCode(access.ui().charListTW, code);
    QVERIFY(cell);
    access.table().charSelected(cell->row(), cell->column());
    QCOMPARE(access.selectedChar(), code);
}

// Darkens pixel (x, y) of the selected character, as a press there does.
void editPixel(MainWindowAccess &access, int x, int y)
{
    // The editor takes a position in its enlarged picture, so the pixel is multiplied by
    // PreviewZoom, and the 5 moves the point off the pixel's corner to its inside.
    access.editor().exampleChanged(x * PreviewZoom + 5, y * PreviewZoom + 5, false);
}

// Darkens the nth white pixel of the selected character as the editor
// shows it.
void darkenWhitePixel(MainWindowAccess &access, int nth)
{
    const QImage glyph = access.document().renderChar(access.selectedChar());
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            // The count goes down at white pixels alone, as the right side of && is skipped for
            // the others. With nth 1, the first white pixel compares 1 and leaves 0, and the
            // second one matches. A pixel darkened by an earlier call is no longer white and isn't
            // counted.
            if (qGray(glyph.pixel(x, y)) == 255 && nth-- == 0) {
                editPixel(access, x, y);
                return;
            }
        }
    }
    QFAIL("no white pixel");
}

const QString ComparedText = QStringLiteral(
    "AgW j{|}~ The quick brown fox jumps over\nthe lazy dog \u00e9 0123456789 \u0085!");

} // namespace

// The tests build their own windows and share just the two directories and the settings. Files
// stay in dir for the whole run, so names passed to compareWithSave should differ from row to row.
class ScreenPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void equalsToolPreviewOfSavedFile_data();
    void equalsToolPreviewOfSavedFile();
    void followsEachChange_data();
    void followsEachChange();
    void pixelEditShowsAtOnce();
    void listsMissingCharacters();
    void nothingToShow();
    void remembersTextAndScale();
    void opensFromShortcutAndMenu();
    void escapeCloses();
    void comesBackWhereItWas();
    void windowKeysFromThePreview_data();
    void windowKeysFromThePreview();

private:
    // The preview of a window must equal vkftool's of the file its Save writes.
    void compareWithSave(MainWindowAccess &access, ScreenPreviewWindow *preview, const QString &name);

    QTemporaryDir dir;
    QTemporaryDir settingsDir;
};

void ScreenPreviewTest::initTestCase()
{
    QVERIFY(dir.isValid() && settingsDir.isValid());
    // Never the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // Has to come before the first settings object is made, since a path set later doesn't affect
    // objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("vkd612-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_screenpreview"));
    // Guards init(), which clears these settings: if the redirection had no effect, as with native
    // settings that aren't kept in files, the run stops here before anything is erased.
    QVERIFY(editorSettings().fileName().startsWith(settingsDir.path()));
}

void ScreenPreviewTest::init()
{
    // Runs before each data row too, so a text, scale or position stored by one test can't show up
    // in the next.
    editorSettings().clear();
}

void ScreenPreviewTest::compareWithSave(MainWindowAccess &access, ScreenPreviewWindow *preview,
                                        const QString &name)
{
    // Taken before the save, so the picture compared is the one the change itself led to, not one
    // refreshed by saving.
    const QImage shown = shownPicture(preview);
    const QString file = dir.filePath(name + QStringLiteral(".vkf"));
    QVERIFY(access.saveFontFile(file));
    const QImage expected = toolPreview(file, textEditOf(preview)->toPlainText(),
                                        scaleBoxOf(preview)->value(),
                                        dir.filePath(name + QStringLiteral(".png")));
    // Separates a failed tool run from a real difference, which would otherwise be reported as a
    // wrong size.
    QVERIFY(!expected.isNull());
    const QString difference = firstDifference(shown, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void ScreenPreviewTest::equalsToolPreviewOfSavedFile_data()
{
    // The shared columns come first and scale is added after them, so the last number of each row
    // below is the scale.
    addSettingsColumns();
    QTest::addColumn<int>("scale");

    QTest::newRow("fixed, aa, sharpen, centred, trims")
        << 32 << 126 << true << false << true << false << true << QList<int>{1, 0, 1, 0} << 1 << 2
        << 2;
    QTest::newRow("proportional, aa with merge")
        << 32 << 126 << true << true << false << true << false << QList<int>{0, 1, 0, 1} << 2 << 1
        << 3;
    // Codes the font lacks inside the range, as empty records.
    QTest::newRow("proportional, no aa, missing codes, scale 1")
        << 100 << 170 << false << false << false << true << false << QList<int>{0, 0, 1, 0} << 0
        << 0 << 1;
    QTest::newRow("fixed, wide range, scale 8")
        << 32 << 65535 << true << false << false << false << false << QList<int>{0, 0, 0, 0} << 1
        << 1 << 8;
}

void ScreenPreviewTest::equalsToolPreviewOfSavedFile()
{
    const SavedSettings settings = fetchSettings();
    QFETCH(int, scale);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    applySettings(access.ui(), settings);
    // A custom character, with its own width when proportional.
    selectCode(access, 'j');
    editPixel(access, 0, 0);
    editPixel(access, 1, 2);
    if (settings.options.proportional)
        access.ui().custCharPropWidthSB->setValue(access.document().maxCharWidth());

    ScreenPreviewWindow *preview = openPreview(access, ComparedText, scale);
    // The row's name becomes the file name, which keeps the saved fonts and pictures of the rows
    // apart.
    compareWithSave(access, preview, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
}

void ScreenPreviewTest::followsEachChange_data()
{
    QTest::addColumn<QString>("change");
    // Each name is both the row's tag and the value that followsEachChange branches on. A name
    // added here without a branch there changes nothing and fails on the check that the preview
    // changed.
    for (const char *change : {"first pixel edit", "further pixel edit", "custom width",
                               "proportional", "anti-aliasing", "trim", "spacing", "range",
                               "point size", "font", "revert", "load", "undo", "redo"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// Prepares a state, opens the preview on it, makes one change while the preview is open, and then
// checks three things: the picture changed, the window was painted to match it, and it equals the
// tool's picture of a save.
void ScreenPreviewTest::followsEachChange()
{
    QFETCH(QString, change);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    Ui_MainWindow &ui = access.ui();
    // A character's own width counts in a proportional font, so that row starts with it on. The
    // others start with it off, which lets the "proportional" row switch it on by a click.
    ui.proportionalCB->setChecked(change == QLatin1String("custom width"));
    selectCode(access, 'B');
    // Makes 'B' a custom character beforehand, so that "further pixel edit" is a second edit and
    // "revert" has something to take back.
    if (change != QLatin1String("first pixel edit"))
        darkenWhitePixel(access, 0);
    // A file that differs from the window, for the load.
    const QString other = dir.filePath(QStringLiteral("other.vkf"));
    // Spacing and trim are saved as 3 and 1 and then set back to 0, so loading the file has to
    // change the picture.
    if (change == QLatin1String("load")) {
        ui.spaceBelowSB->setValue(3);
        ui.TrimLeftSB->setValue(1);
        QVERIFY(access.saveFontFile(other));
        ui.spaceBelowSB->setValue(0);
        ui.TrimLeftSB->setValue(0);
    }

    // A step to take back, and one taken back to make again.
    if (change == QLatin1String("undo") || change == QLatin1String("redo"))
        ui.antialiasCB->click();
    // The undo happens before the preview opens, so the first picture shows the undone state and
    // the redo is the change under test.
    if (change == QLatin1String("redo"))
        triggerAction(*window, QStringLiteral("undoAction"));

    // 'B' stands three times on two lines, so an edit of it has to be redrawn in several places.
    ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("ABC\nBAB"), 2);
    const QImage before = shownPicture(preview);

    DialogAnswerer answer;
    if (change.endsWith(QLatin1String("pixel edit"))) {
        darkenWhitePixel(access, 1);
    } else if (change == QLatin1String("custom width")) {
        ui.custCharPropWidthSB->setValue(2);
    } else if (change == QLatin1String("proportional")) {
        ui.proportionalCB->click();
    } else if (change == QLatin1String("anti-aliasing")) {
        ui.antialiasCB->click();
    } else if (change == QLatin1String("trim")) {
        ui.TrimTopSB->setValue(2);
    } else if (change == QLatin1String("spacing")) {
        ui.spaceRightSB->setValue(3);
    } else if (change == QLatin1String("range")) {
        ui.startSB->setValue('D'); // 'A' to 'C' leave the range
    } else if (change == QLatin1String("point size")) {
        ui.fontSizeSB->setValue(11);
    } else if (change == QLatin1String("font")) {
        // The answers are queued before the call that opens the dialogs, in the order they come
        // up: the font dialog, then a message box.
        answer.acceptFont(bookFont(QStringLiteral("DejaVu Serif"), 8));
        answer.pressButton(QMessageBox::No);
        access.showFontSelection();
    } else if (change == QLatin1String("revert")) {
        ui.revertPB->click();
    } else if (change == QLatin1String("load")) {
        QVERIFY(access.loadFontFile(other));
    } else if (change == QLatin1String("undo")) {
        triggerAction(*window, QStringLiteral("undoAction"));
    } else if (change == QLatin1String("redo")) {
        triggerAction(*window, QStringLiteral("redoAction"));
    }
    QVERIFY2(answer.unexpected().isEmpty(), qPrintable(answer.unexpected().join(u',')));

    const QImage after = shownPicture(preview);
    // Without this, a change that had no effect at all would pass, as the old picture would still
    // equal the tool's.
    QVERIFY2(after != before, "the preview did not change");
    // The picture in memory may be right while the window still shows old pixels, if too small an
    // area was repainted; this compares the two.
    const QString stale = firstDifference(paintedPicture(preview), after);
    QVERIFY2(stale.isEmpty(), qPrintable(stale));
    compareWithSave(access, preview, QStringLiteral("change-") + QString(change).replace(u' ', u'_'));
}

void ScreenPreviewTest::pixelEditShowsAtOnce()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    selectCode(access, 'A');
    ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("xA"), 1);
    shownPicture(preview);
    const FontDocument &document = access.document();
    // Skips the left border and the whole cell of 'x' with the space to its right, which gives the
    // first column of 'A'. No scale enters, as screenImage() is the screen before enlarging.
    const int left = document.borderLeft() + document.maxCharWidth() + access.ui().spaceRightSB->value();
    const int top = document.borderTop();

    // The top-left pixel of 'A', white in the font, two steps darker: the
    // file's ink 2, read back.
    QCOMPARE(qGray(preview->screenImage().pixel(left, top)), 255);
    editPixel(access, 0, 0);
    editPixel(access, 0, 0);
    shownPicture(preview);
    // Two presses on a white pixel take it from ink 0 to 2. The document and the preview are
    // checked against the same level, and the pixel to the right must have stayed white.
    const int ink = vkf::inkLevel(document.charAt('A').image.pixel(0, 0));
    QCOMPARE(ink, 2);
    QCOMPARE(qGray(preview->screenImage().pixel(left, top)), vkf::grayForInk(ink));
    QCOMPARE(qGray(preview->screenImage().pixel(left + 1, top)), 255);
}

void ScreenPreviewTest::listsMissingCharacters()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    setRange(access.ui(), 32, 200);
    QVERIFY(!fontHas(access.document().currentFont(), 0x85));
    // Outside the range, beyond the BMP, without a glyph in the range; each once.
    ScreenPreviewWindow *preview = openPreview(
        access, QStringLiteral("A\u0100B\U0001F600\u0085\u0100"), 2);
    shownPicture(preview);
    const QString notes = notesOf(preview);
    // Those the font lacks, in the text's order; those outside the range
    // in a note of their own that names the range.
    const QStringList lines = notes.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    const QString lacking = QStringLiteral("Not in the font, shown as empty cells: ");
    QVERIFY2(lines[0].startsWith(lacking), qPrintable(notes));
    // U+1F600 takes two QChars in the text but has to be listed as one code. indexOf gives -1 for
    // a missing text, so the two comparisons prove that both codes are there and in the text's
    // order.
    const qsizetype beyond = lines[0].indexOf(QStringLiteral("0x1f600"));
    const qsizetype control = lines[0].indexOf(QStringLiteral("0x0085"));
    QVERIFY2(beyond > 0 && control > beyond, qPrintable(notes));
    QCOMPARE(lines[1], QStringLiteral("Outside the range 32 to 199, shown as empty cells: '\u0100' (0x0100)"));
    QVERIFY2(!notes.contains(QStringLiteral("0x0041")), qPrintable(notes));

    textEditOf(preview)->setPlainText(QStringLiteral("AB"));
    shownPicture(preview);
    // Asks whether the label itself is hidden, whatever the state of the preview window around it.
    QVERIFY(!preview->findChild<QLabel *>(QStringLiteral("previewNotesL"))->isVisibleTo(preview));
}

void ScreenPreviewTest::nothingToShow()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("AB"), 1);
    // A range the font has none of: a save would refuse it.
    constexpr int Cjk = 0x4e00;
    QVERIFY(!fontHas(access.document().currentFont(), Cjk));
    setRange(access.ui(), Cjk, Cjk + 200);
    // A width of -1 stands for a range without any glyph, so code that computes positions from the
    // width has to handle it.
    QCOMPARE(access.document().maxCharWidth(), -1);
    shownPicture(preview);
    QCOMPARE(notesOf(preview),
             QStringLiteral("The font has no character in the selected range, so there is nothing to show."));
    // Even with nothing to draw, the preview keeps a blank screen of the full 244 x 68 pixels.
    // QImage's comparison includes the format, so it must be RGB32 here.
    QImage white(244, 68, QImage::Format_RGB32);
    white.fill(Qt::white);
    QCOMPARE(preview->screenImage(), white);

    // The same window has to recover from the empty state once the range has glyphs again.
    setRange(access.ui(), 32, 126);
    shownPicture(preview);
    QVERIFY(preview->screenImage() != white);
}

void ScreenPreviewTest::remembersTextAndScale()
{
    const QString text = QStringLiteral("Two\nlines");
    {
        // This window is gone at the end of the block, so the second one can know the text and
        // scale through the settings alone.
        auto window = makeDejaVuWindow(8);
        MainWindowAccess access(*window);
        openPreview(access, text, 5);
    }
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    access.showScreenPreview();
    QCOMPARE(textEditOf(access.screenPreview())->toPlainText(), text);
    QCOMPARE(scaleBoxOf(access.screenPreview())->value(), 5);
    // The 244 screen pixels and 2 further columns are enlarged together: 246 * 5 = 1230.
    QCOMPARE(shownPicture(access.screenPreview()).width(), (244 + 2) * 5);
}

void ScreenPreviewTest::opensFromShortcutAndMenu()
{
    {
        auto window = makeDejaVuWindow(8);
        MainWindowAccess access(*window);
        window->show();
        window->activateWindow();
        // A shortcut is matched against the active window, so the key must wait for the
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_F5);
        QVERIFY(access.screenPreview() && access.screenPreview()->isVisible());
    }

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    window->show();
    QStringList offered;
    // Queued before the menu opens and run by the event loop while it is up; closing the menu lets
    // showTableMenu return. If no menu came up, the list stays empty and the check after the call
    // fails.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                offered << action->text();
        }
        access.screenPreviewAction()->trigger();
        menu->close();
    });
    access.showTableMenu(QPoint(5, 5));
    // The screen preview first; the character set's entries follow it.
    QVERIFY(!offered.isEmpty());
    QCOMPARE(offered.first(), QStringLiteral("Screen Preview"));
    QVERIFY(access.screenPreview() && access.screenPreview()->isVisible());
}

void ScreenPreviewTest::escapeCloses()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    showActive(*window);
    ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("AB"), 2);
    QVERIFY(activate(preview));
    QVERIFY(preview->findChild<QAction *>(QStringLiteral("previewCloseAction")));

    // Sent to the widget with the focus, so the key has to work from inside the preview. It may
    // close the preview alone; the editor window stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
    QVERIFY(window->isVisible());
}

// Closed and opened again, in this run or the next, the preview comes back
// where it was.
void ScreenPreviewTest::comesBackWhereItWas()
{
    const QRect placed(12, 60, 780, 450);
    {
        auto window = makeDejaVuWindow(8);
        MainWindowAccess access(*window);
        showActive(*window);
        ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("AB"), 1);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        preview->setGeometry(placed);
        QCoreApplication::processEvents();
        // Makes sure the window system accepted the position, as the comparison at the end means
        // nothing otherwise.
        QCOMPARE(preview->geometry(), placed);
        preview->close();
    }
    QVERIFY(!editorSettings().value(QStringLiteral("screenPreview/geometry")).toByteArray().isEmpty());

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    showActive(*window);
    access.showScreenPreview();
    QVERIFY(QTest::qWaitForWindowExposed(access.screenPreview()));
    QCOMPARE(access.screenPreview()->geometry(), placed);
}

void ScreenPreviewTest::windowKeysFromThePreview_data()
{
    QTest::addColumn<QKeySequence>("key");
    // Either one of the words saved, closed and raised, which have their own checks, or the title
    // of the file dialog that the key should open.
    QTest::addColumn<QString>("effect");

    QTest::newRow("save") << QKeySequence(QKeySequence::Save) << QStringLiteral("saved");
    QTest::newRow("save as") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)
                             << QStringLiteral("Destination File");
    QTest::newRow("load") << QKeySequence(QKeySequence::Open) << QStringLiteral("Load Font File");
    QTest::newRow("quit") << QKeySequence(Qt::CTRL | Qt::Key_Q) << QStringLiteral("closed");
    QTest::newRow("screen preview") << QKeySequence(Qt::Key_F5) << QStringLiteral("raised");
}

// The window's keys for its files, for quitting and for the preview work
// while the preview has the keyboard.
void ScreenPreviewTest::windowKeysFromThePreview()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, effect);
    const QString file = dir.filePath(QStringLiteral("keyed.vkf"));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    // Gives the window a file, so that the save key can write without asking for a name. The edit
    // after it leaves the window modified and makes the next save differ from these bytes.
    QVERIFY(access.saveFontFile(file));
    const QByteArray before = readFile(file);
    selectCode(access, 'A');
    editPixel(access, 0, 0);
    showActive(*window);
    ScreenPreviewWindow *preview = openPreview(access, QStringLiteral("AB"), 1);
    QVERIFY(activate(preview));

    // The answers must be queued before the key is sent. Save and F5 get none, so any dialog they
    // open counts as unexpected.
    DialogAnswerer answers;
    if (effect == QLatin1String("closed"))
        answers.pressButton(QMessageBox::Discard); // the unsaved edit
    else if (effect != QLatin1String("saved") && effect != QLatin1String("raised"))
        answers.cancelFile();
    QTest::keySequence(QApplication::focusWidget(), key);

    QCOMPARE(answers.unexpected(), QStringList());
    // A queued answer that is left over means that an expected dialog never opened.
    QCOMPARE(answers.pending(), 0);
    if (effect == QLatin1String("saved")) {
        QVERIFY(readFile(file) != before);
        QVERIFY(!window->isModified());
    } else if (effect == QLatin1String("closed")) {
        QVERIFY(!window->isVisible());
    } else if (effect == QLatin1String("raised")) {
        QVERIFY(preview->isVisible());
        // The preview carries the editor window's own action, not a copy, so F5 leads to the same
        // place from both windows.
        QVERIFY(preview->actions().contains(access.screenPreviewAction()));
    } else {
        QCOMPARE(answers.fileDialogs().size(), 1);
        QCOMPARE(answers.fileDialogs().first().title, effect);
    }
}

// Creates the application object and runs the private slots as tests. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ScreenPreviewTest)
#include "tst_screenpreview.moc"
