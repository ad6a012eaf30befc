/*
 * Saves font files from the editor and checks them byte by byte against values the tests work out
 * themselves. Most tests build a window in DejaVu Sans, change its settings or characters, save,
 * and read the file back through the parser or as raw bytes; two tests also call the export
 * functions directly. Dialogs are answered by a helper that must be given its answers before the
 * save starts. The failure tests check that the document and the files on disk stay as they were.
 * The later tests cover drawing in helper threads, whose output must equal that of a single
 * thread.
 */
#include "ui_mainwindow.h"

#include "tests/support/dialoganswerer.h"
#include "core/fontfile/customload.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/exportwarmer.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/vkfformat.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "core/document/fontsettings.h"
#include "tests/support/fontfiles.h"
#include "tests/support/windowaccess.h"
#include "tests/support/testutil.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace {

// A save that writes nothing leaves the document as it was: the change made
// before it still unsaved, and no file at hand.
void checkNothingSaved(const FontDocument &document, const FontSettings &before)
{
    // A failing check returns from this helper only; the calling test runs on, though already
    // marked as failed.
    QVERIFY(document.settings() == before);
    // Holds because each caller sets the font size to 11 before it tries to save. Without such a
    // change there would be no unsaved state to keep.
    QVERIFY(document.isModified());
    QCOMPARE(document.fileName(), QString());
}

} // namespace

// QtTest runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void savedFile_data();
    void savedFile();
    void cancel();
    void replacesExistingFile();
    void refusedWithoutCell();
    void cellTooLarge_data();
    void cellTooLarge();
    void cannotCreate();
    void writeFailureKeepsOldFile();
    void descriptionNamesSpinBoxSize();
    void widestRangeAt99Points();
    void saveAndCloseWhileWarming();
    void drawnFromMeasuredShapes_data();
    void drawnFromMeasuredShapes();
    void loadWarmsForTheFilesFont();
};

void ExportTest::savedFile_data()
{
    // The rows give start, end (exclusive, so 170 stops at 169), five option flags, the trims as
    // top, bottom, left and right, and two spacings.
    addSettingsColumns();

    // 120..169 holds codes DejaVu Sans has and the C1 controls it lacks.
    QTest::newRow("plain, missing codes") << 120 << 170 << false << false << false << false
                                          << false << QList<int>{0, 0, 0, 0} << 0 << 0;
    // Trims of 1, 2, 1 and 1 make the saved cell three rows lower and two columns narrower than
    // the measured one.
    QTest::newRow("aa, sharpen, centred, trims")
            << 120 << 170 << true << false << true << false << true << QList<int>{1, 2, 1, 1} << 2
            << 1;
    // Codes 32 to 125 are printable ASCII, all in the font, so here no code may come out as
    // missing. This row and the next differ in merge, which also enters into the measured widths.
    QTest::newRow("proportional, aa without merge")
            << 32 << 126 << true << false << false << true << false << QList<int>{0, 1, 1, 1} << 1
            << 0;
    QTest::newRow("proportional, aa with merge")
            << 32 << 126 << true << true << false << true << true << QList<int>{1, 0, 1, 1} << 0
            << 3;
    QTest::newRow("proportional, no aa, missing codes")
            << 120 << 170 << false << false << false << true << false << QList<int>{0, 0, 2, 1}
            << 0 << 0;
}

void ExportTest::savedFile()
{
    const SavedSettings settings = fetchSettings();
    const int start = settings.start;
    const int end = settings.end;
    const OptionStates &options = settings.options;
    const QList<int> &trims = settings.trims;

    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    applySettings(ui, settings);
    // The expected cell width below is worked out from the row's trims, so the window must have
    // taken the value unchanged.
    QCOMPARE(ui.TrimRightSB->value(), trims[3]);

    const FontDocument &document = in.document();
    const QFont font = document.currentFont();
    // A raw font is one physical font without fallback, so supportsCharacter tells what DejaVu
    // Sans itself holds, not what could be drawn with the help of another font.
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    // Stays -1 where the font has every code of the range; the checks further down use that to
    // know which records to expect.
    int missing = -1;
    for (int c = start; c < end && missing < 0; ++c) {
        if (!raw.supportsCharacter(uint(c)))
            missing = c;
    }
    const int w = document.maxCharWidth();
    const int h = document.maxCharHeight();
    // A custom character the font has (edited bitmap, narrow width) and,
    // where the range holds one, one the font lacks (width past the cell).
    const int edited = start + 3;
    // The edited code must be one the font has, so that its status shows a custom bitmap taking
    // precedence over the font's glyph. With start 120 it is 123, with start 32 it is 35.
    QVERIFY(raw.supportsCharacter(uint(edited)));
    makeCustom(in.document(), edited, patternImage(w, h, 1), 2);
    if (missing >= 0)
        makeCustom(in.document(), missing, patternImage(w, h, 2), 300);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.vkf"));
    saveThroughDialog(*window, path);
    const QByteArray bytes = readFile(path);

    vkf::FontFileData file;
    QVERIFY(file.parse(bytes));
    const vkf::FontFileHeader &header = file.header();
    // The document's measured cell is untrimmed; the file holds what is left after the trims.
    const int cellWidth = w - trims[2] - trims[3];
    const int cellHeight = h - trims[0] - trims[1];
    QCOMPARE(int(header.cellWidth), cellWidth);
    QCOMPARE(int(header.cellHeight), cellHeight);
    QCOMPARE(int(header.startChar), start);
    QCOMPARE(int(header.endChar), end);
    QCOMPARE(int(header.spaceRight), settings.spaceRight);
    QCOMPARE(int(header.spaceBelow), settings.spaceBelow);
    QCOMPARE(int(header.borderLeft), document.borderLeft());
    QCOMPARE(int(header.borderTop), document.borderTop());
    // One bit per option. Antialias, sharpen and centre together give 0x01 + 0x08 + 0x10 = 0x19;
    // antialias with proportional gives 0x03.
    const int bits = (options.antialias ? 0x01 : 0) | (options.proportional ? 0x02 : 0)
                     | (options.merge ? 0x04 : 0) | (options.sharpen ? 0x08 : 0)
                     | (options.center ? 0x10 : 0);
    QCOMPARE(int(header.options), bits);
    QCOMPARE(header.description(), font.toString());
    QCOMPARE(int(header.trimTop), trims[0]);
    QCOMPARE(int(header.trimBottom), trims[1]);
    QCOMPARE(int(header.trimLeft), trims[2]);
    QCOMPARE(int(header.trimRight), trims[3]);
    QCOMPARE(qint64(bytes.size()), header.fileSize());
    // A header of 149 bytes, then for each code a status byte, a width byte and two pixels to a
    // byte, rounded up. A 7 by 9 cell has 63 pixels, so 32 bytes and a record of 34; 50 codes then
    // make 149 + 1700 = 1849 bytes.
    QCOMPARE(bytes.size(), 149 + (end - start) * (2 + (cellWidth * cellHeight + 1) / 2));

    bool sawMissing = false;
    for (int c = start; c < end; ++c) {
        const vkf::CharRecord record = file.record(c);
        const CharEntry &entry = document.charAt(c);
        // A custom bitmap makes a character exist even where the font has no glyph for it.
        const bool exists = entry.custom() || raw.supportsCharacter(uint(c));
        if (!exists) {
            sawMissing = true;
            // A missing character still takes up a full record, all zero, so that the place of
            // each record follows from its code alone.
            QCOMPARE(record.status, quint8(0));
            QCOMPARE(record.charWidth, quint8(0));
            QCOMPARE(record.pixels, QByteArray(record.pixels.size(), '\0'));
            continue;
        }
        // Status 3 marks a custom character, 1 one drawn from the font.
        QCOMPARE(record.status, quint8(entry.custom() ? 3 : 1));

        int width = cellWidth;
        if (options.proportional) {
            const int own = entry.custom() ? entry.width : measureGlyph(font, 8, c, options.merge).width();
            // The width is stored in one byte, so its low eight bits are taken first and the
            // result is then limited to the cell. The custom width 300 becomes 300 - 256 = 44, and
            // the cell width if that is smaller.
            width = qMin(own & 0xff, cellWidth);
        }
        QCOMPARE(int(record.charWidth), width);

        // The expected glyph is drawn in the full, untrimmed cell; the trims come in only when its
        // pixels are read below.
        const QImage image = entry.custom() ? entry.image
                                            : renderGlyph(font, 8, c, w, h, options.antialias,
                                                          options.merge, options.sharpen);
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                // Pixels are numbered row by row across the trimmed cell: in a cell 7 wide, column
                // 2 of row 3 is number 23.
                const int n = cellWidth * y + x;
                // Saved pixel (0, 0) is the image's pixel at (left trim, top trim). Inks are
                // compared, not colours, since the file keeps only ink levels.
                QCOMPARE(record.ink(n), vkf::inkLevel(image.pixel(trims[2] + x, trims[0] + y)));
            }
        }
        // With an odd number of pixels the last byte holds a single one, in its high half; the low
        // half must be zero.
        if ((cellWidth * cellHeight) % 2 == 1)
            QCOMPARE(quint8(record.pixels.back()) & 0x0f, 0);
    }
    // The first missing code was made custom above, so a row with missing codes passes only if its
    // range holds at least one more.
    QCOMPARE(sawMissing, missing >= 0);
    QCOMPARE(file.record(edited).status, quint8(3));
    // The export leaves the store as it was.
    QCOMPARE(document.chars().customCount(), missing >= 0 ? 2 : 1);
    // No busy cursor may be left on the window once the save has returned.
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void ExportTest::cancel()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    // Makes the document modified, so that the last check can tell a cancelled save from one that
    // cleared the unsaved state.
    in.ui().fontSizeSB->setValue(11);
    const FontSettings before = in.document().settings();
    QTemporaryDir dir;

    // Answers are queued before the export is started, as the dialogs open while that call runs.
    // Afterwards, nothing unexpected and nothing pending means that exactly the foreseen dialogs
    // appeared.
    DialogAnswerer answers;
    answers.cancelFile(dir.filePath(QStringLiteral("out.vkf")));
    in.exportToFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.fileDialogs().size(), 1);
    QCOMPARE(answers.errorTexts(), QStringList());
    // Cancelling must not leave even an empty file behind under the name that was offered.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    checkNothingSaved(in.document(), before);
}

void ExportTest::replacesExistingFile()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.vkf"));
    const QString existing = dir.filePath(QStringLiteral("existing.vkf"));
    saveThroughDialog(*window, fresh);
    const QByteArray expected = readFile(fresh);
    // More than the 149 bytes of the header, so the comparison below covers character records too.
    QVERIFY(expected.size() > 149);

    // Longer than the new file, so that an append or a write without
    // truncation would show.
    QVERIFY(writeFile(existing, QByteArray(expected.size() * 3, 'Z')));
    saveThroughDialog(*window, existing, true);
    // The same unchanged document saved twice gives the same bytes, so the fresh file serves as
    // the expected content of the replaced one.
    QCOMPARE(readFile(existing), expected);
    // Only the two named files may remain, with no temporary file beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QStringLiteral("existing.vkf"), QStringLiteral("fresh.vkf")}));
}

void ExportTest::refusedWithoutCell()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    in.ui().fontSizeSB->setValue(11);
    const QRawFont raw = QRawFont::fromFont(in.document().currentFont(), QFontDatabase::Any);
    // The premise of the test: the font has none of these 64 codes. If it had one, there would be
    // a cell and the save would go ahead.
    for (int c = 0x4e00; c < 0x4e40; ++c)
        QVERIFY(!raw.supportsCharacter(uint(c)));
    setRange(in.ui(), 0x4e00, 0x4e40);
    // A width of -1 is how the document says that no character in the range gave it a cell.
    QCOMPARE(in.document().maxCharWidth(), -1);
    // Taken after the range is changed, so that the final check compares with the state right
    // before the save.
    const FontSettings before = in.document().settings();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("existing.vkf"));
    const QByteArray old("an earlier file the user keeps");
    QVERIFY(writeFile(path, old));

    // Refused before the destination is asked for: the error window only.
    DialogAnswerer answers;
    answers.closeError();
    in.exportToFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // The error window is the only one seen, which shows that no file dialog came before it.
    QCOMPARE(answers.seen(), QStringList(QStringLiteral("QErrorMessage")));
    QCOMPARE(answers.errorTexts(),
             QStringList(QStringLiteral("The font has no character in the selected range, so there "
                                        "is nothing to save.")));
    QCOMPARE(readFile(path), old);
    checkNothingSaved(in.document(), before);
}

void ExportTest::cellTooLarge_data()
{
    // The limit applies to the cell after trimming: 256 columns less a right trim of 1 leave 255,
    // which is accepted, while 256 untrimmed is refused.
    QTest::addColumn<QSize>("cell");
    QTest::addColumn<int>("trimRight");
    QTest::addColumn<bool>("refused");

    QTest::newRow("too wide") << QSize(256, 9) << 0 << true;
    QTest::newRow("too tall") << QSize(8, 300) << 0 << true;
    // A trimmed width of 255 the header still holds.
    QTest::newRow("256 wide, trimmed to 255") << QSize(256, 9) << 1 << false;
}

// No DejaVu glyph is this large at a point size the editor allows: the
// settings a document would give a save for such a cell.
void ExportTest::cellTooLarge()
{
    QFETCH(QSize, cell);
    QFETCH(int, trimRight);
    QFETCH(bool, refused);

    FontSettings wanted;
    wanted.font = dejaVuSans(8);
    wanted.startChar = 65;
    wanted.endChar = 127;
    wanted.trims.right = trimRight;
    const FontSettings settled = settledSettings(wanted, cell);
    // The trim must come through settling unchanged, or the row trimmed to 255 would not test the
    // limit.
    QCOMPARE(settled.trims.right, trimRight);
    const vkf::ExportSettings settings = exportSettingsOf(settled, cell);
    QCOMPARE(vkf::exportProblem(settings),
             refused ? vkf::ExportProblem::CellTooLarge : vkf::ExportProblem::None);
    if (refused)
        return;
    vkf::FontFileData file;
    // With no character store passed, every record comes from the font alone.
    QVERIFY(file.parse(vkf::exportFontFile(settings, nullptr)));
    QCOMPARE(int(file.header().cellWidth), 255);
    // The end code is exclusive: 127 - 65 = 62 codes.
    QCOMPARE(file.header().codeCount(), 62);
}

void ExportTest::cannotCreate()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    in.ui().fontSizeSB->setValue(11);
    const FontSettings before = in.document().settings();
    QTemporaryDir dir;
    // None of these folders exists, so the failure comes when the file is created, after the
    // dialog has already accepted the path.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/out.vkf"));

    DialogAnswerer answers;
    answers.acceptFile(path);
    answers.closeError();
    in.exportToFile();
    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    // The sentence, then which file and why.
    QCOMPARE(answers.errorTexts(),
             QStringList(QStringLiteral("Could not create the specified file for writing.\n"
                                        "Could not create out.vkf: no such file or directory.")));
    // A new window each time: its "show this message again" box would keep nothing.
    QCOMPARE(answers.errorsOfferingAgain(), QList<bool>{false});
    QVERIFY(!QFile::exists(path));
    // Although a destination was chosen, the failed save must not give the document its name.
    checkNothingSaved(in.document(), before);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void ExportTest::writeFailureKeepsOldFile()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("existing.vkf"));
    const QByteArray old("an earlier file the user keeps");
    QVERIFY(writeFile(path, old));

    // A file size limit stands in for a full disk: writes past it fail
    // (with the signal ignored) instead of killing the process.
    rlimit saved{};
    // The old limit is kept because it applies to the whole process and has to be put back for the
    // tests that follow.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Ignored, it lets the write return an error instead,
    // which the save then reports as "file too large".
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for the 149-byte header but not for the whole file. Only the soft limit is lowered,
    // since an unprivileged process could not raise a lowered hard limit again.
    small.rlim_cur = 512;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    DialogAnswerer answers;
    answers.acceptFile(path);
    // Confirms replacing the existing file; the error window comes only after that.
    answers.pressButton(QMessageBox::Yes);
    answers.closeError();
    in.exportToFile();

    // Limit and signal handler are restored before any result is checked: a failing check returns
    // from the test at once and would leave both in force for the later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(answers.unexpected(), QStringList());
    QCOMPARE(answers.pending(), 0);
    QCOMPARE(answers.errorTexts(),
             QStringList(QStringLiteral("Could not write the font file. The file is left as it was.\n"
                                        "Could not write existing.vkf: file too large.")));
    QCOMPARE(readFile(path), old);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList(QStringLiteral("existing.vkf")));
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void ExportTest::descriptionNamesSpinBoxSize()
{
    // A font chosen at 11 points, then the size box set to 8.
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    in.document().chooseFont(dejaVuSans(11), false);
    // The box has followed the chosen font, so setting it to 8 next is a real change of size.
    QCOMPARE(in.ui().fontSizeSB->value(), 11);
    in.ui().fontSizeSB->setValue(8);
    QCOMPARE(in.document().currentFont().pointSize(), 8);

    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.vkf"));
    const QString second = dir.filePath(QStringLiteral("second.vkf"));
    saveThroughDialog(*window, first);
    saveThroughDialog(*window, second);

    vkf::FontFileData file;
    // The size is read back from the saved description, not from the document, as the description
    // is what a later load has to go by.
    QVERIFY(file.parse(readFile(first)));
    QFont described;
    QVERIFY(described.fromString(file.header().description()));
    QCOMPARE(described.pointSize(), 8);
    QCOMPARE(described.family(), QStringLiteral("DejaVu Sans"));
    // Saving changes nothing that the next save writes.
    QCOMPARE(readFile(second), readFile(first));

    // Settings whose font still carries another size are described at their point size.
    FontSettings settings;
    settings.font = dejaVuSans(11);
    // The font says 11 and the separate point size says 8; the description has to follow the
    // latter.
    settings.pointSize = 8;
    QVERIFY(described.fromString(exportSettingsOf(settings, QSize(8, 9)).description));
    QCOMPARE(described.pointSize(), 8);
}

// The largest file the editor makes, over a gigabyte: streamed out, it
// holds the bytes each record has alone, and reads back the custom
// characters' images.
void ExportTest::widestRangeAt99Points()
{
    constexpr int Points = 99;
    auto window = makeDejaVuWindow(Points);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    ui.antialiasCB->setChecked(true);
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);
    // The end is exclusive, so this covers codes 32 to 65534, or 65503 records.
    setRange(ui, 32, 65535);
    const int width = in.document().maxCharWidth();
    const int height = in.document().maxCharHeight();
    // Guards the scale of the test: a cell of just 151 by 101 already needs 7628 bytes a record,
    // close to 500 million bytes in all.
    QVERIFY(width > 150 && height > 100);
    // Custom in 8-bit gray and in colour, one where the font has nothing.
    QImage grays(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grays.setPixel(x, y, qRgb((x * y) % 256, (x * y) % 256, (x * y) % 256));
    const QMap<int, QImage> customs{{'A', compactGlyph(grays)},
                                    {0x4E00, patternImage(width, height, 7)},
                                    {65534, patternImage(width, height, 9)}};
    // The own width of 5 must not reach the file: the save is not proportional, so the records
    // expected below carry the cell's width.
    for (auto it = customs.begin(); it != customs.end(); ++it)
        makeCustom(in.document(), it.key(), it.value(), 5);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("widest-99.vkf"));
    // No answer is queued: the path is passed in directly, so no dialog is expected. An error
    // window would show up in errorTexts.
    DialogAnswerer answers;
    in.saveFontFile(path);
    QCOMPARE(answers.errorTexts(), QStringList());

    vkf::FontFileData saved;
    QVERIFY(saved.open(path));
    const vkf::FontFileHeader &h = saved.header();
    QCOMPARE(int(h.cellWidth), width);
    QCOMPARE(int(h.cellHeight), height);
    QCOMPARE(int(h.startChar), 32);
    QCOMPARE(int(h.endChar), 65535);
    QCOMPARE(saved.size(), h.fileSize());

    // Each record as one drawing and one packing make it, code by code.
    const QFont font = in.document().currentFont();
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    // The three flags repeat the antialias, merge and sharpen boxes ticked above; they must agree
    // for the records to match.
    GlyphRenderer renderer(font, Points, width, height, true, true, true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // From here the file is read one record at a time in code order, which avoids holding all of
    // it in memory.
    QVERIFY(file.seek(vkf::HeaderSize));
    const QByteArray empty(h.recordSize(), '\0');
    int characters = 0;
    for (int code = 32; code < 65535; ++code) {
        const QByteArray record = file.read(h.recordSize());
        QByteArray expected;
        // Custom characters are looked up first, because 'A' is in the font as well and its custom
        // image must win.
        if (customs.contains(code))
            vkf::appendRecord(expected, vkf::StatusCustom, quint8(width), customs[code], 0, 0, width, height);
        else if (raw.supportsCharacter(uint(code)))
            vkf::appendRecord(expected, vkf::StatusFromFont, quint8(width), renderer.render(code), 0,
                              0, width, height);
        else
            expected = empty;
        characters += expected == empty ? 0 : 1;
        if (record != expected)
            QFAIL(qPrintable(QStringLiteral("record of code %1 differs").arg(code)));
    }
    // Without this floor, a file of empty records would match if the font were found to have next
    // to nothing.
    QVERIFY(characters > 5000);
    // Nothing may follow the last record.
    QVERIFY(file.read(1).isEmpty());

    // Loaded into another window: the three custom characters, as their
    // ink levels read back.
    auto other = makeDejaVuWindow(8);
    MainWindowAccess back(*other);
    back.loadFontFile(path);
    QCOMPARE(answers.errorTexts(), QStringList());
    // Only the custom characters come back as stored images; those drawn from the font do not
    // count.
    QCOMPARE(back.document().chars().customCount(), 3);
    for (auto it = customs.begin(); it != customs.end(); ++it) {
        const CharEntry &entry = back.document().charAt(it.key());
        QVERIFY(entry.custom());
        // Images come back as 8-bit gray whatever format they had before the save, even those set
        // in colour.
        QCOMPARE(entry.image.format(), QImage::Format_Grayscale8);
        QCOMPARE(entry.image.size(), QSize(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The file keeps an ink level of four bits per pixel, so the original shade is
                // lost. The expected gray is therefore the original pixel taken to its ink level
                // and back.
                const int gray = vkf::grayForInk(vkf::inkLevel(it.value().pixel(x, y)));
                if (entry.image.pixel(x, y) != qRgb(gray, gray, gray))
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of code %3").arg(x).arg(y).arg(it.key())));
            }
        }
    }
}

// The helper threads draw in the background after a change; a save right
// after a further change, and closing the window, stop that drawing first.
void ExportTest::saveAndCloseWhileWarming()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    Ui_MainWindow &ui = in.ui();
    FontDocument &document = in.document();
    // A fixed number of helpers, so that the background drawing takes place whatever the number of
    // processor cores.
    document.saveHelpers().setMaxThreadCount(3);
    ui.antialiasCB->setChecked(true);
    ui.mergeAACB->setChecked(true);
    ui.darkenCB->setChecked(true);
    setRange(ui, 32, 65535);
    // Polls while events are handled, since the drawing starts some time after the change. The
    // next change then falls into drawing that is under way.
    QTRY_VERIFY(document.warmer().running());

    ui.fontSizeSB->setValue(9);
    // Checked straight after the change, with no events handled in between: warming up must
    // already be reported.
    QVERIFY(document.warmingUp());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("warming.vkf"));
    DialogAnswerer answers;
    in.saveFontFile(path);
    QCOMPARE(answers.errorTexts(), QStringList());
    vkf::ExportSettings settings = document.exportSettings();
    // The new size must already be in the settings, or the expected file would be made for the old
    // one.
    QCOMPARE(settings.pointSize, 9);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The expected bytes are made here without helpers. Glyphs left over from the drawing at size
    // 8 would show as a difference.
    QVERIFY(saved.readAll() == vkf::exportFontFile(settings, document.chars().data()));

    ui.fontSizeSB->setValue(10);
    QTRY_VERIFY(document.warmer().running());
    // Destroys the window while helpers are drawing; the test passes if this neither crashes nor
    // hangs. The references taken from the window must not be used after this line.
    window.reset();
}

void ExportTest::drawnFromMeasuredShapes_data()
{
    // The rows vary face, size and drawing options, as each can change how a glyph is shaped or
    // filled; the sizes 64 and 65 lie on either side of the glyph cache's limit.
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("antialias");
    QTest::addColumn<bool>("merge");
    QTest::addColumn<bool>("sharpen");
    QTest::addColumn<bool>("proportional");
    const QString sans = QStringLiteral("DejaVu Sans");
    const QString serif = QStringLiteral("DejaVu Serif");
    const QString mono = QStringLiteral("DejaVu Sans Mono");
    // 65 and 99 points lie above Qt's glyph cache: filled as paths.
    QTest::newRow("sans 8 aa merge sharpen") << sans << 8 << true << true << true << false;
    QTest::newRow("sans 8 plain") << sans << 8 << false << false << false << false;
    QTest::newRow("sans 32 aa merge proportional") << sans << 32 << true << true << false << true;
    QTest::newRow("sans 64 aa merge sharpen") << sans << 64 << true << true << true << false;
    QTest::newRow("sans 65 aa merge") << sans << 65 << true << true << false << false;
    QTest::newRow("sans 99 aa merge sharpen") << sans << 99 << true << true << true << false;
    QTest::newRow("serif 8 aa proportional") << serif << 8 << true << false << false << true;
    QTest::newRow("serif 32 plain proportional") << serif << 32 << false << false << false << true;
    QTest::newRow("serif 99 aa merge sharpen") << serif << 99 << true << true << true << false;
    QTest::newRow("mono 8 aa merge sharpen") << mono << 8 << true << true << true << false;
    QTest::newRow("mono 64 plain") << mono << 64 << false << false << false << false;
    QTest::newRow("mono 99 aa sharpen proportional") << mono << 99 << true << false << true << true;
}

// A save of glyphs that measuring the cell shaped (in several threads),
// drawn in several threads, is byte for byte the save that shapes every
// character itself in one thread, and each sampled record is the one
// drawing that character alone makes.
void ExportTest::drawnFromMeasuredShapes()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    QFETCH(bool, antialias);
    QFETCH(bool, merge);
    QFETCH(bool, sharpen);
    QFETCH(bool, proportional);
    FontSettings s;
    s.font = recordedFont(bookFont(family, points), points);
    // Makes sure the requested face is usable before its output is compared with itself.
    QVERIFY(fontHas(s.font, 'A'));
    s.pointSize = points;
    s.startChar = 32;
    s.endChar = 65535;
    s.antialias = antialias;
    s.merge = merge;
    s.sharpen = sharpen;
    s.proportional = proportional;
    // The face's transform left at a subpixel offset, as a window leaves it.
    drawSmallTextAtFraction();

    QThreadPool helpers;
    vkf::keepExportHelpers(helpers);
    // One helper at least, so that the threaded path is taken even where the pool has been left
    // with none.
    if (helpers.maxThreadCount() < 1)
        helpers.setMaxThreadCount(1);
    std::shared_ptr<ShapedGlyphs> shapes;
    // Fills shapes as a by-product of measuring, sharing the work with the helpers; the call after
    // it measures the same range without either.
    const MeasuredCell measured =
        measureCellOf(s.font, points, s.startChar, s.endChar, antialias, {}, shapes, &helpers);
    const MeasuredCell plainCell = measureCellOf(s.font, points, s.startChar, s.endChar, antialias);
    QCOMPARE(measured.size, plainCell.size);
    // The codes must agree as well as the size: where several characters are equally wide or tall,
    // the threads have to settle on the same one as the plain pass.
    QCOMPARE(measured.widestCode, plainCell.widestCode);
    QCOMPARE(measured.tallestCode, plainCell.tallestCode);
    QVERIFY(shapes);

    vkf::ExportSettings plain = exportSettingsOf(s, measured.size);
    vkf::ExportSettings shaped = plain;
    // The only difference between the two settings, so any difference in the bytes comes from the
    // shapes or the threads.
    shaped.shapes = shapes;
    // The drawing takes the shapes: they are the save's font's, and hold 'A'.
    quint32 glyph = 0;
    QPointF offset;
    // Without these checks, equal files could also mean that the shapes were passed over and both
    // saves did their own shaping.
    QVERIFY(shapes->madeFor(glyphFont(shaped.font, points, antialias)));
    QVERIFY(shapes->find('A', &glyph, &offset));
    const QByteArray bytes = vkf::exportFontFile(plain, nullptr);
    QCOMPARE(vkf::exportFontFile(shaped, nullptr, &helpers), bytes);

    const vkf::FontFileHeader h = vkf::exportHeader(plain);
    const int width = measured.size.width();
    const int height = measured.size.height();
    int sampled = 0;
    // Each seventh code is enough here: the whole files were compared above, and this ties them to
    // glyphs drawn one at a time.
    for (int code = s.startChar; code < s.endChar; code += 7) {
        if (!fontHas(s.font, code))
            continue;
        // A proportional save stores the glyph's own measured width, any other the cell's.
        const int own = proportional ? measureGlyph(s.font, points, code, merge).width() : width;
        QByteArray expected;
        vkf::appendRecord(expected, vkf::StatusFromFont, quint8(qMin(own & 0xff, width)),
                          renderGlyph(s.font, points, code, width, height, antialias, merge, sharpen),
                          0, 0, width, height);
        // Records lie in code order behind the header, so code 39 starts seven records in. The
        // product is taken in 64 bits because such files can exceed a gigabyte.
        const qint64 at = vkf::HeaderSize + qint64(code - s.startChar) * h.recordSize();
        if (bytes.mid(at, h.recordSize()) != expected)
            QFAIL(qPrintable(QStringLiteral("record of code %1 differs").arg(code)));
        ++sampled;
    }
    // Keeps the loop from passing by having skipped nearly all codes as missing.
    QVERIFY(sampled > 300);
}

// A load of a file of the same settings brings the font anew: the helpers
// are to draw it in the background, and a save before they are done writes
// the file as it was loaded.
void ExportTest::loadWarmsForTheFilesFont()
{
    auto window = makeDejaVuWindow(8);
    MainWindowAccess in(*window);
    FontDocument &document = in.document();
    document.saveHelpers().setMaxThreadCount(3);
    in.ui().antialiasCB->setChecked(true);
    setRange(in.ui(), 32, 2000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("again.vkf"));
    // The drawing for the first settings has to finish, so that any warming seen after the load is
    // due to the load.
    QTRY_VERIFY_WITH_TIMEOUT(!document.warmingUp(), 20000);
    QVERIFY(in.saveFontFile(path));
    const QByteArray first = readFile(path);
    // The save itself must not set the helpers going again.
    QVERIFY(!document.warmingUp());

    QVERIFY(in.loadFontFile(path));
    // The settings are the same as before the load, yet the glyphs count as still to be drawn
    // because the font was brought anew.
    QVERIFY(document.warmingUp());
    QVERIFY(in.saveFontFile(path));
    // The save went to the same path as the load, so the file now holds what was written while
    // warming was still pending.
    QVERIFY(readFile(path) == first);
    // Neither the load nor the save after it may leave the document with unsaved changes.
    QVERIFY(!document.isModified());
    // The save must not stop the warming for good: it still has to come to an end.
    QTRY_VERIFY_WITH_TIMEOUT(!document.warmingUp(), 20000);
}

// Supplies main, which creates the application and runs the class. The moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ExportTest)
#include "tst_export.moc"
