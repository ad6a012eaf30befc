// Bitmap fonts in and out: the strikes of installed fonts without outlines,
// BDF and PCF import checked against FreeType, BDF export, the sheet read
// back, and the vkftool commands that reach them.

#include "core/document/characterset.h"
#include "core/document/fontdocument.h"
#include "core/document/fontsettings.h"
#include "core/fontfile/bdfexport.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/savepipeline.h"
#include "core/fontfile/sheet.h"
#include "core/fontfile/vkfformat.h"
#include "core/lcd/sheetimage.h"
#include "core/render/cellmeasure.h"
#include "core/render/glyph.h"
#include "core/render/strikes.h"
#include "tests/support/filecompare.h"
#include "tests/support/testfonts.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H

#include <cstring>
#include <functional>
#include <vector>

namespace {

// ---- Test fonts written here.

struct BdfGlyph
{
    // The box is width by height pixels, its lower left corner at (x, y) from the origin on the
    // baseline, y upwards, as BBX counts. The arguments of value count from the box's top left
    // corner instead, y downwards.
    int code = 0;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    int dwidth = -1; // -1: no DWIDTH line
    std::function<int(int x, int y)> value; // 0 .. 2^bpp - 1
};

// The input of bdfText(). The default family must stay the one testFamily() asks for, since the
// strikes registered by initTestCase() carry it.
struct BdfSpec
{
    QByteArray family = "Vkf Test Pixel";
    int pixelSize = 8;
    int bpp = 1;
    int ascent = 7;
    int descent = 2;
    QByteArray spacing = "P";
    std::vector<BdfGlyph> glyphs;
};

// Writes the spec out as BDF text, deriving the font bounding box, the glyph count and the
// scalable widths itself, so a spec cannot contradict itself there. Tests that need a
// contradiction edit the finished text.
QByteArray bdfText(const BdfSpec &s)
{
    // The font box is the union of all glyph boxes with the span from descent to ascent, and it
    // always includes x = 0. testStrike(8) gives 0 to 7 across and -2 to 6 upwards, written as "7
    // 8 0 -2".
    int left = 0, right = 0, bottom = -s.descent, top = s.ascent;
    for (const BdfGlyph &g : s.glyphs) {
        left = qMin(left, g.x);
        right = qMax(right, g.x + g.width);
        bottom = qMin(bottom, g.y);
        top = qMax(top, g.y + g.height);
    }
    QByteArray out = "STARTFONT 2.1\nFONT -test-" + s.family + "-Medium-R-Normal--" + QByteArray::number(s.pixelSize)
                     + "-0-72-72-P-0-ISO10646-1\nSIZE " + QByteArray::number(s.pixelSize) + " 72 72";
    // The depth is a fourth number on the SIZE line; a font of one bit a pixel goes without it.
    if (s.bpp != 1)
        out += ' ' + QByteArray::number(s.bpp);
    out += "\nFONTBOUNDINGBOX " + QByteArray::number(right - left) + ' ' + QByteArray::number(top - bottom) + ' '
           + QByteArray::number(left) + ' ' + QByteArray::number(bottom) + '\n';
    out += "STARTPROPERTIES 7\nFAMILY_NAME \"" + s.family + "\"\nPIXEL_SIZE " + QByteArray::number(s.pixelSize)
           + "\nFONT_ASCENT " + QByteArray::number(s.ascent) + "\nFONT_DESCENT " + QByteArray::number(s.descent)
           + "\nSPACING \"" + s.spacing + "\"\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n";
    out += "CHARS " + QByteArray::number(qsizetype(s.glyphs.size())) + '\n';
    for (const BdfGlyph &g : s.glyphs) {
        out += "STARTCHAR g" + QByteArray::number(g.code) + "\nENCODING " + QByteArray::number(g.code) + '\n';
        // SWIDTH is in thousandths of the size: an advance of 5 pixels at 8 pixels gives 625. A
        // dwidth of -1 leaves out both lines, which leaves the advance for the importer to choose.
        if (g.dwidth >= 0)
            out += "SWIDTH " + QByteArray::number(g.dwidth * 1000 / s.pixelSize) + " 0\nDWIDTH "
                   + QByteArray::number(g.dwidth) + " 0\n";
        out += "BBX " + QByteArray::number(g.width) + ' ' + QByteArray::number(g.height) + ' '
               + QByteArray::number(g.x) + ' ' + QByteArray::number(g.y) + "\nBITMAP\n";
        // Rows are padded to whole bytes: 5 pixels of 2 bits take 10 bits, so (10 + 7) / 8 = 2
        // bytes, or four hexadecimal digits.
        const int bytes = (g.width * s.bpp + 7) / 8;
        for (int y = 0; y < g.height; ++y) {
            QByteArray row(bytes, '\0');
            for (int x = 0; x < g.width; ++x) {
                const int bit = x * s.bpp;
                // The leftmost pixel takes the highest bits. At 2 bits a pixel, x = 1 starts at
                // bit 2 and is shifted by 8 - 2 - 2 = 4, so level 3 sets 0x30. The depth has to
                // divide 8, or a pixel would straddle two bytes.
                row[bit / 8] = char(uchar(row[bit / 8]) | (g.value(x, y) << (8 - s.bpp - bit % 8)));
            }
            out += row.toHex().toUpper() + '\n';
        }
        out += "ENDCHAR\n";
    }
    return out + "ENDFONT\n";
}

// A strike of the test family: every code of 32..126, proportional, the
// pixels differing by code and size.
BdfSpec testStrike(int pixels, int bpp = 1)
{
    BdfSpec s;
    s.pixelSize = pixels;
    s.bpp = bpp;
    // The two add up to the strike's pixels, so the cell is as high as the strike: 6 and 2 for 8
    // pixels, 9 and 2 for 11, 12 and 4 for 16.
    s.ascent = pixels - pixels / 4;
    s.descent = pixels / 4;
    const int top = (1 << bpp) - 1;
    // The codes are added without a gap, so the glyph of a code stands at index code - 32, which
    // the tests rely on when they look one up.
    for (int code = 32; code < 127; ++code) {
        BdfGlyph g;
        g.code = code;
        // For 'A' (65) at 8 pixels this gives a box of 6 by 6 at (1, -1) and an advance of 8. The
        // advance exceeds the width by at least 1 and x is at most 1, so the ink stays within it.
        // The top of the box is one row below the ascent for each code, as y + height comes to
        // ascent - 1.
        g.width = pixels / 2 + code % 3;
        g.height = pixels - 1 - code % 2;
        g.x = code % 5 == 0 ? 1 : 0;
        g.y = -s.descent + code % 2;
        g.dwidth = g.width + 1 + code % 2;
        // Three levels occur in the deeper strikes: full, half and none. At 4 bits, pixel (0, 0)
        // of code 65 gets 15 / 2 = 7, since 65 % 3 is 2 and 65 % 4 is 1.
        g.value = [code, top](int x, int y) { return (x + 2 * y + code) % 3 == 0 ? top : ((x * y + code) % 4 == 1 ? top / 2 : 0); };
        if (bpp == 1)
            g.value = [code](int x, int y) { return (x + 2 * y + code) % 3 == 0 ? 1 : 0; };
        s.glyphs.push_back(g);
    }
    return s;
}

// Kept in ascending order, as strikeSizes() is compared with this list directly. The midpoints,
// 9.5 and 13.5, are not whole, so a whole size has one nearest strike and never a tie.
const QList<int> TestStrikes = {8, 11, 16};

// The family name has to equal the default of BdfSpec, under which initTestCase() registers the
// strikes.
QFont testFamily(int pointSize)
{
    return QFont(QStringLiteral("Vkf Test Pixel"), pointSize);
}

// Terminus is the one font with several strikes in a single face that the tests use; where it is
// missing, the checks on it are left out and the rest still run.
bool terminusInstalled()
{
    return QFontDatabase::families().contains(QStringLiteral("Terminus"));
}

// ---- FreeType's own reading, beside the library's.

struct FtFace
{
    // FreeType reads a memory face from the caller's buffer for as long as the face lives, so the
    // struct keeps its own bytes. They are destroyed only after the destructor's body has released
    // the face.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    QByteArray bytes;
    explicit FtFace(const QByteArray &data) : bytes(data)
    {
        FT_Init_FreeType(&library);
        // FreeType returns 0 for success. On an error face stays null, and a test has to check it
        // before it calls glyph(), which uses the face without asking.
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(bytes.constData()), FT_Long(bytes.size()), 0,
                               &face))
            face = nullptr;
        // A bitmap face needs a strike selected before a glyph can be loaded. A BDF or PCF here
        // has just the one; a face with more needs another FT_Select_Size afterwards, as
        // terminusStrikes() does.
        if (face)
            FT_Select_Size(face, 0);
    }
    ~FtFace()
    {
        // The face goes before the library that owns it, since closing the library ends what is
        // still open in it.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // The glyph's levels as FreeType gives them, each spread over 0..maximum.
    bool glyph(int code, int maximum, QRect *box, std::vector<int> *levels, int *advance)
    {
        // On failure the outputs are left untouched, so a caller that ignores the result would
        // compare the previous glyph's values.
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT))
            return false;
        // The conversion turns any depth into one byte a pixel without stretching the levels: a
        // one-bit glyph holds 0 and 1, a four-bit one 0 to 15, and num_grays tells which. FreeType
        // counts bitmap_top upwards from the baseline, so the box takes it negated to have y run
        // downwards, and the advance comes in 64ths of a pixel.
        FT_Bitmap converted;
        FT_Bitmap_Init(&converted);
        FT_Bitmap_Convert(library, &face->glyph->bitmap, &converted, 1);
        *box = QRect(face->glyph->bitmap_left, -face->glyph->bitmap_top, int(converted.width), int(converted.rows));
        *advance = int(face->glyph->advance.x >> 6);
        // The highest level of the converted bitmap. The levels are scaled by it and rounded to
        // the nearest: level 2 of 3, spread over 0..7, is (2 * 7 * 2 + 3) / 6 = 5, for an exact
        // 4.67.
        const int top = int(converted.num_grays) - 1;
        levels->clear();
        for (unsigned y = 0; y < converted.rows; ++y)
            for (unsigned x = 0; x < converted.width; ++x)
                levels->push_back((converted.buffer[y * unsigned(converted.pitch) + x] * maximum * 2 + top) / (2 * top));
        // The converted pixels were allocated by the library and are not part of the glyph slot,
        // so they have to be released here.
        FT_Bitmap_Done(library, &converted);
        return true;
    }
};

// A file that cannot be opened reads as empty. importRefusals() uses that to notice a font that is
// not installed.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure too. The file is closed on return, so a tool started next finds
// all the bytes in it.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// vkftool run on arguments, with what it said.
int runTool(const QStringList &arguments, QByteArray *err = nullptr, QByteArray *out = nullptr)
{
    // Waits up to two minutes, then hands over the output streams the caller gave a place for.
    // Null for err or out means that stream is not wanted.
    QProcess tool;
    tool.start(QStringLiteral(VKFTOOL_PATH), arguments);
    tool.waitForFinished(120000);
    if (err)
        *err = tool.readAllStandardError();
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitCode();
}

// ---- Font files made as the editor saves them.

struct FileSpec
{
    // size goes into the settings as the point size of its own, apart from the size the font
    // carries. end is one past the last code, so the defaults cover 32 to 126.
    QFont font;
    int size = 8;
    int start = 32;
    int end = 127;
    bool antialias = false;
    bool merge = false;
    bool sharpen = false;
    bool proportional = false;
    bool center = false;
    LcdTrims trims;
    int spaceRight = 0;
    int spaceBelow = 0;
    QList<int> customCodes; // made custom, with every level
};

// Goes from settings to file bytes without a window or a document: the settings are limited, the
// cell is measured, the settings are settled for that cell, and the export gets the custom
// characters beside them.
QByteArray makeFile(const FileSpec &f)
{
    FontSettings s;
    s.font = f.font;
    s.pointSize = f.size;
    s.startChar = f.start;
    s.endChar = f.end;
    s.antialias = f.antialias;
    s.merge = f.merge;
    s.sharpen = f.sharpen;
    s.proportional = f.proportional;
    s.center = f.center;
    s.trims = f.trims;
    s.spaceRight = f.spaceRight;
    s.spaceBelow = f.spaceBelow;
    // Limited before measuring, since the range and size that measureCell() gets are the limited
    // ones. settledSettings() takes the measured cell and so can only follow it.
    s = limitedSettings(s);
    const QSize cell = measureCell(s.font, s.pointSize, s.startChar, s.endChar, s.antialias);
    s = settledSettings(s, cell);
    // The store is indexed by the code itself, not by its distance from the start. Entries left at
    // their default are the codes with no picture of their own.
    std::vector<CharEntry> chars(CharStoreSize);
    for (int code : f.customCodes) {
        QImage image(cell, QImage::Format_Grayscale8);
        // Ink runs through 0..7 along a row, each row shifted by 3 and each code by 1, so that a
        // lost level or a swapped row shows. Code 65 begins with 65 % 8 = 1.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.scanLine(y)[x] = uchar(vkf::grayForInk((x + 3 * y + code) % 8));
        // The width lies between 1 and the cell's width: code 65 in a cell 10 wide gets 1 + 5 = 6.
        // The qMax keeps the remainder from dividing by zero.
        chars[std::size_t(code)] = CharEntry{image, 1 + code % qMax(1, cell.width())};
    }
    return vkf::exportFontFile(exportSettingsOf(s, cell), chars.data());
}

// Encodes the picture as PNG, with its layout note kept when note is true and cleared when it is
// false. It works on a copy, so the caller's picture keeps its note either way.
QByteArray pngWithout(const QImage &image, bool note)
{
    QImage copy = image.copy();
    if (!note)
        copy.setText(QString::fromLatin1(vkf::SheetNoteKey), QString());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    copy.save(&buffer, "PNG");
    return buffer.data();
}

// Encodes and decodes the picture, so that readSheet() gets what a file would give it, text
// included, rather than the picture as drawn.
QImage throughPng(const QImage &image, bool note = true)
{
    return QImage::fromData(pngWithout(image, note), "PNG");
}

} // namespace

// The data columns of type FileSpec need it known to Qt's meta types. The macro specializes a
// template of the global namespace, so it cannot move into the unnamed one above.
Q_DECLARE_METATYPE(FileSpec)

class BitmapFontsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once before the others and the rest in the order declared. A
    // slot ending in _data is not a test: it fills the table whose rows its namesake runs through.
    void initTestCase();

    void strikesOfTheTestFamily_data();
    void strikesOfTheTestFamily();
    void terminusStrikes_data();
    void terminusStrikes();
    void outlineFontsHaveNoStrikes();

    void importMatchesFreeType_data();
    void importMatchesFreeType();
    void importChoices();
    void importRefusals_data();
    void importRefusals();

    void roundTrips_data();
    void roundTrips();
    void bdfOpensInFreeType();
    void editedFontGlyphBecomesCustom();

    void sheetEdits();
    void sheetWrittenInBands_data();
    void sheetWrittenInBands();
    void sheetRefusals_data();
    void sheetRefusals();
    void sheetPictureOfAnySize_data();
    void sheetPictureOfAnySize();

    void toolCommands();
    void makeFromWithSet_data();
    void makeFromWithSet();
    void makeFromRefusals_data();
    void makeFromRefusals();

private:
    // One directory for the whole run, removed with the test object. Files stay from one test and
    // row to the next, so a test that checks whether a file was written has to remove the old one
    // first.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

// Registers three files of one family, which makes them the strikes of a single font. The later
// tests ask for that family by name, so nothing that uses testFamily() works without this;
// addApplicationFont() returns -1 for a file it cannot take.
void BitmapFontsTest::initTestCase()
{
    QVERIFY(dir.isValid());
    for (int pixels : TestStrikes) {
        const QString file = path(QStringLiteral("pixel-%1.bdf").arg(pixels));
        QVERIFY(writeAll(file, bdfText(testStrike(pixels))));
        QVERIFY(QFontDatabase::addApplicationFont(file) >= 0);
    }
}

// Every strike, and the sizes between them, pick the nearest; the cell and
// the pixels are the strike's own whatever the options.
void BitmapFontsTest::strikesOfTheTestFamily_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("strike");
    for (int size = 4; size <= 20; ++size) {
        // Finds the expected strike by distance, apart from the code under test. Size 9 goes to 8,
        // 10 to 11, 13 to 11 (2 away against 3) and 14 to 16; below 8 and above 16 the outermost
        // strike stands.
        int best = TestStrikes.first();
        for (int strike : TestStrikes)
            if (qAbs(strike - size) < qAbs(best - size))
                best = strike;
        QTest::addRow("%d points", size) << size << best;
    }
}

// Checks the rendering against the generator: testStrike() is called again for the expected strike
// and gives the same pixels as the registered file, so each cell pixel can be predicted.
void BitmapFontsTest::strikesOfTheTestFamily()
{
    QFETCH(int, pointSize);
    QFETCH(int, strike);
    const QFont font = testFamily(pointSize);
    QVERIFY(isBitmapOnly(font));
    QCOMPARE(strikeSizes(font), TestStrikes);
    QCOMPARE(nearestStrike(font, pointSize), strike);

    const BdfSpec spec = testStrike(strike);
    int widest = 0;
    for (const BdfGlyph &g : spec.glyphs)
        widest = qMax(widest, g.dwidth);
    // The common cell is the widest advance by the strike's height, 8 by 8, 9 by 11 or 12 by 16.
    // Anti-aliasing is asked for here and must not change it.
    const QSize cell = measureCell(font, pointSize, 32, 127, true);
    QCOMPARE(cell, QSize(widest, spec.ascent + spec.descent));
    const GlyphPresence presence(recordedFont(font, pointSize));
    QVERIFY(presence.has('A'));
    // 0x100 lies outside the strike's codes, so it must not be reported as present, even if some
    // other installed font has it.
    QVERIFY(!presence.has(0x100));

    // The three differ in how they sit: 'A' starts one pixel right of the origin and one above the
    // descent, while the box of 126 starts at the origin and reaches down to the descent.
    for (const int code : {int('A'), int('g'), 126}) {
        const BdfGlyph &g = spec.glyphs[std::size_t(code - 32)];
        QCOMPARE(measureGlyph(font, pointSize, code, false).width(), g.dwidth);
        const QImage plain = renderGlyph(font, pointSize, code, cell.width(), cell.height(), false, false, false);
        const QImage smoothed = renderGlyph(font, pointSize, code, cell.width(), cell.height(), true, true, true);
        // With the three rendering options on, the picture must still be the same as without them:
        // a strike's pixels are taken as they are.
        QCOMPARE(smoothed, plain);
        for (int y = 0; y < cell.height(); ++y) {
            for (int x = 0; x < cell.width(); ++x) {
                const int gx = x - g.x;
                // Row 0 of the cell is the ascent, and the box's top lies y + height above the
                // baseline. For 'A' at 8 pixels that is 6 + 1 - 6 = 1, so its box begins on the
                // second row. Outside the box the bounds tests keep value from being called.
                const int gy = y - (spec.ascent - g.y - g.height);
                const bool ink = gx >= 0 && gx < g.width && gy >= 0 && gy < g.height && g.value(gx, gy);
                QVERIFY2(plain.pixel(x, y) == (ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255)),
                         qPrintable(QStringLiteral("code %1 at %2,%3").arg(code).arg(x).arg(y)));
            }
        }
    }
}

// Terminus holds nine strikes in one face, which Qt's database registers as
// one size only.
void BitmapFontsTest::terminusStrikes_data()
{
    QTest::addColumn<int>("strike");
    for (int strike : {12, 14, 16, 18, 20, 22, 24, 28, 32})
        QTest::addRow("%d px", strike) << strike;
}

// Compares the library's strikes with FreeType's reading of the same font file. The size in points
// and the strike in pixels are the same number here, so each row must find its own strike exactly.
void BitmapFontsTest::terminusStrikes()
{
    QFETCH(int, strike);
    if (!terminusInstalled())
        QSKIP("Terminus (fonts-terminus-otb) is not installed");
    const QFont font(QStringLiteral("Terminus"), strike);
    QCOMPARE(strikeSizes(font), (QList<int>{12, 14, 16, 18, 20, 22, 24, 28, 32}));
    QCOMPARE(nearestStrike(font, strike), strike);
    // The pixels of 'A' as FreeType reads them from the face's file.
    const QRawFont raw = QRawFont::fromFont(font);
    // Qt does not say which file a font came from, so fontconfig is asked for it by family and
    // style. The style is the one Qt resolved, or another weight's file might be read.
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"),
                                             QStringLiteral("Terminus:style=") + raw.styleName()});
    QVERIFY(match.waitForFinished());
    FtFace face(readAll(QString::fromLocal8Bit(match.readAllStandardOutput())));
    QVERIFY(face.face);
    int index = 0;
    // FtFace selected the first strike on opening; this face has several, so the one with the
    // row's height is looked up and selected again. The ascender is read only after that, because
    // the metrics belong to the selected size.
    for (int i = 0; i < face.face->num_fixed_sizes; ++i)
        if (face.face->available_sizes[i].height == strike)
            index = i;
    FT_Select_Size(face.face, index);
    const int ascent = int(face.face->size->metrics.ascender >> 6);
    QRect box;
    std::vector<int> levels;
    int advance = 0;
    QVERIFY(face.glyph('A', 1, &box, &levels, &advance));
    const QSize cell = measureCell(font, strike, 32, 127, false);
    QCOMPARE(cell, QSize(advance, strike)); // a monospaced face
    const QImage image = renderGlyph(font, strike, 'A', cell.width(), cell.height(), true, true, true);
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            // Turns a cell pixel into one of the glyph's box. With an ascent of 12 and a box top
            // of -10, cell row 2 becomes row 0 of the box. The contains() test comes first, since
            // points outside the box have no entry in levels.
            const QPoint at(x - box.left(), y - ascent - box.top());
            const bool ink = QRect(QPoint(0, 0), box.size()).contains(at)
                             && levels[std::size_t(at.y() * box.width() + at.x())];
            QCOMPARE(image.pixel(x, y), ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
}

// The other side of isBitmapOnly(): an outline font lists no strikes, and asking for the nearest
// gives back the size asked for.
void BitmapFontsTest::outlineFontsHaveNoStrikes()
{
    const QFont font = dejaVuSans(13);
    QVERIFY(!isBitmapOnly(font));
    QVERIFY(strikeSizes(font).isEmpty());
    QCOMPARE(nearestStrike(font, 13), 13);
    QVERIFY(!bitmapStrike(font, 13));
}

// Each glyph's record against what FreeType renders of the same file,
// placed into the common cell by its box and the baseline.
void BitmapFontsTest::importMatchesFreeType_data()
{
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<int>("bpp");
    QTest::addColumn<bool>("pcf");
    for (int bpp : {1, 2, 4, 8}) {
        BdfSpec spec = testStrike(11, bpp);
        spec.glyphs[3].x = -2; // ink left of the origin widens the cell
        QTest::addRow("BDF, %d bits a pixel", bpp) << bdfText(spec) << bpp << false;
    }
    // The row holds BDF text too; the test turns it into a PCF itself, and is skipped where the
    // converter is missing.
    QTest::newRow("PCF") << bdfText(testStrike(16)) << 1 << true;
}

void BitmapFontsTest::importMatchesFreeType()
{
    QFETCH(QByteArray, font);
    QFETCH(int, bpp);
    QFETCH(bool, pcf);
    if (pcf) {
        const QString bdf = path(QStringLiteral("to-pcf.bdf"));
        const QString out = path(QStringLiteral("font.pcf"));
        QVERIFY(writeAll(bdf, font));
        if (QStandardPaths::findExecutable(QStringLiteral("bdftopcf")).isEmpty())
            QSKIP("bdftopcf (xfonts-utils) is not installed");
        QCOMPARE(QProcess::execute(QStringLiteral("bdftopcf"), {QStringLiteral("-o"), out, bdf}), 0);
        // From here on font is the PCF, so the import and FreeType both read the converted bytes
        // and not the BDF they came from.
        font = readAll(out);
        // The literal is split because "f" and "c" are hexadecimal digits and would otherwise be
        // taken into the \x escape.
        QVERIFY(font.startsWith("\x01" "fcp"));
    }
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(font);
    QVERIFY2(imported.ok(), qPrintable(imported.refusal(QStringLiteral("font"))));
    const vkf::FontFileData file = parsed(imported.file);
    const vkf::FontFileHeader &h = file.header();
    QCOMPARE(int(h.startChar), 32);
    QCOMPARE(int(h.endChar), 127);
    QVERIFY(h.options & vkf::ProportionalBit);
    QCOMPARE(imported.glyphs, 95);

    FtFace face(font);
    QVERIFY(face.face);
    const int ascent = int(face.face->size->metrics.ascender >> 6);
    // The cell's left edge is the leftmost ink of the whole font, but never right of the origin.
    // It takes a full pass over the glyphs to know it, hence the two loops: -2 in the BDF rows, 0
    // for the PCF.
    int left = 0;
    for (int code = 32; code < 127; ++code) {
        QRect box;
        std::vector<int> levels;
        int advance = 0;
        QVERIFY(face.glyph(code, 7, &box, &levels, &advance));
        left = qMin(left, box.left());
    }
    for (int code = 32; code < 127; ++code) {
        QRect box;
        std::vector<int> levels;
        int advance = 0;
        // The result needs no check here, as the loop before has already loaded each of these
        // codes.
        face.glyph(code, 7, &box, &levels, &advance);
        const vkf::CharRecord record = file.record(code);
        QCOMPARE(int(record.status), int(vkf::StatusCustom));
        // A record's width counts from the cell's left edge, not from the origin. Code 35 advances
        // by 9, so with the edge at -2 its record is 11 wide.
        QCOMPARE(int(record.charWidth), advance - left);
        for (int y = 0; y < h.cellHeight; ++y) {
            for (int x = 0; x < h.cellWidth; ++x) {
                // Column 0 of the cell stands for x = left, and row 0 for the ascent. Subtracting
                // the box's corner gives the pixel within the glyph, and whatever falls outside
                // has no ink.
                const QPoint at(x + left - box.left(), y - ascent - box.top());
                const int expected = QRect(QPoint(0, 0), box.size()).contains(at)
                                         ? levels[std::size_t(at.y() * box.width() + at.x())]
                                         : 0;
                QVERIFY2(record.ink(y * h.cellWidth + x) == expected,
                         qPrintable(QStringLiteral("code %1 at %2,%3").arg(code).arg(x).arg(y)));
                // With one bit there is nothing between paper and full ink, so an expected level
                // other than 0 or 7 would mean that the comparison itself is off.
                if (bpp == 1)
                    QVERIFY(expected == 0 || expected == 7);
            }
        }
    }
}

// What the import chooses where BDF leaves room.
void BitmapFontsTest::importChoices()
{
    BdfSpec spec;
    spec.spacing = "C";
    auto dot = [](int, int) { return 1; };
    // The numbers are code, width, height, x, y and DWIDTH, in the order of BdfGlyph's fields. The
    // dot fills the whole box with ink.
    spec.glyphs = {
        {10, 2, 2, 0, 0, 4, dot},        // below 32: left out
        {65, 3, 5, 0, 0, -1, dot},       // no DWIDTH: the box's right edge
        {66, 2, 9, 1, -2, 4, dot},       // ascent to descent
        {0x1F600, 2, 2, 0, 0, 4, dot},   // beyond 65534: left out
    };
    QByteArray text = bdfText(spec);
    // An unencoded glyph, and one given its code as the second number.
    text.replace("ENDFONT\n", "");
    // The count has to grow with the two glyphs appended below, or the import would refuse the
    // file for it. ENDFONT was taken off above for the same reason and ends the appended text.
    text.replace("CHARS 4", "CHARS 6");
    text += "STARTCHAR none\nENCODING -1\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\n"
            "STARTCHAR other\nENCODING -1 67\nDWIDTH 4 0\nBBX 1 1 0 0\nBITMAP\n80\nENDCHAR\nENDFONT\n";
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(text);
    QVERIFY2(imported.ok(), qPrintable(imported.refusal(QStringLiteral("font"))));
    // 65, 66 and 67 come in. The codes 10 and 0x1F600 and the glyph with no code at all make the
    // three notes of something left out.
    QCOMPARE(imported.glyphs, 3);
    QCOMPARE(imported.notes.join(QLatin1Char(' ')).count(QStringLiteral("left out")), 3);
    const vkf::FontFileData file = parsed(imported.file);
    const vkf::FontFileHeader &h = file.header();
    QCOMPARE(int(h.startChar), 65);
    QCOMPARE(int(h.endChar), 126); // the shortest range a file has
    // 7 above the baseline and 2 below, which the box of 66 fills exactly, from -2 to 7.
    QCOMPARE(int(h.cellHeight), 9);
    QCOMPARE(int(h.cellWidth), 4); // the widest advance
    QVERIFY(!(h.options & vkf::ProportionalBit)); // SPACING "C"
    QCOMPARE(file.status(67), quint8(vkf::StatusCustom));

    // Imports the spec again without the two appended glyphs. Only the spacing differs, and now
    // the widths count: 65 has no DWIDTH and gets 0 + 3 from its box, 66 keeps its 4.
    spec.spacing = "P";
    const vkf::FontFileData proportional = parsed(vkf::importBitmapFont(bdfText(spec)).file);
    QVERIFY(proportional.header().options & vkf::ProportionalBit);
    QCOMPARE(int(proportional.charWidth(65)), 3);
    QCOMPARE(int(proportional.charWidth(66)), 4);
    QFont described;
    // The header describes the font in the form QFont::fromString() reads, so the family named in
    // the BDF must come out of it.
    QVERIFY(described.fromString(proportional.header().description()));
    QCOMPARE(described.family(), QStringLiteral("Vkf Test Pixel"));
}

// Each row spoils one valid font in one place and gives the line at which the import must stop and
// words of its reason. Lines count from 1 in the spoilt text; 0 means that the refusal concerns no
// line.
void BitmapFontsTest::importRefusals_data()
{
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    const QByteArray good = bdfText(testStrike(8));
    // The 1-based line on which the text first occurs in the valid font: the line breaks before
    // it, plus one. Where a row removes a line, the expected number is corrected by hand.
    auto lineOf = [&good](const QByteArray &text) { return int(good.left(good.indexOf(text)).count('\n')) + 1; };
    // Replaces the first occurrence only, in a copy, so the rows do not affect each other. The
    // text to replace must occur in the font.
    auto changed = [&good](const QByteArray &from, const QByteArray &to) {
        QByteArray copy = good;
        return copy.replace(copy.indexOf(from), from.size(), to);
    };
    const int firstRow = lineOf("BITMAP\n") + 1;

    QTest::newRow("empty") << QByteArray() << 0 << "neither a BDF nor a PCF";
    QTest::newRow("not a font") << QByteArray("\x89PNG\r\n\x1a\n....") << 0 << "neither a BDF nor a PCF";
    QTest::newRow("no STARTFONT") << changed("STARTFONT 2.1", "COMMENT x\nSTARTFNT 2.1") << 2 << "begins with STARTFONT";
    QTest::newRow("version") << changed("STARTFONT 2.1", "STARTFONT 3.0") << 1 << "2.1 to 2.3";
    QTest::newRow("bits a pixel") << changed("SIZE 8 72 72", "SIZE 8 72 72 3") << 3 << "1, 2, 4 or 8";
    // What is missing can only be noticed later, here when CHARS arrives without a bounding box
    // before it.
    QTest::newRow("no bounding box") << changed("FONTBOUNDINGBOX", "XFONTBOUNDINGBOX") << lineOf("CHARS 95") << "FONTBOUNDINGBOX line is missing";
    // The 60 is put in front of the width 7, which makes the box 607 pixels wide.
    QTest::newRow("bounding box too large") << changed("FONTBOUNDINGBOX ", "FONTBOUNDINGBOX 60") << 4 << "larger than the 255";
    QTest::newRow("row not hexadecimal") << changed("BITMAP\n", "BITMAP\nXY\n") << firstRow << "hexadecimal digits only";
    // Two lines go in, an empty one and a single digit. The refusal belongs to the second, so the
    // empty line is not taken for a bitmap row; the first glyph is 6 pixels wide, one byte, and
    // needs two digits.
    QTest::newRow("row too short") << changed("BITMAP\n", "BITMAP\n\n0\n") << firstRow + 1 << "need 2";
    // The 7 is the length of "BITMAP" with its line break, so this is where the first glyph's
    // first row begins. The row goes with its own line break, and ENDCHAR moves up one line.
    const qsizetype row = good.indexOf("BITMAP\n") + 7;
    QTest::newRow("a row missing") << QByteArray(good).remove(row, good.indexOf('\n', row) + 1 - row)
                                   << lineOf("ENDCHAR") - 1 << "bitmap rows, but its BBX gives";
    QTest::newRow("no ENDCHAR") << changed("ENDCHAR\nSTARTCHAR g33", "STARTCHAR g33") << lineOf("STARTCHAR g33") - 1
                                << "has no ENDCHAR before \"STARTCHAR\"";
    // The glyph too many is the last one, so the refusal falls on its STARTCHAR; with a count too
    // high, the row after this, it can only come at ENDFONT.
    QTest::newRow("more glyphs than CHARS") << changed("CHARS 95", "CHARS 94") << lineOf("STARTCHAR g126") << "announces 94 glyphs";
    QTest::newRow("fewer glyphs than CHARS") << changed("CHARS 95", "CHARS 96") << lineOf("ENDFONT") << "but 95 follow";
    QTest::newRow("code twice") << changed("ENCODING 33", "ENCODING 32") << lineOf("ENCODING 33") << "code 32 is given twice";
    QTest::newRow("glyph too large") << changed("BBX 4 7", "BBX 400 7") << lineOf("BBX 4 7") << "larger than the 255";
    // "BBX 4 7" first occurs at code 36, whose width is 4 + 36 % 3 = 4. With the line gone, BITMAP
    // stands where it was, so the number is the same.
    QTest::newRow("no BBX") << changed("BBX 4 7 0 -2\n", "") << lineOf("BBX 4 7") << "no BBX before its BITMAP";
    QTest::newRow("CHARS beyond the limit") << changed("CHARS 95", "CHARS 9999999") << lineOf("CHARS 95") << "at most 262144";
    // The text now ends with the last ENDCHAR, the line before the one ENDFONT had.
    QTest::newRow("no ENDFONT") << good.left(good.indexOf("ENDFONT")) << lineOf("ENDFONT") - 1 << "ends before ENDFONT";
    QByteArray longLine = good;
    longLine.insert(good.indexOf("\nFONT ") + 1, "COMMENT " + QByteArray(70000, 'x') + '\n');
    QTest::newRow("a line beyond the limit") << longLine << 2 << "at most 65535";
    // One row of ink 300 above the baseline puts the top at 301, and with the bottom at -2 the
    // font box is 303 high. It is refused at the FONTBOUNDINGBOX line, before any glyph is read.
    BdfSpec spread = testStrike(8);
    spread.glyphs[0].y = 300;
    spread.glyphs[0].height = 1;
    QTest::newRow("cell too large") << bdfText(spread) << 4 << "larger than the 255";
    QTest::newRow("a TrueType font") << readAll(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) << 0
                                     << "TrueType font, not a BDF or PCF";
}

void BitmapFontsTest::importRefusals()
{
    QFETCH(QByteArray, font);
    QFETCH(int, line);
    QFETCH(QString, reason);
    // An empty font is also a row of its own, which must be refused and not skipped, so the row's
    // name decides.
    if (font.isEmpty() && QByteArray(QTest::currentDataTag()) == "a TrueType font")
        QSKIP("DejaVu Sans is not at its Debian path");
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(font);
    QVERIFY(!imported.ok());
    // A refused import leaves no partial file behind: the bytes are empty, and the reason and the
    // line say why.
    QVERIFY(imported.file.isEmpty());
    QVERIFY2(imported.reason.contains(reason), qPrintable(imported.reason));
    QCOMPARE(imported.line, line);
    QVERIFY(imported.refusal(QStringLiteral("x.bdf")).startsWith(QStringLiteral("x.bdf cannot be imported: ")));
}

// vkf -> BDF -> vkf and vkf -> sheet -> vkf give back the same bytes.
void BitmapFontsTest::roundTrips_data()
{
    QTest::addColumn<FileSpec>("spec");
    QTest::addColumn<bool>("twoLevels"); // a one-bit BDF keeps it too
    QTest::addColumn<int>("scale");

    // The same spec is carried from row to row and changed in between, so a field keeps its value
    // until the spec is reset. In the second row the anti-aliasing still comes from the first.
    FileSpec f;
    f.font = dejaVuSans(8);
    f.antialias = true;
    QTest::newRow("DejaVu Sans 8, anti-aliased") << f << false << 1;
    f.size = 12;
    f.merge = f.sharpen = f.proportional = true;
    f.customCodes = {65, 66, 300};
    f.end = 400;
    QTest::newRow("DejaVu Sans 12, merged, sharpened, proportional, custom") << f << false << 2;
    f = FileSpec();
    f.font = bookFont(QStringLiteral("DejaVu Serif"), 14);
    f.antialias = true;
    f.center = true;
    f.trims = {1, 2, 1, 0};
    f.spaceRight = 1;
    f.spaceBelow = 2;
    f.customCodes = {40};
    QTest::newRow("DejaVu Serif 14, trims, spacing, centred") << f << false << 3;
    f = FileSpec();
    f.font = bookFont(QStringLiteral("DejaVu Sans Mono"), 10);
    QTest::newRow("DejaVu Sans Mono 10, two levels") << f << true << 1;
    f.proportional = true;
    f.start = 0x390;
    f.end = 0x400;
    QTest::newRow("DejaVu Sans Mono 10, Greek, proportional") << f << true << 2;
    f = FileSpec();
    f.font = testFamily(11);
    f.size = 11;
    f.proportional = true;
    QTest::newRow("test strike of 11 px") << f << true << 2;
    f.font = testFamily(16);
    f.size = 16;
    f.antialias = true;
    f.customCodes = {70};
    QTest::newRow("test strike of 16 px, custom") << f << false << 1;
    f = FileSpec();
    f.font = dejaVuSans(8);
    // 65535 is the end and not a code, so the last code is 65534, the highest the import accepts.
    f.end = 65535;
    f.antialias = true;
    QTest::newRow("DejaVu Sans 8, the widest range") << f << false << 1;
}

// Bytes are compared, not pictures, so the settings, the widths and the state of each code have to
// survive as well as the pixels.
void BitmapFontsTest::roundTrips()
{
    QFETCH(FileSpec, spec);
    QFETCH(bool, twoLevels);
    QFETCH(int, scale);
    const QByteArray original = makeFile(spec);
    const vkf::FontFileData file = parsed(original);
    QVERIFY(file.header().codeCount() > 0);

    // The greymap must keep every file. One bit a pixel is tried only for files without levels
    // between paper and full ink, since those would be lost in it.
    QList<vkf::BdfDepth> depths{vkf::BdfDepth::Greymap};
    if (twoLevels)
        depths << vkf::BdfDepth::OneBit;
    for (const vkf::BdfDepth depth : depths) {
        const QByteArray bdf = vkf::exportBdf(file, depth);
        QVERIFY(bdf.startsWith(depth == vkf::BdfDepth::Greymap ? "STARTFONT 2.3" : "STARTFONT 2.1"));
        const vkf::BitmapFontImport back = vkf::importBitmapFont(bdf);
        QVERIFY2(back.ok(), qPrintable(back.refusal(QStringLiteral("export"))));
        QVERIFY2(back.file == original, qPrintable(firstDifference(back.file, original)));
    }

    if (spec.end - spec.start > 2000)
        return; // a sheet of the widest range is refused as too large
    for (const bool everyRow : {false, true}) {
        const vkf::SheetLayout layout = vkf::sheetLayout(file, {spec.start, spec.end, scale, everyRow});
        const QImage sheet = drawSheet(file, layout);
        QVERIFY(!sheet.isNull());
        // Without the note the reader has only the picture and the font file to find the layout
        // from, and must arrive at the same result.
        for (const bool note : {true, false}) {
            const vkf::SheetReadBack back = vkf::readSheet(file, throughPng(sheet, note));
            QVERIFY2(back.problem.isEmpty(), qPrintable(back.problem));
            QVERIFY(back.changes.empty());
            // An empty list of changes must give the file back as it was, byte for byte.
            const QByteArray again = vkf::fileWithChanges(file, back.changes);
            QVERIFY2(again == original, qPrintable(firstDifference(again, original)));
        }
    }
}

// Every BDF written, greymap or not, opens in FreeType with each glyph.
void BitmapFontsTest::bdfOpensInFreeType()
{
    FileSpec f;
    f.font = dejaVuSans(9);
    f.antialias = true;
    f.proportional = true;
    f.customCodes = {33};
    const vkf::FontFileData file = parsed(makeFile(f));
    for (const vkf::BdfDepth depth : {vkf::BdfDepth::Greymap, vkf::BdfDepth::OneBit}) {
        FtFace face(vkf::exportBdf(file, depth));
        QVERIFY(face.face);
        QCOMPARE(QByteArray(FT_Get_Font_Format(face.face)), QByteArray("BDF"));
        QCOMPARE(int(face.face->num_glyphs), 95 + 1); // and FreeType's own default glyph
        const char *registry = nullptr;
        const char *encoding = nullptr;
        // FreeType takes the encoding before the registry. Both strings belong to the face and are
        // valid only while it is open.
        FT_Get_BDF_Charset_ID(face.face, &encoding, &registry);
        QCOMPARE(QByteArray(registry), QByteArray("ISO10646"));
        QCOMPARE(face.face->charmap->encoding, FT_ENCODING_UNICODE);
        QRect box;
        std::vector<int> levels;
        int advance = 0;
        for (int code = 32; code < 127; ++code)
            QVERIFY(face.glyph(code, 15, &box, &levels, &advance));
        // The slot still holds the last glyph loaded, 126, in the depth of the file, because
        // glyph() converts into a bitmap of its own.
        QCOMPARE(face.face->glyph->bitmap.pixel_mode,
                 depth == vkf::BdfDepth::Greymap ? FT_PIXEL_MODE_GRAY4 : FT_PIXEL_MODE_MONO);
    }
}

// A glyph drawn from the font that another tool edited comes back custom,
// so that no later save draws the font's over it.
void BitmapFontsTest::editedFontGlyphBecomesCustom()
{
    FileSpec f;
    f.font = dejaVuSans(8);
    f.antialias = true;
    const QByteArray original = makeFile(f);
    QByteArray bdf = vkf::exportBdf(parsed(original));
    const qsizetype glyph = bdf.indexOf("STARTCHAR uni0041");
    const qsizetype row = bdf.indexOf("BITMAP\n", glyph) + 7;
    // The first digit of the first row covers four pixels at most. It is set to F, or to 0 if it
    // was F already, so the glyph differs from the font's whatever it was before.
    bdf[row] = bdf[row] == 'F' ? '0' : 'F';
    const vkf::BitmapFontImport back = vkf::importBitmapFont(bdf);
    QVERIFY(back.ok());
    const vkf::FontFileData file = parsed(back.file);
    QCOMPARE(file.status('A'), quint8(vkf::StatusCustom));
    // The neighbour that nobody touched must still count as drawn from the font, and the import
    // has a note for the one glyph that changed.
    QCOMPARE(file.status('B'), quint8(vkf::StatusFromFont));
    QCOMPARE(back.notes.size(), 1);
}

void BitmapFontsTest::sheetEdits()
{
    FileSpec f;
    f.font = dejaVuSans(8);
    f.antialias = true;
    f.proportional = true;
    f.end = 200; // 127..159 are empty
    const QByteArray original = makeFile(f);
    const vkf::FontFileData file = parsed(original);
    const vkf::FontFileHeader &h = file.header();
    const vkf::SheetLayout layout = vkf::sheetLayout(file, {32, 200, 3, true});
    // An alpha channel is needed for the transparent pixel painted below.
    QImage sheet = drawSheet(file, layout).convertToFormat(QImage::Format_ARGB32);

    // 'A' (row 3, column 3): one pixel black, one a gray between levels, one
    // transparent; an empty code (140: row 10, column 8) gets a dot.
    const QRect a = layout.cellBox(('A' - 32) / 10, ('A' - 32) % 10);
    // Paints one font pixel, given by its column and row in the cell, as the 3 by 3 block it takes
    // at this scale.
    auto paint = [&sheet](const QRect &box, int x, int y, QRgb color) {
        for (int by = 0; by < 3; ++by)
            for (int bx = 0; bx < 3; ++bx)
                sheet.setPixel(box.left() + 3 * x + bx, box.top() + 3 * y + by, color);
    };
    paint(a, 0, 0, qRgb(0, 0, 0));
    paint(a, 1, 0, qRgb(100, 100, 100)); // nearest level 5 (95)
    paint(a, 2, 0, qRgba(0, 0, 0, 0));   // over white
    const QRect empty = layout.cellBox((140 - 32) / 10, (140 - 32) % 10);
    paint(empty, 1, 1, qRgb(0, 0, 0));
    // Darkness is read from the whole block, not from one point: eight black pixels and one of 40
    // average about 4, still nearest to black.
    sheet.setPixel(empty.left() + 3 * 1 + 1, empty.top() + 3 * 1 + 1, qRgb(40, 40, 40)); // averaged in

    const vkf::SheetReadBack back = vkf::readSheet(file, throughPng(sheet));
    QVERIFY2(back.problem.isEmpty(), qPrintable(back.problem));
    // Only the two painted codes may be reported; each other cell reads back as it was drawn.
    QCOMPARE(int(back.changes.size()), 2);
    const vkf::FontFileData edited = parsed(vkf::fileWithChanges(file, back.changes));
    const vkf::CharRecord record = edited.record('A');
    QCOMPARE(int(record.status), int(vkf::StatusCustom));
    // An edited character keeps the width it had. A code that was empty has none to keep, and gets
    // the full width of the cell below.
    QCOMPARE(record.charWidth, file.charWidth('A'));
    QCOMPARE(record.ink(0), 7);
    QCOMPARE(record.ink(1), 5);
    QCOMPARE(record.ink(2), 0);
    const vkf::CharRecord before = file.record('A');
    for (int n = 3; n < h.cellWidth * h.cellHeight; ++n)
        QCOMPARE(record.ink(n), before.ink(n));
    const vkf::CharRecord made = edited.record(140);
    QCOMPARE(int(made.status), int(vkf::StatusCustom));
    QCOMPARE(int(made.charWidth), int(h.cellWidth));
    // Index cellWidth + 1 is the second pixel of the second row, the dot painted at (1, 1).
    for (int n = 0; n < h.cellWidth * h.cellHeight; ++n)
        QCOMPARE(made.ink(n), n == h.cellWidth + 1 ? 7 : 0);
    QCOMPARE(edited.record('B').pixels, file.record('B').pixels);
    QCOMPARE(edited.status('B'), file.status('B'));
}

// The PNG written a band of rows at a time holds the picture drawn whole,
// pixel for pixel, and its note, wherever the bands are cut; it reads back
// as the same file.
void BitmapFontsTest::sheetWrittenInBands_data()
{
    QTest::addColumn<FileSpec>("spec");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("everyRow");
    QTest::addColumn<int>("rowsPerBand"); // 0: as many as the writer takes

    FileSpec f;
    f.font = dejaVuSans(12);
    f.antialias = f.merge = f.proportional = true;
    f.customCodes = {65, 66, 300};
    f.end = 400;
    QTest::newRow("proportional, custom, a row a band") << f << 2 << false << 1;
    QTest::newRow("proportional, custom, every row, three rows a band") << f << 1 << true << 3;
    f = FileSpec();
    f.font = bookFont(QStringLiteral("DejaVu Serif"), 14);
    f.trims = {1, 2, 1, 0};
    f.customCodes = {40};
    QTest::newRow("trims, two levels, scale 5, a row a band") << f << 5 << false << 1;
    QTest::newRow("trims, two levels, the writer's bands") << f << 3 << true << 0;
    // Four codes, 32 to 35, fit in a single sheet row of ten, so there is nothing to split into
    // bands.
    f.end = 36;
    QTest::newRow("one row") << f << 2 << false << 1;
}

// Writes the sheet through a band picture and compares it with drawSheet()'s whole one, which
// serves as the reference.
void BitmapFontsTest::sheetWrittenInBands()
{
    QFETCH(FileSpec, spec);
    QFETCH(int, scale);
    QFETCH(bool, everyRow);
    QFETCH(int, rowsPerBand);
    const QByteArray original = makeFile(spec);
    const vkf::FontFileData file = parsed(original);
    const vkf::SheetLayout layout = vkf::sheetLayout(file, {spec.start, spec.end, scale, everyRow});
    const QImage whole = drawSheet(file, layout);
    QVERIFY(!whole.isNull());

    QImage band = sheetBand(layout, rowsPerBand);
    QVERIFY(!band.isNull());
    QCOMPARE(band.width(), whole.width());
    // Makes sure that the band really is a part. A band as large as the sheet would pass the
    // comparison without testing the joins. It does not apply when the rows all fit in one band.
    if (rowsPerBand > 0 && layout.rows.size() > rowsPerBand)
        QVERIFY(band.height() < whole.height() / 2);
    QBuffer png;
    QVERIFY(png.open(QIODevice::WriteOnly));
    {
        // The stream lives in a block of its own and is finished in it, so it is done with the
        // buffer before the bytes are read from it.
        vkf::FileStream out(png, false);
        QVERIFY(writeSheetPng(out, file, layout, band));
        QVERIFY(out.finish());
    }
    const QImage written = QImage::fromData(png.data(), "PNG");
    QCOMPARE(written.size(), whole.size());
    QCOMPARE(written.text(QString::fromLatin1(vkf::SheetNoteKey)), vkf::sheetNote(layout));
    // The decoder may choose another format; the lines can be compared byte by byte only when both
    // sides have four bytes a pixel.
    const QImage pixels = written.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < whole.height(); ++y) {
        if (std::memcmp(pixels.constScanLine(y), whole.constScanLine(y), size_t(whole.width()) * 4) != 0)
            QFAIL(qPrintable(QStringLiteral("line %1 of %2 differs").arg(y).arg(whole.height())));
    }

    const vkf::SheetReadBack back = vkf::readSheet(file, written);
    QVERIFY2(back.problem.isEmpty(), qPrintable(back.problem));
    QVERIFY(back.changes.empty());
    // The banded picture must also carry everything a sheet needs to be read back to the same
    // file.
    QCOMPARE(vkf::fileWithChanges(file, back.changes), original);
}

void BitmapFontsTest::sheetRefusals_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut") << 0 << "its layout needs";
    QTest::newRow("another file's") << 1 << "cells of";
    QTest::newRow("no record, other height") << 2 << "records no layout";
    QTest::newRow("no record, other width") << 3 << "fits no scale";
    QTest::newRow("not a picture") << 4 << "no picture";
}

// The number in the row picks how a valid sheet is spoilt, and the words are looked for in the
// reader's explanation. No changes may be reported along with a problem.
void BitmapFontsTest::sheetRefusals()
{
    QFETCH(int, change);
    QFETCH(QString, reason);
    FileSpec f;
    f.font = dejaVuSans(8);
    const vkf::FontFileData file = parsed(makeFile(f));
    QImage sheet = drawSheet(file, vkf::sheetLayout(file, {32, 127, 2, false}));
    switch (change) {
    case 0:
        // One line of pixels is cut off and the note is then written again for the full layout, so
        // the picture is one line shorter than its own record says.
        sheet = throughPng(sheet.copy(0, 0, sheet.width(), sheet.height() - 1));
        sheet.setText(QString::fromLatin1(vkf::SheetNoteKey), vkf::sheetNote(vkf::sheetLayout(file, {32, 127, 2, false})));
        break;
    // A whole sheet with an intact note, but drawn from a file of size 12, whose cells differ from
    // those of the size 8 file it is read against.
    case 1: {
        f.size = 12;
        const vkf::FontFileData other = parsed(makeFile(f));
        sheet = throughPng(drawSheet(other, vkf::sheetLayout(other, {32, 127, 2, false})));
        break;
    }
    case 2:
        // Without a note the size is all there is to go by, and 30 more lines belong to no layout
        // of this file. The next case does the same with 7 more columns.
        sheet = throughPng(sheet.copy(0, 0, sheet.width(), sheet.height() + 30), false);
        break;
    case 3:
        sheet = throughPng(sheet.copy(0, 0, sheet.width() + 7, sheet.height()), false);
        break;
    default:
        sheet = QImage();
    }
    const vkf::SheetReadBack back = vkf::readSheet(file, sheet);
    QVERIFY2(back.problem.contains(reason), qPrintable(back.problem));
    QVERIFY(back.changes.empty());
}

namespace {

// The CRC-32 that ends a PNG chunk, worked out bit by bit. 0u - (crc & 1u) is all ones when the
// lowest bit is set and zero otherwise, so the polynomial is applied without a branch. The four
// bytes "IEND" give 0xae426082.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers highest byte first: 6000, or 0x1770, becomes 00 00 17 70.
void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

// chunk is the four-letter type followed by the data. The length counts the data alone, 13 for an
// IHDR of 17 bytes, while the checksum covers the type too.
void appendChunk(QByteArray &png, const QByteArray &chunk)
{
    appendBigEndian(png, quint32(chunk.size() - 4));
    png += chunk;
    appendBigEndian(png, pngCrc(chunk));
}

// A PNG with its header and no pixels: a reader sizes a picture by it.
QByteArray pngHeaderOnly(int width, int height)
{
    QByteArray header("IHDR");
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, header);
    appendChunk(png, QByteArray("IDAT"));
    appendChunk(png, QByteArray("IEND"));
    return png;
}

} // namespace

void BitmapFontsTest::sheetPictureOfAnySize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("problem");
    // 144 MB in 32 bits a pixel: more than Qt's readers take by default.
    QTest::newRow("past Qt's default limit") << 6000 << 6000 << QString();
    // At four bytes a pixel this would be 1.12 billion bytes. Only a header is written for it, so
    // the test itself never needs that memory.
    QTest::newRow("past the sheet's limit") << 20000 << 14000 << "20000 x 14000 pixels would take more than";
}

void BitmapFontsTest::sheetPictureOfAnySize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, problem);
    // A directory of the test's own, hiding the shared one, so that the large picture is deleted
    // as soon as its row is done.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.png"));
    if (problem.isEmpty()) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(vkf::SheetBackground);
        QImageWriter writer(path);
        writer.setCompression(1);
        QVERIFY(writer.write(picture));
    } else {
        // The file is closed at the end of this branch, before readSheetPicture() opens it by
        // name.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngHeaderOnly(width, height));
    }
    QString said;
    const QImage read = vkf::readSheetPicture(path, &said);
    // An empty problem in the row means that the picture must be read; otherwise the result must
    // be null and the text say why.
    QCOMPARE(read.isNull(), !problem.isEmpty());
    if (problem.isEmpty())
        QCOMPARE(read.size(), QSize(width, height));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

// The commands as a script runs them: files in and out, refusals on
// standard error with a failing exit status and no output left.
void BitmapFontsTest::toolCommands()
{
    auto run = [](const QStringList &arguments, QByteArray *err = nullptr, QByteArray *out = nullptr) {
        return runTool(arguments, err, out);
    };
    const QString vkf = path(QStringLiteral("tool.vkf"));
    const QString bdf = path(QStringLiteral("tool.bdf"));
    const QString back = path(QStringLiteral("tool-back.vkf"));
    const QString png = path(QStringLiteral("tool.png"));
    QByteArray err;
    QByteArray out;
    QCOMPARE(run({"make", "--font", "DejaVu Sans", "--size", "8", "--range", "32-127", "--antialias", "-o", vkf}), 0);
    QCOMPARE(run({"bdf", vkf, "-o", bdf}), 0);
    QCOMPARE(run({"make", "--from", bdf, "-o", back}), 0);
    // The way through the tool's own BDF must end in the same bytes, as in roundTrips(), but here
    // across separate runs of the program.
    QCOMPARE(readAll(back), readAll(vkf));
    QCOMPARE(run({"bdf", vkf, "--one-bit", "-o", bdf}), 0);
    QVERIFY(readAll(bdf).startsWith("STARTFONT 2.1"));
    QCOMPARE(run({"sheet", vkf, "--scale", "3", "-o", png}), 0);
    // The old result is identical to the one expected, so without removing it the next comparison
    // could pass on a file that was never written.
    QFile::remove(back);
    QCOMPARE(run({"unsheet", vkf, png, "-o", back}), 0);
    QCOMPARE(readAll(back), readAll(vkf));

    // A picture that lost its record, read with the sheet's options.
    QCOMPARE(run({"sheet", vkf, "--range", "60-90", "--all", "-o", png}), 0);
    // The picture is read and encoded again before writeAll() opens the same path and empties it.
    QVERIFY(writeAll(png, pngWithout(QImage(png), false)));
    QCOMPARE(run({"unsheet", vkf, png, "-o", back}, &err), 1);
    QVERIFY2(err.contains("--range"), err.constData());
    // The sheet shows only a part of the codes; the others are taken from the font file given
    // beside it, so the result is again the whole file.
    QCOMPARE(run({"unsheet", vkf, png, "--range", "60-90", "--all", "-o", back}, &err), 0);
    QCOMPARE(readAll(back), readAll(vkf));

    QVERIFY(writeAll(bdf, "STARTFONT 2.1\nSIZE 8 72 72 5\n"));
    QFile::remove(back);
    QCOMPARE(run({"make", "--from", bdf, "-o", back}, &err), 1);
    QVERIFY2(err.contains("line 2: SIZE gives 5 bits a pixel"), err.constData());
    QVERIFY(!QFile::exists(back));
    // Status 2 stands for a command line that is not accepted, here --size along with --from, and
    // 1 for a command whose input failed.
    QCOMPARE(run({"make", "--from", bdf, "--size", "8", "-o", back}, &err), 2);

    if (terminusInstalled()) {
        QCOMPARE(run({"fonts", "terminus"}, &err, &out), 0);
        QVERIFY2(out.contains("Bold: strikes of 12, 14, 16, 18, 20, 22, 24, 28, 32 pixels"), out.constData());
        // 26 lies two pixels from both 24 and 28, and the smaller strike wins the tie.
        QCOMPARE(run({"make", "--font", "Terminus", "--size", "26", "--range", "32-127", "-o", back}, &err), 0);
        QVERIFY2(err.contains("the nearest, 24, is used"), err.constData());
        QCOMPARE(parsed(readAll(back)).header().cellHeight, quint8(24));
        QCOMPARE(run({"make", "--font", "Terminus", "--list-sizes"}, &err, &out), 0);
        QVERIFY(out.startsWith("strikes of 12, 14"));
    }
}

// An import with a set: the bytes of the editor's import with the set
// applied, the covering range, every other code an empty record, and the
// set's characters that the result has no glyph for named.
void BitmapFontsTest::makeFromWithSet_data()
{
    QTest::addColumn<QByteArray>("bdf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("lacking"); // empty: none named
    QTest::addColumn<bool>("importCell");   // every character its own: the import's cell stays

    // A family installed nowhere, so that nothing is drawn from a font.
    BdfSpec own = testStrike(16, 4);
    own.family = "Vkf Set Pixel";
    // The highest code of the set is 'r', 114, but a file's range does not end below 126, so that
    // is the end expected.
    QTest::newRow("greymap of its own, a set within it, the shortest end")
        << bdfText(own) << QStringLiteral("Hello, World") << false << 32 << 126 << QByteArray() << true;
    own = testStrike(8);
    own.family = "Vkf Set Pixel";
    // The byte order mark at the head of the text and the line break are no characters of the set.
    // The lowest code left is 'x', 120.
    QTest::newRow("one bit a pixel, a set past its first codes, from a file")
        << bdfText(own) << QStringLiteral("\uFEFFxyz\n{") << true << 120 << 126 << QByteArray() << true;

    // A font file of DejaVu Sans as a BDF: the codes beyond it are drawn
    // from DejaVu Sans, which has the degree sign but not U+4E2D.
    FileSpec dejaVu;
    dejaVu.font = dejaVuSans(8);
    dejaVu.antialias = true;
    dejaVu.customCodes = {65};
    const QByteArray bdf = vkf::exportBdf(parsed(makeFile(dejaVu)), vkf::BdfDepth::Greymap);
    QTest::newRow("DejaVu Sans, a set beyond its codes, one the font lacks")
        << bdf << QString::fromUtf8("Temp 23\u00b0C A \u4e2d") << false << 32 << 0x4E2E
        << QByteArray("has no glyph for this character of the set, saved empty: '\xe4\xb8\xad' (0x4e2d).") << false;
    // The line break and the tab are passed over here as well, so the range runs from 'A' to one
    // past the degree sign, 0xB0.
    QTest::newRow("DejaVu Sans, the set from a file")
        << bdf << QString::fromUtf8("A\u00b0\r\n\tB") << true << 65 << 0xB1 << QByteArray() << false;
}

void BitmapFontsTest::makeFromWithSet()
{
    QFETCH(QByteArray, bdf);
    QFETCH(QString, text);
    QFETCH(bool, fromFile);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QByteArray, lacking);
    QFETCH(bool, importCell);
    // The rows depend on this: DejaVu Sans must have the degree sign and lack U+4E2D, or the
    // expected messages would be wrong.
    const QRawFont raw = QRawFont::fromFont(dejaVuSans(8), QFontDatabase::Any);
    QVERIFY(raw.supportsCharacter(QChar(0xB0)) && !raw.supportsCharacter(QChar(0x4E2D)));

    const QString font = path(QStringLiteral("set.bdf"));
    const QString made = path(QStringLiteral("set.vkf"));
    const QString textFile = path(QStringLiteral("set.txt"));
    QVERIFY(writeAll(font, bdf));
    // The result of the row before must not be mistaken for this one's.
    QFile::remove(made);
    QStringList arguments{"make", "--from", font, "-o", made};
    if (fromFile) {
        QVERIFY(writeAll(textFile, text.toUtf8()));
        arguments << "--chars-file" << textFile;
    } else {
        arguments << "--chars" << text;
    }
    QByteArray err;
    QCOMPARE(runTool(arguments, &err), 0);
    if (lacking.isEmpty())
        QVERIFY2(!err.contains("no glyph"), err.constData());
    else
        QVERIFY2(err.contains(lacking), err.constData());

    // The editor's steps: the import loaded, the set applied, the save's bytes.
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(bdf);
    QVERIFY(imported.ok());
    FontDocument document;
    QCOMPARE(document.loadUnsaved(imported.file).outcome, FontDocument::LoadResult::Loaded);
    // The tool reads the text from a file and drops the mark at its head itself; here the text
    // goes to the document directly, so it is taken off by hand.
    const CharacterSet set = characterSetOf(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
    document.applyCharacterSet(set);
    const QByteArray bytes = readAll(made);
    const QByteArray editor = document.fileBytes();
    QVERIFY2(bytes == editor, qPrintable(firstDifference(bytes, editor)));

    const vkf::FontFileData file = parsed(bytes);
    const vkf::FontFileHeader &h = file.header();
    QCOMPARE(int(h.startChar), start);
    QCOMPARE(int(h.endChar), end);
    if (importCell) {
        const vkf::FontFileData whole = parsed(imported.file);
        QCOMPARE(QSize(h.cellWidth, h.cellHeight), QSize(whole.header().cellWidth, whole.header().cellHeight));
    }
    for (int code = start; code < end; ++code) {
        const vkf::CharRecord record = file.record(code);
        // A code of the set must have a character unless the row's message names it as lacking.
        // The search text has the form of that message, such as "(0x4e2d)".
        if (set.codes.contains(code)) {
            QVERIFY2(record.holdsCharacter()
                         || lacking.contains(QStringLiteral("(0x%1)").arg(code, 4, 16, QLatin1Char('0')).toLatin1()),
                     qPrintable(QString::number(code)));
            continue;
        }
        // Codes between the set's characters are in the range but must be truly empty: no state,
        // no width and no pixel, not a glyph left over from the import.
        QVERIFY2(record.status == vkf::StatusNone && record.charWidth == 0
                     && record.pixels.count('\0') == record.pixels.size(),
                 qPrintable(QStringLiteral("code %1 is not left out").arg(code)));
    }
}

// What --from cannot honour is refused by name, and no file is written.
void BitmapFontsTest::makeFromRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QByteArray>("bdf");
    const QByteArray good = bdfText(testStrike(8));

    // These options all meet the same refusal, which names the option, so its own text is built
    // into the words expected.
    for (const char *option : {"--antialias", "--merge", "--sharpen", "--proportional", "--center",
                               "--allow-substitute", "--list-sizes"})
        QTest::newRow(option) << QStringList{option} << 2
                              << QByteArray("so ") + option + " is not understood with it" << good;
    QTest::newRow("--trim") << QStringList{"--trim", "1,1,0,0"} << 2 << QByteArray("so --trim is not") << good;
    QTest::newRow("--space") << QStringList{"--space", "1,0"} << 2 << QByteArray("so --space is not") << good;
    QTest::newRow("--place") << QStringList{"--chars", "ab", "--place", "0x61=b"} << 2
                             << QByteArray("so --place is not") << good;
    QTest::newRow("--font with a set") << QStringList{"--chars", "ab", "--font", "DejaVu Sans"} << 2
                                       << QByteArray("so --font is not") << good;
    QTest::newRow("--range with a set") << QStringList{"--chars", "ab", "--range", "32-126"} << 2
                                        << QByteArray("so --range is not") << good;
    QTest::newRow("both sets") << QStringList{"--chars", "ab", "--chars-file", "set.txt"} << 2
                               << QByteArray("--chars or with --chars-file, not both") << good;
    // The command line is in order here and the content is at fault, so the status is 1 and not 2,
    // as for the empty set and the broken font.
    QTest::newRow("a control character")
        << QStringList{"--chars", "ab\x07"} << 1 << QByteArray("0x0007 (a control character)") << good;
    QTest::newRow("an empty set") << QStringList{"--chars", "\n"} << 1 << QByteArray("The set has no character") << good;
    QTest::newRow("an argument") << QStringList{"--chars", "ab", "extra"} << 2 << QByteArray("\"extra\" is not") << good;
    QTest::newRow("a font that cannot be imported") << QStringList{"--chars", "ab"} << 1
                                                    << QByteArray("line 2: SIZE gives 5 bits a pixel")
                                                    << QByteArray("STARTFONT 2.1\nSIZE 8 72 72 5\n");
}

// Each row's options are added to an otherwise valid command, so the refusal can only come from
// them or from the row's font.
void BitmapFontsTest::makeFromRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QByteArray, words);
    QFETCH(QByteArray, bdf);
    const QString font = path(QStringLiteral("refused.bdf"));
    const QString made = path(QStringLiteral("refused.vkf"));
    QVERIFY(writeAll(font, bdf));
    // Removed first, so that the last check shows that this run wrote nothing.
    QFile::remove(made);
    QByteArray err;
    QCOMPARE(runTool(QStringList{"make", "--from", font, "-o", made} + options, &err), status);
    QVERIFY2(err.contains(words), err.constData());
    QVERIFY(!QFile::exists(made));
}

// Supplies main() with the application object that fonts and pictures need. The test class is
// declared in a source file and not in a header, so moc's output for it is included below.
QTEST_MAIN(BitmapFontsTest)
#include "tst_bitmapfonts.moc"
