// Bitmap fonts in the window: a BDF or PCF loaded, dropped or named as a
// new unsaved font, the font exported as BDF, a sheet read back as one step,
// and the strikes of a font without outlines in the size box and the font
// dialog.

#include "ui_mainwindow.h"

#include "app/fontchoice.h"
#include "core/document/fontdocument.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/sheetimage.h"
#include "core/render/strikes.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/filecompare.h"
#include "tests/support/testfonts.h"
#include "tests/support/testutil.h"
#include "tests/support/windowaccess.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// A family no machine has: the document's font is a substitute, whose cell
// (DejaVu Sans or any other at 8 points) is far smaller than the file's.
const QByteArray AbsentFamily = "Vkf Absent Pixel";

// The four box fields go straight into a BBX line, so x and y give the lower left corner of the
// ink from the origin, with y counted upward; advance is the pen's step in pixels.
struct Glyph
{
    int code, width, height, x, y, advance;
};

// A small BDF of 1 bit a pixel or a greymap of 4, every level used; ink
// left of the origin, above the ascent and below the baseline.
QByteArray smallBdf(int bpp, bool malformed = false)
{
    // With ascent 11 and descent 3, each glyph tests an edge: 'B' starts at x = -1, 'g' reaches
    // down to -3, and '~' spans 9 to 13, two rows above the ascent. The space is a single blank
    // pixel with an advance of 5.
    const std::vector<Glyph> glyphs = {{32, 1, 1, 0, 0, 5},   {'A', 10, 12, 0, 0, 11}, {'B', 14, 12, -1, 0, 13},
                                       {'g', 8, 9, 0, -3, 9}, {'~', 6, 4, 0, 9, 7}};
    QByteArray out = "STARTFONT 2.1\nFONT -test-" + AbsentFamily + "-Medium-R-Normal--8-80-72-72-P-80-ISO10646-1\n";
    // A fourth number on the SIZE line gives the bits a pixel; the plain one-bit file leaves it
    // out.
    out += "SIZE 8 72 72" + (bpp == 1 ? QByteArray() : " " + QByteArray::number(bpp)) + "\n";
    out += "FONTBOUNDINGBOX 15 16 -1 -3\nSTARTPROPERTIES 4\nFAMILY_NAME \"" + AbsentFamily
           + "\"\nFONT_ASCENT 11\nFONT_DESCENT 3\nSPACING \"P\"\nENDPROPERTIES\n";
    out += "CHARS " + QByteArray::number(qsizetype(glyphs.size())) + '\n';
    // The highest level of a pixel: 1 for one bit, 15 for four.
    const int top = (1 << bpp) - 1;
    for (const Glyph &g : glyphs) {
        out += "STARTCHAR g" + QByteArray::number(g.code) + "\nENCODING " + QByteArray::number(g.code)
               + "\nSWIDTH 1000 0\nDWIDTH " + QByteArray::number(g.advance) + " 0\nBBX " + QByteArray::number(g.width)
               + ' ' + QByteArray::number(g.height) + ' ' + QByteArray::number(g.x) + ' ' + QByteArray::number(g.y)
               + "\nBITMAP\n";
        // Each row is padded to whole bytes, as BDF needs. 'A' is 10 pixels wide: 2 bytes at one
        // bit a pixel, 5 at four.
        const int bytes = (g.width * bpp + 7) / 8;
        for (int y = 0; y < g.height; ++y) {
            QByteArray row(bytes, '\0');
            for (int x = 0; x < g.width && g.code != 32; ++x) {
                // The level rises by 1 to the right and by 3 downward and wraps at the top, so
                // neighbours differ and a shifted or swapped row shows up. 'A' (65) at four bits
                // starts with 65 % 16 = 1, then 2, 3 and on.
                const int value = (x + 3 * y + g.code) % (top + 1);
                const int bit = x * bpp;
                // The leftmost pixel takes the highest bits: at four bits x = 0 is shifted by 4
                // and x = 1 by 0. Both depths in use divide 8, so no pixel straddles two bytes.
                row[bit / 8] = char(uchar(row[bit / 8]) | (value << (8 - bpp - bit % 8)));
            }
            // A row of other than hexadecimal digits, in the fourth glyph.
            out += (malformed && g.code == 'g' && y == 2 ? QByteArray("ZZ") : row.toHex().toUpper()) + '\n';
        }
        out += "ENDCHAR\n";
    }
    return out + "ENDFONT\n";
}

// The document's character as the file's record reads back: the trimmed
// cell, white where the left and top trims were.
QImage asRecorded(const FontDocument &document, int code, const vkf::FontFileHeader &h)
{
    // Callers compare the result with a record image of the same format; QImage counts images of
    // different formats as unequal.
    QImage image = document.charAt(code).image.convertToFormat(QImage::Format_Grayscale8);
    image = image.copy(0, 0, h.cellWidth + h.trimLeft, h.cellHeight + h.trimTop);
    // The record has no pixels for the trimmed columns and rows, so whatever the document shows
    // there is painted over before the comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x < h.trimLeft || y < h.trimTop)
                image.scanLine(y)[x] = 255;
    return image;
}

// The document's state that a refused file must leave alone.
struct Snapshot
{
    // Compared as a whole, so a change of any font setting counts as a difference.
    FontSettings settings;
    // Code and picture of each custom character; pictures are compared by their pixels, so a
    // repainted character is noticed even if the set of codes stays the same.
    std::vector<std::pair<int, QImage>> customs;
    QString title;
    QString fileName;
    // The undo stack's length and its position are both kept: an undo lowers the index and leaves
    // the count, while a new step pushed after an undo can leave the count the same and drop the
    // step to redo.
    int steps = 0;
    int index = 0;
    bool modified = false;

    // Reads the title from the window and the rest from its document, so a test can take one
    // before and one after an action and compare them.
    static Snapshot of(MainWindow &window)
    {
        FontDocument &document = MainWindowAccess(window).document();
        Snapshot s;
        s.settings = document.settings();
        for (int code : document.chars().customCodes())
            s.customs.emplace_back(code, document.charAt(code).image);
        s.title = window.windowTitle();
        s.fileName = document.fileName();
        s.steps = document.history()->count();
        s.index = document.history()->index();
        s.modified = document.isModified();
        return s;
    }
    bool operator==(const Snapshot &o) const
    {
        return settings == o.settings && customs == o.customs && title == o.title && fileName == o.fileName
               && steps == o.steps && index == o.index && modified == o.modified;
    }
};

// Triggers an action by its object name and requires that it has a shortcut. Answers for a dialog
// it opens must be queued before the call, since the action's slots run inside trigger(). A failed
// check here returns from this helper alone; the calling test runs on, though it is marked as
// failed.
void triggerAction(MainWindow &window, const char *name)
{
    auto *action = window.findChild<QAction *>(QLatin1String(name));
    QVERIFY2(action, name);
    QVERIFY(!action->shortcut().isEmpty());
    action->trigger();
}

// The tests of strikes need a real bitmap font and skip themselves where this is false.
bool terminusInstalled()
{
    return QFontDatabase::families().contains(QStringLiteral("Terminus"));
}

// The point sizes expected of the installed font, in rising order. The steps are uneven, 2 up to
// 24 and then 4, so stepping by a fixed amount would not pass.
const QList<int> TerminusStrikes = {12, 14, 16, 18, 20, 22, 24, 28, 32};

} // namespace

// Checks bitmap fonts from file to window and back, mostly by comparing bytes or pixels with what
// the importer or the saved file gives. Qt Test runs initTestCase first, then each test slot once
// for every row of its _data slot. Tests with dialogs queue their answers in a DialogAnswerer
// before the call that opens the dialog, then check that nothing unexpected came up. The tests
// share a temporary folder, so each uses file names of its own, with the row's value in them where
// rows would clash.
class BitmapWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loadKeepsTheFilesOwnCell_data();
    void loadKeepsTheFilesOwnCell();
    void importOpensAsNewFont_data();
    void importOpensAsNewFont();
    void importAsksBeforeReplacingChanges();
    void refusedImportChangesNothing();

    void exportsBdf_data();
    void exportsBdf();
    void exportFailureNamesTheFile();

    void readsEditedSheetAsOneStep();
    void sheetWithoutChangeOrOfAnotherLayout_data();
    void sheetWithoutChangeOrOfAnotherLayout();

    void sizeBoxStepsThroughStrikes();
    void fontDialogOffersStrikes_data();
    void fontDialogOffersStrikes();

private:
    // Lives as long as the test object and removes its files with it.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// A failure here keeps Qt Test from running the tests. With the family installed, the document
// would take a real font in place of a substitute, and the checks of the cell would prove nothing.
void BitmapWindowTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY2(!QFontDatabase::hasFamily(QString::fromLatin1(AbsentFamily)), "the test's family must not be installed");
}

// Every character is the file's own and its font is not installed: the
// cell is the file's, not a substitute's, so that no pixel is cut, and a
// save writes the very bytes loaded. So for the recovery copy of such a
// state.
void BitmapWindowTest::loadKeepsTheFilesOwnCell_data()
{
    // The column how picks the route: load() from a file, loadUnsaved() from bytes, or
    // loadUnsaved() followed by a copy of settings and characters into a second document.
    QTest::addColumn<int>("bpp");
    QTest::addColumn<QString>("how");
    QTest::newRow("one bit, loaded") << 1 << "loaded";
    QTest::newRow("greymap, loaded") << 4 << "loaded";
    QTest::newRow("greymap, as a new font") << 4 << "unsaved";
    QTest::newRow("greymap, recovered") << 4 << "recovered";
}

void BitmapWindowTest::loadKeepsTheFilesOwnCell()
{
    QFETCH(int, bpp);
    QFETCH(QString, how);
    // True for the recovered row as well, since its first document is also filled by
    // loadUnsaved().
    const bool unsaved = how != QLatin1String("loaded");
    // Imported straight from memory, to give the bytes that the document's content and its save
    // are measured against.
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(smallBdf(bpp));
    QVERIFY2(imported.ok(), qPrintable(imported.reason));
    const vkf::FontFileData file = parsed(imported.file);
    // Refers into file, which must therefore stay alive as long as h is used.
    const vkf::FontFileHeader &h = file.header();
    const QString vkfPath = path(QStringLiteral("imported-%1.vkf").arg(bpp));
    QVERIFY(writeFile(vkfPath, imported.file));

    FontDocument loaded;
    // The document starts out with another font and its cell, so the right cell at the end must
    // come from the load.
    loaded.chooseFont(dejaVuSans(8), false);
    const FontDocument::LoadResult result = unsaved ? loaded.loadUnsaved(imported.file) : loaded.load(vkfPath);
    QCOMPARE(result.outcome, FontDocument::LoadResult::Loaded);
    FontDocument recovered;
    recovered.chooseFont(dejaVuSans(8), false);
    // Only settings and characters are handed over, with an empty file name: the cell must follow
    // from these two, without the bytes of the file.
    if (how == QLatin1String("recovered"))
        recovered.restoreRecovered(loaded.settings(), loaded.chars(), QString());
    FontDocument &document = how == QLatin1String("recovered") ? recovered : loaded;
    // The header's cell is what is left after trimming; the document's cell is the whole one, so
    // the trims of both sides are added back.
    QCOMPARE(document.cell(), QSize(h.cellWidth + h.trimLeft + h.trimRight, h.cellHeight + h.trimTop + h.trimBottom));
    int customs = 0;
    // endChar is one past the last character.
    for (int code = h.startChar; code < h.endChar; ++code) {
        if (!(file.status(code) & vkf::StatusCustomBit))
            continue;
        ++customs;
        QVERIFY2(document.charAt(code).custom(), qPrintable(QString::number(code)));
        QCOMPARE(document.charAt(code).width, int(file.charWidth(code)));
        QCOMPARE(asRecorded(document, code, h), file.recordImage(code, QImage::Format_Grayscale8));
    }
    // One for each glyph of the BDF. Without this count the loop would also pass on a file with no
    // custom character at all.
    QCOMPARE(customs, 5);
    QCOMPARE(document.fileName(), unsaved ? QString() : vkfPath);
    // A font loaded from its own file has nothing to save; one that came as bytes or by recovery
    // exists nowhere under a name and counts as modified.
    QCOMPARE(document.isModified(), unsaved);

    // A name other than the loaded file's, so that the comparison reads freshly written bytes.
    const QString out = path(QStringLiteral("saved-%1-%2.vkf").arg(bpp).arg(how));
    QCOMPARE(document.save(out), FontDocument::SaveResult::Written);
    const QByteArray saved = readFile(out);
    QVERIFY2(saved == imported.file, qPrintable(firstDifference(saved, imported.file)));
}

// Loaded from the dialog, named on the command line (openFile) or dropped,
// chosen by the bytes whatever the name: a new, unsaved font; Save proposes
// its name beside it.
void BitmapWindowTest::importOpensAsNewFont_data()
{
    // All three files hold the same BDF text. The names ".font" and ".pcf.gz" tell nothing or the
    // wrong thing, so choosing by suffix would fail.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("name");
    QTest::newRow("load dialog") << "dialog" << "dialog font.bdf";
    QTest::newRow("command line, another name") << "open" << "named.font";
    QTest::newRow("dropped") << "drop" << "dropped.pcf.gz";
}

void BitmapWindowTest::importOpensAsNewFont()
{
    QFETCH(QString, way);
    QFETCH(QString, name);
    const QString bdfPath = path(name);
    QVERIFY(writeFile(bdfPath, smallBdf(4)));
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(bdfPath);
    QVERIFY(imported.ok());

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    // Gives the window a file name and title first, so that the checks below can see the import
    // drop them.
    const QString first = path(QStringLiteral("first-%1.vkf").arg(way));
    QVERIFY(access.saveFontFile(first));
    QVERIFY(window->windowTitle().contains(QLatin1String("first-")));

    DialogAnswerer answers;
    if (way == QLatin1String("dialog")) {
        answers.acceptFile(bdfPath);
        access.loadFromFile();
    } else if (way == QLatin1String("open")) {
        window->openFile(bdfPath);
    } else {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(bdfPath)});
        // As in a real drag, the window must accept the entering files before the drop is sent.
        // sendEvent returns after the event is handled, so the data on the stack lives long
        // enough.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
    }
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));

    const vkf::FontFileData file = parsed(imported.file);
    const vkf::FontFileHeader &h = file.header();
    QCOMPARE(document.settings().startChar, int(h.startChar));
    QCOMPARE(document.settings().endChar, int(h.endChar));
    // The glyphs have advances from 5 to 13, which one fixed width could not keep.
    QVERIFY(document.settings().proportional);
    for (int code : {32, int('A'), int('B'), int('g'), int('~')}) {
        QVERIFY(document.charAt(code).custom());
        QCOMPARE(document.charAt(code).width, int(file.charWidth(code)));
        QCOMPARE(asRecorded(document, code, h), file.recordImage(code, QImage::Format_Grayscale8));
    }
    QCOMPARE(int(document.chars().customCodes().size()), 5);
    QCOMPARE(document.fileName(), QString());
    QVERIFY(document.isModified());
    QVERIFY(window->isWindowModified());
    QVERIFY(!window->windowTitle().contains(QLatin1String("first-")));
    // The import replaces the document and is no step in it: undo must not lead back into the font
    // that was open before.
    QVERIFY(!document.canUndo());

    // Ctrl+S has no file to write: it asks, proposing the font's name as .vkf.
    const QString saved = path(QStringLiteral("saved-%1.vkf").arg(way));
    answers.acceptFile(saved);
    triggerAction(*window, "saveAction");
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    // The last dialog, since the "dialog" row has already had one for loading. Every suffix goes,
    // the double one too: "dropped.pcf.gz" is proposed as "dropped.vkf", "dialog font.bdf" as
    // "dialog font.vkf".
    QCOMPARE(answers.fileDialogs().last().fileName,
             QString(name).remove(QStringLiteral(".pcf.gz")).remove(QStringLiteral(".bdf")).remove(QStringLiteral(".font"))
                 + QStringLiteral(".vkf"));
    // Canonical paths, because the temporary folder may be reached through a symbolic link.
    QCOMPARE(QDir(answers.fileDialogs().last().directory).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The save through the window must give the same bytes as the import alone, so opening the
    // font in the window has changed nothing in it.
    const QByteArray bytes = readFile(saved);
    QVERIFY2(bytes == imported.file, qPrintable(firstDifference(bytes, imported.file)));
    QVERIFY(!document.isModified());
}

void BitmapWindowTest::importAsksBeforeReplacingChanges()
{
    const QString bdfPath = path(QStringLiteral("guarded.bdf"));
    QVERIFY(writeFile(bdfPath, smallBdf(1)));
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    // Serves twice: it makes the document modified, so that the window has to ask, and it is the
    // change that must survive the Cancel.
    document.setField(FontDocument::Field::Antialias, 1);
    QVERIFY(document.isModified());

    DialogAnswerer answers;
    answers.pressButton(QMessageBox::Cancel);
    window->openFile(bdfPath);
    QCOMPARE(answers.messages().size(), 1);
    QVERIFY(answers.messages().first().text.contains(QLatin1String("guarded.bdf")));
    // No custom character means that the file was not taken in; the antialiasing still set means
    // that the edit was not lost.
    QVERIFY(!document.chars().hasCustom());
    QVERIFY(document.settings().antialias);

    // The same file again, now with the changes given up: its five glyphs arrive.
    answers.pressButton(QMessageBox::Discard);
    window->openFile(bdfPath);
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    QCOMPARE(int(document.chars().customCodes().size()), 5);
}

// A malformed BDF is refused with its line and reason in the window's error
// window, and nothing of the window changes.
void BitmapWindowTest::refusedImportChangesNothing()
{
    const QString bdfPath = path(QStringLiteral("broken.bdf"));
    QVERIFY(writeFile(bdfPath, smallBdf(4, true)));
    // The importer is asked directly first; its own refusal, line and reason included, is the text
    // looked for in the window's message.
    const vkf::BitmapFontImport refused = vkf::importBitmapFont(bdfPath);
    QVERIFY(!refused.ok());
    QVERIFY(refused.line > 0);

    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    // With a saved file, a custom character, a changed document and an undone step, each part of
    // the snapshot holds something that a careless import would alter.
    QVERIFY(access.saveFontFile(path(QStringLiteral("kept.vkf"))));
    document.createBlankChar('A');
    document.setField(FontDocument::Field::Proportional, 1);
    document.undo(); // a step to redo, too
    const Snapshot before = Snapshot::of(*window);

    DialogAnswerer answers;
    // The document has unsaved changes, so there are two windows to answer: the question about
    // them and the error. Even after Discard the old document must stay, because the new file
    // cannot be read.
    answers.pressButton(QMessageBox::Discard);
    answers.closeError();
    window->openFile(bdfPath);
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    QCOMPARE(answers.errorTexts().size(), 1);
    QVERIFY2(answers.errorTexts().first().contains(refused.refusal(QStringLiteral("broken.bdf"))),
             qPrintable(answers.errorTexts().first()));
    QVERIFY(Snapshot::of(*window) == before);
}

// What Save would write now, as BDF: FreeType opens it, and an import gives
// back the records of the save; the document is left as it was.
void BitmapWindowTest::exportsBdf_data()
{
    // Antialiasing is set to fit the action, since the export is later compared byte for byte with
    // a save of the same document.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("antialias");
    QTest::newRow("greymap") << "exportBdfAction" << true;
    QTest::newRow("one bit") << "exportBdfOneBitAction" << false;
}

void BitmapWindowTest::exportsBdf()
{
    QFETCH(QString, action);
    QFETCH(bool, antialias);
    auto window = makeDejaVuWindow(9);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    document.setField(FontDocument::Field::Antialias, antialias ? 1 : 0);
    document.setField(FontDocument::Field::Proportional, 1);
    // A custom character of the levels a one-bit file keeps.
    document.createBlankChar('Q');
    // Black pixels on every second row, along a diagonal that wraps at the right edge: in a
    // picture 8 wide, row 10 gets its pixel at x = 2.
    document.changeChar('Q', QStringLiteral("Test picture"), [](QImage &picture) {
        for (int y = 0; y < picture.height(); y += 2)
            picture.setPixel(y % picture.width(), y, qRgb(0, 0, 0));
    });
    const QString unsavedSave = path(QStringLiteral("as-saved-%1.vkf").arg(action));
    // Taken after the edits above, so that a step added by the export itself would show.
    const int steps = document.history()->count();

    const QString bdfPath = path(QStringLiteral("exported-%1.bdf").arg(action));
    DialogAnswerer answers;
    answers.acceptFile(bdfPath);
    triggerAction(*window, action.toLatin1().constData());
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    QCOMPARE(answers.fileDialogs().size(), 1);
    QCOMPARE(answers.fileDialogs().first().nameFilters, QStringList{QStringLiteral("BDF fonts (*.bdf)")});
    QCOMPARE(answers.fileDialogs().first().acceptMode, QFileDialog::AcceptSave);
    // An export is not a save: it adds no step, leaves the document modified and gives it no file
    // name.
    QCOMPARE(document.history()->count(), steps);
    QVERIFY(document.isModified());
    QCOMPARE(document.fileName(), QString());

    // FreeType reads the file independently of the project's own importer, which could share a
    // mistake with the exporter.
    FT_Library library = nullptr;
    QCOMPARE(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    QCOMPARE(FT_New_Face(library, QFile::encodeName(bdfPath).constData(), 0, &face), 0);
    // More than the one custom character: the font's rendered characters must be in the file too.
    QVERIFY(face->num_glyphs > 90);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Saved only now, since a save gives the document a file name and clears its modified state,
    // which the checks above rely on.
    QCOMPARE(document.save(unsavedSave), FontDocument::SaveResult::Written);
    const QByteArray saved = readFile(unsavedSave);
    const vkf::BitmapFontImport back = vkf::importBitmapFont(bdfPath);
    QVERIFY2(back.ok(), qPrintable(back.reason));
    QVERIFY2(back.file == saved, qPrintable(firstDifference(back.file, saved)));
}

void BitmapWindowTest::exportFailureNamesTheFile()
{
    auto window = makeDejaVuWindow(8);
    window->show();
    const QString target = path(QStringLiteral("no such folder/font.bdf"));
    // Tried on the same missing folder to get the system's own error text, so the expected message
    // does not depend on platform or language.
    QSaveFile probe(target);
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    DialogAnswerer answers;
    answers.acceptFile(target);
    answers.closeError();
    triggerAction(*window, "exportBdfAction");
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    QCOMPARE(answers.errorTexts().size(), 1);
    const QString error = answers.errorTexts().first();
    QVERIFY2(error.contains(QStringLiteral("font.bdf: ") + probe.errorString()), qPrintable(error));
    // A failed export must leave nothing behind under the chosen name.
    QVERIFY(!QFile::exists(target));
}

// A sheet of the window's font with a few pixels painted: exactly those
// characters become custom with those levels, in one step that undo takes
// back whole.
void BitmapWindowTest::readsEditedSheetAsOneStep()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    document.setField(FontDocument::Field::Antialias, 1);
    // One row cut off the top makes sheet and document count rows differently: row 0 of the sheet
    // is row 1 of the document's picture.
    document.setField(FontDocument::Field::TrimTop, 1);
    // The sheet is drawn from the bytes a save would write, so its pixels are the trimmed records.
    const vkf::FontFileData file = parsed(document.fileBytes());
    const vkf::FontFileHeader &h = file.header();
    const vkf::SheetLayout layout = vkf::sheetLayout(file, {h.startChar, h.endChar, 2, false});
    // A 32-bit format lets setPixel take any colour directly, where an indexed image would expect
    // a palette index.
    QImage sheet = drawSheet(file, layout).convertToFormat(QImage::Format_ARGB32);
    // Takes a pixel of the trimmed record and fills its 2 by 2 block in the sheet. The sheet has
    // ten characters a row: if it starts at 32, 'A' (65) is number 33, so row 3, column 3.
    const auto paint = [&](int code, int x, int y, QRgb color) {
        const QRect box = layout.cellBox((code - h.startChar) / 10, (code - h.startChar) % 10);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                sheet.setPixel(box.left() + 2 * x + bx, box.top() + 2 * y + by, color);
    };
    paint('A', 0, 0, qRgb(0, 0, 0));
    // Below the baseline, where 'k' has no ink.
    const int low = h.cellHeight - 1;
    // Records are indexed row by row. The pixel must be empty beforehand, or painting it might
    // change nothing and 'k' would rightly stay as it was.
    QCOMPARE(file.record('k').ink(low * h.cellWidth + 1), 0);
    paint('k', 1, low, qRgb(vkf::grayForInk(3), vkf::grayForInk(3), vkf::grayForInk(3)));
    const QString png = path(QStringLiteral("edited.png"));
    QVERIFY(sheet.save(png));

    // Indexed by character code, so it has room for every code; the entries outside the font's
    // range stay null images.
    std::vector<QImage> before(CharStoreSize);
    for (int code = h.startChar; code < h.endChar; ++code)
        before[std::size_t(code)] = document.renderChar(code);
    const int steps = document.history()->count();
    DialogAnswerer answers;
    answers.acceptFile(png);
    triggerAction(*window, "readSheetAction");
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));

    // Only the painted characters may become custom; the others are in the sheet too, but equal to
    // what the font gives.
    QCOMPARE(document.chars().customCodes(), (std::vector<int>{'A', 'k'}));
    QCOMPARE(document.history()->count(), steps + 1);
    QCOMPARE(document.history()->undoText(), QStringLiteral("Read sheet"));
    for (int code : {int('A'), int('k')}) {
        const QImage now = document.renderChar(code);
        for (int y = 0; y < now.height(); ++y) {
            for (int x = 0; x < now.width(); ++x) {
                // The file's levels where the file has pixels, the editor's
                // own in the trimmed-off rows.
                const bool recorded = y >= h.trimTop && y < h.trimTop + h.cellHeight && x >= h.trimLeft
                                      && x < h.trimLeft + h.cellWidth;
                // The place in the record of picture pixel (x, y). Outside the record it is
                // meaningless and is not used.
                const int n = (y - h.trimTop) * h.cellWidth + x - h.trimLeft;
                int expected = recorded ? vkf::grayForInk(file.record(code).ink(n))
                                        : qGray(before[std::size_t(code)].pixel(x, y));
                // The black pixel painted at the sheet's (0, 0): full ink, level 7, one row lower
                // in the picture because of the trim.
                if (code == 'A' && x == 0 && y == h.trimTop)
                    expected = vkf::grayForInk(7);
                // The pixel painted in the last recorded row, again moved down by the trim and
                // holding exactly the level painted.
                if (code == 'k' && x == 1 && y == low + h.trimTop)
                    expected = vkf::grayForInk(3);
                QCOMPARE(qGray(now.pixel(x, y)), expected);
            }
        }
        QCOMPARE(document.charAt(code).width, int(file.charWidth(code)));
    }
    // A single undo must remove both characters and bring back every picture as it was before the
    // sheet.
    document.undo();
    QVERIFY(!document.chars().hasCustom());
    for (int code = h.startChar; code < h.endChar; ++code)
        QCOMPARE(document.renderChar(code), before[std::size_t(code)]);
}

void BitmapWindowTest::sheetWithoutChangeOrOfAnotherLayout_data()
{
    // The window that reads the sheet is always at 8 points, so a sheet drawn at 8 fits its layout
    // and one drawn at 12 has larger cells.
    QTest::addColumn<int>("sheetSize");
    QTest::addColumn<bool>("refused");
    QTest::newRow("unedited") << 8 << false;
    QTest::newRow("of another cell") << 12 << true;
}

void BitmapWindowTest::sheetWithoutChangeOrOfAnotherLayout()
{
    QFETCH(int, sheetSize);
    QFETCH(bool, refused);
    // A second window draws the sheet, so the one under test is untouched until it reads the file.
    auto other = makeDejaVuWindow(sheetSize);
    const vkf::FontFileData file = parsed(MainWindowAccess(*other).document().fileBytes());
    const QImage sheet = drawSheet(file, vkf::sheetLayout(file, {file.header().startChar, file.header().endChar, 2, false}));
    const QString png = path(QStringLiteral("sheet-%1.png").arg(sheetSize));
    QVERIFY(sheet.save(png));

    auto window = makeDejaVuWindow(8);
    window->show();
    const Snapshot before = Snapshot::of(*window);
    DialogAnswerer answers;
    answers.acceptFile(png);
    if (refused)
        answers.closeError();
    triggerAction(*window, "readSheetAction");
    QVERIFY2(answers.unexpected().isEmpty(), qPrintable(answers.unexpected().join(", ")));
    QCOMPARE(answers.errorTexts().size(), refused ? 1 : 0);
    // Only the row of size 12 is refused, hence the fixed name in the expected text.
    if (refused)
        QVERIFY2(answers.errorTexts().first().contains(QStringLiteral("sheet-12.png: ")),
                 qPrintable(answers.errorTexts().first()));
    // Holds for both rows: the refused sheet changes nothing, and the unedited one must not even
    // leave an empty step in the history.
    QVERIFY(Snapshot::of(*window) == before);
}

// The size box of Terminus offers its strikes alone: a step goes to the
// next, a size typed to the nearest, and the cell is the strike's.
void BitmapWindowTest::sizeBoxStepsThroughStrikes()
{
    if (!terminusInstalled())
        QSKIP("Terminus (fonts-terminus-otb) is not installed");
    auto window = makeDejaVuWindow(8);
    MainWindowAccess access(*window);
    FontDocument &document = access.document();
    window->show();
    QSpinBox *box = access.ui().fontSizeSB;
    // The box's usual range, kept to check that an outline font gets it back.
    const int minimum = box->minimum();
    const int maximum = box->maximum();
    document.chooseFont(QFont(QStringLiteral("Terminus"), 12), false);
    QCOMPARE(strikeSizes(document.currentFont()), TerminusStrikes);
    QCOMPARE(box->value(), 12);
    QCOMPARE(box->minimum(), 12);
    QCOMPARE(box->maximum(), 32);

    // From 12 to 14: a plain step of one would give 13, which is no strike.
    box->stepUp();
    QCOMPARE(document.settings().pointSize, 14);
    QCOMPARE(box->value(), 14);
    box->stepDown();
    QCOMPARE(document.settings().pointSize, 12);

    QLineEdit *field = box->findChild<QLineEdit *>();
    box->setFocus();
    // Selected so that the typed digits replace the old size; Return then commits them.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("23"));
    QTest::keyClick(field, Qt::Key_Return);
    // 23 is as far from 22 as from 24, and the smaller strike wins.
    QCOMPARE(document.settings().pointSize, 22);
    QCOMPARE(box->value(), 22);

    box->stepUp();
    QCOMPARE(document.settings().pointSize, 24);
    QCOMPARE(document.cell().height(), 24);
    // The strike fixes the height of the whole cell; trimming still applies to what is exported,
    // so 24 less 2 gives 22.
    document.setField(FontDocument::Field::TrimBottom, 2);
    QCOMPARE(document.exportSettings().cellHeight(), 22);

    // The document itself keeps to the strikes.
    document.setPointSize(30);
    // Again a tie, between 28 and 32, that goes to the smaller; 99 lies beyond the last strike and
    // ends at 32.
    QCOMPARE(document.settings().pointSize, 28);
    document.setPointSize(99);
    QCOMPARE(document.settings().pointSize, 32);

    // An outline font lifts the limits: the old range returns and a step is one point again.
    document.chooseFont(dejaVuSans(10), false);
    QCOMPARE(box->minimum(), minimum);
    QCOMPARE(box->maximum(), maximum);
    box->stepUp();
    QCOMPARE(document.settings().pointSize, 11);
}

void BitmapWindowTest::fontDialogOffersStrikes_data()
{
    QTest::addColumn<QString>("family"); // of the font in use
    QTest::addColumn<int>("initial");
    QTest::addColumn<bool>("typed"); // Terminus typed into the family list
    QTest::addColumn<int>("shown");
    // The size shown is also the one chosen. The second row has the tie of 23 between 22 and 24;
    // the third changes the family inside the dialog, so the sizes must follow it.
    QTest::newRow("a strike") << "Terminus" << 24 << false << 24;
    QTest::newRow("between two") << "Terminus" << 23 << false << 22;
    QTest::newRow("typed over DejaVu Sans") << "DejaVu Sans" << 12 << true << 12;
}

void BitmapWindowTest::fontDialogOffersStrikes()
{
    QFETCH(QString, family);
    QFETCH(int, initial);
    QFETCH(bool, typed);
    QFETCH(int, shown);
    if (!terminusInstalled())
        QSKIP("Terminus (fonts-terminus-otb) is not installed");
    QWidget parent;
    QStringList sizes;
    QString field;
    // Set up before the dialog is opened, because chooseFontInDialog does not return until it
    // closes. The timer fires in the dialog's own event loop, while the captured locals still
    // exist.
    QTimer::singleShot(0, &parent, [&] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Lists and fields are told apart by their order in Qt's dialog: the first list holds the
        // families, the third the sizes, and the third field is the size typed.
        const QList<QListView *> lists = dialog->findChildren<QListView *>();
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        if (typed && !lists.isEmpty()) {
            // As a user types a family: the list's keyboard search.
            lists.at(0)->setFocus();
            QTest::keyClicks(lists.at(0), QStringLiteral("Terminus"));
        }
        // Guards the fixed positions. If the dialog were built otherwise, sizes would stay empty
        // and the comparison below would fail instead of reading out of range.
        if (lists.size() > 2 && fields.size() > 2) {
            for (int row = 0; row < lists.at(2)->model()->rowCount(); ++row)
                sizes << lists.at(2)->model()->index(row, 0).data().toString();
            field = fields.at(2)->text();
        }
        dialog->accept();
    });
    QFont chosen;
    QVERIFY(chooseFontInDialog(&parent, QFont(family, initial), &chosen));
    QStringList strikes;
    for (int strike : TerminusStrikes)
        strikes << QString::number(strike);
    // The whole list is compared, so a standard size that is no strike, such as 10 or 36, would
    // fail the test.
    QCOMPARE(sizes, strikes);
    QCOMPARE(field, QString::number(shown));
    QCOMPARE(chosen.family(), QStringLiteral("Terminus"));
    QCOMPARE(chosen.pointSize(), shown);
    // Its regular face: Terminus's is Medium, which Qt counts as bold.
    QVERIFY(QFontInfo(chosen).weight() < QFont::DemiBold);
}

// Provides main() with the application object that the widgets need. The .moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(BitmapWindowTest)
#include "tst_bitmapwindow.moc"
