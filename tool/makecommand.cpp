// make: renders an installed font into a font file, byte for byte as the
// editor's save does for the same font and settings.

#include "tool/commands.h"
#include "tool/toolsupport.h"

#include "core/document/characterset.h"
#include "core/document/charstore.h"
#include "core/document/fontdocument.h"
#include "core/document/fontsettings.h"
#include "core/document/glyphplacement.h"
#include "core/fontfile/bdfimport.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/filestream.h"
#include "core/fontfile/savepipeline.h"
#include "core/lcd/screenlayout.h"
#include "core/render/cellmeasure.h"
#include "core/render/strikes.h"
#include "core/render/glyph.h"
#include "core/render/installedfamily.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QThreadPool>

#include <memory>

#include <sys/stat.h>

namespace {

// Makes a font file from an installed font and command-line options, or from an imported bitmap
// font. On the drawing path the options become FontSettings, a character set narrows them,
// MadeFont::settle measures the cell and fits the settings to it, MadeFont::place adds custom
// characters, and the result is checked and written. MadeFont holds the settings, cell, custom
// characters and shapes that have to agree, so settle must run before place, and the export must
// take its values after the last place. Problems leave through usageError and fail; notes are
// collected on the way and printed once the output is written.
const QString Command = QStringLiteral("make");

using namespace SettingLimits;

// Returns exactly count numbers or does not return, so callers index the list without checking its
// size.
QList<int> numberList(const QString &option, const QString &text, int count, const QString &shape)
{
    const QStringList parts = text.split(QLatin1Char(','));
    QList<int> values;
    for (const QString &part : parts) {
        int value = 0;
        if (!parseNumber(part, &value))
            break;
        values << value;
    }
    // Reading stops at the first part that is no number, which leaves values shorter than parts.
    // "1,x,0,1" has the four parts asked for but one value and is refused by the second test;
    // "1,2" for a trim is refused by the first.
    if (parts.size() != count || values.size() != count)
        usageError(QStringLiteral("--%1 needs %2, not \"%3\".").arg(option, shape, text));
    return values;
}

// The end is exclusive: 32-126 covers the codes 32 to 125. Splitting at every hyphen also refuses
// a negative number, since "-5-126" falls into three parts.
void parseRange(const QString &text, int *start, int *end)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2 || !parseNumber(parts.at(0), start) || !parseNumber(parts.at(1), end))
        usageError(QStringLiteral("--range needs START-END, as in 32-126, not \"%1\".").arg(text));
    if (*start < MinStart || *start > MaxStart)
        fail(QStringLiteral("The range must start at a code from %1 to %2, not at %3.")
                 .arg(MinStart).arg(MaxStart).arg(*start));
    if (*end < MinEnd || *end > MaxEnd)
        fail(QStringLiteral("The range must end at a code from %1 to %2, not at %3.")
                 .arg(MinEnd).arg(MaxEnd).arg(*end));
    // Not covered by the two limits above: 200-150 passes both and would still be an empty range.
    if (*end <= *start)
        fail(QStringLiteral("The range's end %1 must lie above its start %2.").arg(*end).arg(*start));
}

// The font as the font dialog would give it, or as a font file's
// description has it.
QFont requestedFont(const QCommandLineParser &parser, int pointSize)
{
    const QString request = requiredValue(parser, QStringLiteral("font"),
                                          QStringLiteral("--font \"DejaVu Sans\""));
    QFont font;
    // A comma decides how the request is read, as a font description has its fields separated by
    // commas. A text with a comma is thus never tried as a family name.
    if (request.contains(QLatin1Char(','))) {
        if (!font.fromString(request))
            usageError(QStringLiteral("--font \"%1\" is neither a family name nor a font description.")
                           .arg(request));
    } else {
        font = QFont(request, pointSize);
    }
    // Set after either form of request, so --style also replaces a style that a description
    // brought along.
    if (parser.isSet(QStringLiteral("style")))
        font.setStyleName(parser.value(QStringLiteral("style")));

    const bool allowSubstitute = parser.isSet(QStringLiteral("allow-substitute"));
    const QString family = installedFamily(font.family());
    // Tested before anything is drawn, because Qt silently puts another font in place of a missing
    // family and the file would then hold glyphs nobody asked for.
    if (family.isEmpty() && !allowSubstitute)
        fail(QStringLiteral("The font family \"%1\" is not installed (Qt would use \"%2\" instead; "
                            "give --allow-substitute to accept that).")
                 .arg(font.family(), QFontInfo(font).family()));
    if (!family.isEmpty() && family != font.family())
        font.setFamily(family);
    // A missing style would be replaced by Qt just as silently. The test needs an installed family
    // to list styles for, so a substituted font skips it.
    if (!family.isEmpty() && !font.styleName().isEmpty() && !allowSubstitute
        && !QFontDatabase::styles(family).contains(font.styleName()))
        fail(QStringLiteral("The font family \"%1\" has no style \"%2\" (it has: %3).")
                 .arg(family, font.styleName(),
                      QFontDatabase::styles(family).join(QLatin1String(", "))));

    // The size passed on is the caller's, even when a description names another.
    return recordedFont(font, pointSize);
}

// A font without outlines has its own sizes: the nearest strike is drawn,
// and the file records that size.
void snapToStrike(FontSettings *s, QStringList *notes)
{
    const int strike = nearestStrike(s->font, s->pointSize);
    // A strike outside the point sizes allowed leaves the request as it is, without a note: with
    // the limits 4 to 99, a nearest strike of 120 changes nothing.
    if (strike == s->pointSize || strike < MinPointSize || strike > MaxPointSize)
        return;
    *notes << QStringLiteral("\"%1\" has no strike of %2 pixels; the nearest, %3, is used.")
                       .arg(s->font.family())
                       .arg(s->pointSize)
                       .arg(strike);
    // The size is held twice, as a number and inside the font, and both must change together:
    // measuring is given the two side by side.
    s->pointSize = strike;
    s->font = recordedFont(s->font, strike);
}

bool givesSet(const QCommandLineParser &parser)
{
    return parser.isSet(QStringLiteral("chars")) || parser.isSet(QStringLiteral("chars-file"));
}

// Turns the options into settings that are not yet fitted to a cell. Limits that depend on the
// cell's size, such as a trim's upper one, are left to MadeFont::settle.
FontSettings requestedSettings(const QCommandLineParser &parser, QStringList *notes)
{
    FontSettings s;
    // Called for its check alone: it insists on --size being given, and the number itself is read
    // by the next statement.
    requiredValue(parser, QStringLiteral("size"), QStringLiteral("--size 8"));
    s.pointSize = numberOption(parser, QStringLiteral("size"), 0, MinPointSize, MaxPointSize);
    // With a set, the start and end keep their defaults here, and runMake fills them in through
    // withCharacterSet. An explicit --range would be overwritten there, so it is refused instead
    // of being ignored.
    if (!givesSet(parser))
        parseRange(requiredValue(parser, QStringLiteral("range"),
                                 QStringLiteral("--range 32-126 (or --chars TEXT)")),
                   &s.startChar, &s.endChar);
    else if (parser.isSet(QStringLiteral("range")))
        usageError(QStringLiteral("--chars and --chars-file give the range themselves, so --range "
                                  "cannot be given with them."));
    s.font = requestedFont(parser, s.pointSize);
    // Must follow both the size and the font, as it compares the one with the strikes of the other
    // and may change both.
    snapToStrike(&s, notes);

    s.antialias = parser.isSet(QStringLiteral("antialias"));
    // Merge and sharpen are taken as given, even without --antialias; settling drops them then,
    // and settlingNotes says so.
    s.merge = parser.isSet(QStringLiteral("merge"));
    s.sharpen = parser.isSet(QStringLiteral("sharpen"));
    s.proportional = parser.isSet(QStringLiteral("proportional"));
    s.center = parser.isSet(QStringLiteral("center"));

    if (parser.isSet(QStringLiteral("trim"))) {
        const QList<int> trims = numberList(QStringLiteral("trim"), parser.value(QStringLiteral("trim")),
                                            4, QStringLiteral("TOP,BOTTOM,LEFT,RIGHT, as in 1,1,0,1"));
        // Only the lower limit can be tested here. The upper one is half the cell, which has not
        // been measured yet, and settling lowers a trim that exceeds it. "1,1,0,1" trims one pixel
        // at the top, bottom and right and none at the left.
        for (int trim : trims) {
            if (trim < 0)
                fail(QStringLiteral("A trim cannot be negative, as %1 is.").arg(trim));
        }
        s.trims.top = trims.at(0);
        s.trims.bottom = trims.at(1);
        s.trims.left = trims.at(2);
        s.trims.right = trims.at(3);
    }
    if (parser.isSet(QStringLiteral("space"))) {
        const QList<int> space = numberList(QStringLiteral("space"), parser.value(QStringLiteral("space")),
                                            2, QStringLiteral("RIGHT,BELOW, as in 1,0"));
        for (int pixels : space) {
            if (pixels < 0 || pixels > MaxSpacing)
                fail(QStringLiteral("The extra spacing must be from 0 to %1 pixels, not %2.")
                         .arg(MaxSpacing).arg(pixels));
        }
        s.spaceRight = space.at(0);
        s.spaceBelow = space.at(1);
    }
    return s;
}

void checkExportable(const vkf::ExportSettings &s)
{
    // Returns only when the settings can be exported. fail throws, so no case runs into the next.
    switch (vkf::exportProblem(s)) {
    case vkf::ExportProblem::NoCell:
        fail(QStringLiteral("The font \"%1\" has no character from %2 up to %3.")
                 .arg(s.font.family()).arg(s.startChar).arg(s.endChar));
    case vkf::ExportProblem::CellTooLarge:
        fail(QStringLiteral("The trimmed cell of %1 x %2 pixels cannot be held in a font file, "
                            "whose cells are 0 to 255 pixels a side.")
                 .arg(s.cellWidth()).arg(s.cellHeight()));
    case vkf::ExportProblem::None:
        break;
    }
}

// "it is not UTF-8" for a text given, naming where.
QString notUtf8(const QString &what, const QByteArray &bytes)
{
    // An empty result means that the bytes are valid, which is what callers test for. For the
    // bytes 61 ff the message names the byte 0xff at offset 1.
    uchar byte = 0;
    const qsizetype offset = vkf::firstNonUtf8Byte(bytes, &byte);
    if (offset < 0)
        return QString();
    return QStringLiteral("%1 is not UTF-8 text: the byte 0x%2 at offset %3 is no part of a UTF-8 "
                          "character.")
        .arg(what)
        .arg(byte, 2, 16, QLatin1Char('0'))
        .arg(offset);
}

// A set's text is short; a longer file is no set's text.
constexpr qint64 MaxTextFileBytes = qint64(64) << 20;
// The limit for a --place image, 268435456 bytes, four times that for a set's text, because
// readInputFile's result is held in memory whole before it is decoded.
constexpr qint64 MaxImageFileBytes = qint64(256) << 20;

// The characters of --chars or --chars-file, each one a file can hold.
CharacterSet requestedSet(const QCommandLineParser &parser)
{
    const bool fromFile = parser.isSet(QStringLiteral("chars-file"));
    if (fromFile && parser.isSet(QStringLiteral("chars")))
        usageError(QStringLiteral("Give the characters with --chars or with --chars-file, not both."));
    QString text;
    if (fromFile) {
        const QString path = parser.value(QStringLiteral("chars-file"));
        const QByteArray bytes = readInputFile(path, MaxTextFileBytes, QStringLiteral("the text of a set"));
        // Checked before decoding: fromUtf8 would quietly turn a bad byte into U+FFFD, which would
        // then count as a character of the set.
        const QString problem = notUtf8(path, bytes);
        if (!problem.isEmpty())
            fail(problem);
        text = QString::fromUtf8(bytes);
        // The mark some editors put first is no character of the texts.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        // The argument's bytes: main() keeps those that are no UTF-8.
        text = parser.value(QStringLiteral("chars"));
        const QString problem = notUtf8(QStringLiteral("--chars"), vkf::argumentBytes(text));
        if (!problem.isEmpty())
            fail(problem);
    }
    const CharacterSet set = characterSetOf(text);
    // Every unfit character is named in one message, so that a long text can be put right in one
    // go. This comes before the test for an empty set, so a text with nothing but unfit characters
    // is refused for them and not called empty.
    if (!set.unfit.isEmpty()) {
        QStringList names;
        for (uint code : set.unfit)
            names << (code > 0xFFFE ? QStringLiteral("%1 (above U+FFFE)").arg(codeName(code))
                                    : QStringLiteral("%1 (a control character)").arg(codeName(code)));
        fail(QStringLiteral("A font file cannot hold %1 of the set: %2.")
                 .arg(set.unfit.size() == 1 ? QStringLiteral("this character")
                                            : QStringLiteral("these %1 characters").arg(set.unfit.size()),
                      names.join(QLatin1String(", "))));
    }
    if (set.empty())
        fail(QStringLiteral("The set has no character: give the texts the device shows."));
    return set;
}

// What settling changed of the settings asked for, in words.
QStringList settlingNotes(const SettlingNotes &settling)
{
    QStringList notes;
    if (settling.mergeOrSharpenDropped)
        notes << QStringLiteral("--merge and --sharpen act on anti-aliased characters only "
                                "and are dropped without --antialias.");
    const std::pair<const char *, SettlingNotes::Lowered> trims[] = {
        {"left", settling.left}, {"right", settling.right}, {"top", settling.top},
        {"bottom", settling.bottom}};
    for (const auto &[side, lowered] : trims) {
        // A side counts as lowered when asked is 0 or more; a negative value means there is
        // nothing to tell. Asked 7 and kept 5 for the left side gives "the left trim is lowered
        // from 7 to 5, half the cell."
        if (lowered.asked >= 0)
            notes << QStringLiteral("the %1 trim is lowered from %2 to %3, half the cell.")
                         .arg(QLatin1String(side)).arg(lowered.asked).arg(lowered.kept);
    }
    return notes;
}

// Stricter than requestedFont: a family named in --place has to be installed, even when
// --allow-substitute is given.
QString installedFamilyOrFail(const QString &family, const QString &place)
{
    const QString installed = installedFamily(family);
    if (installed.isEmpty())
        fail(QStringLiteral("The font family \"%1\" of --place %2 is not installed.").arg(family, place));
    return installed;
}

// True for whatever exists at the path and is not a directory, a FIFO or device included. stat
// follows symbolic links, so a link counts as what it points to, and a dangling one as no file.
bool isFile(const QString &path)
{
    struct stat status{};
    return ::stat(pathArgument(path).native().constData(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The document a save writes, as the editor's steps leave it: the
// settings, the cell measured for them and the custom characters.
struct MadeFont
{
    // Already settled for the cell below. settle() writes the two together, and changing one alone
    // would leave trims that no longer suit the cell.
    FontSettings settings;
    // A side of 0 or less means that the codes gave no cell; place() then adds nothing and leaves
    // the message to checkExportable.
    QSize cell;
    // The custom characters; a store only once one is placed, since most
    // fonts have none.
    std::unique_ptr<CharStore> chars;
    // Creates the store on first use. Code that only reads should call customs(), which creates
    // nothing.
    CharStore &store()
    {
        if (!chars)
            chars = std::make_unique<CharStore>();
        return *chars;
    }
    // Null when there is no custom character, else a pointer into the store, indexed by code. The
    // store stays the owner, so take the pointer after the last place() and keep it no longer than
    // this object.
    const CharEntry *customs() const { return chars && chars->hasCustom() ? chars->data() : nullptr; }
    // What measuring the cell shaped, for the drawing.
    std::shared_ptr<ShapedGlyphs> shapes;
    // The save's helpers, which measure too.
    QThreadPool *helpers = nullptr;

    // Measures the cell of the settings and settles them for it.
    SettlingNotes settle(const FontSettings &wanted)
    {
        // The order is forced: the cell is measured from limited settings, and the trims can only
        // be fitted once the cell is known. The settings kept are therefore those of
        // settledSettings, not the ones passed in.
        const FontSettings limited = limitedSettings(wanted);
        // Shapes from an earlier call belong to other settings. They are dropped before measuring
        // fills them anew, as the export draws with whatever is held here at the end.
        shapes.reset();
        cell = measureCellOf(limited.font, limited.pointSize, limited.startChar, limited.endChar,
                             limited.antialias, limited.leftOut, shapes, helpers)
                   .size;
        SettlingNotes notes;
        settings = settledSettings(limited, cell, &notes);
        return notes;
    }

    // One --place CODE=SOURCE, as the editor's Place Glyph does it.
    void place(const QString &place);
};

// Gets a picture and a width from a character or an image file and stores them as the custom
// character of one code. A code that the set left out is first brought back, which means measuring
// the cell again and refitting every custom picture.
void MadeFont::place(const QString &place)
{
    // The first equals sign separates, so the source may hold one itself: "0x3d==" places the
    // character "=" at 0x3d. A position of 0 means the code is missing, -1 that there is no sign
    // at all.
    const qsizetype equals = place.indexOf(QLatin1Char('='));
    int code = 0;
    if (equals <= 0 || !parseNumber(place.left(equals), &code))
        usageError(QStringLiteral("--place needs CODE=SOURCE, as in 0x80=U+20AC, not \"%1\".").arg(place));
    const QString source = place.mid(equals + 1);
    // The range is that of the settled settings, which a set may have made smaller. Placing never
    // widens it; it can only fill a code inside.
    if (code < settings.startChar || code >= settings.endChar)
        fail(QStringLiteral("--place %1: the code 0x%2 lies outside the range %3 to %4 (0x%5 to 0x%6).")
                 .arg(place)
                 .arg(code, 2, 16, QLatin1Char('0'))
                 .arg(settings.startChar)
                 .arg(settings.endChar - 1)
                 .arg(settings.startChar, 4, 16, QLatin1Char('0'))
                 .arg(settings.endChar - 1, 4, 16, QLatin1Char('0')));
    if (cell.width() <= 0 || cell.height() <= 0)
        return; // the export's check names the missing cell

    QImage picture;
    int width = 0;
    QString from;
    // A character, U+XXXX, either with @FAMILY; else an image file. A file of
    // that name is the image.
    static const QRegularExpression named(QStringLiteral("^(?:U\\+([0-9A-Fa-f]{1,6})|(.))(?:@(.+))?$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = named.match(source);
    // A source of one code point is a character whatever files exist; counting in UCS-4 keeps a
    // surrogate pair one character. Longer sources must match the pattern and not name a file.
    // "U+20AC@DejaVu Serif" gives the code 20AC and a family, while "logo.png" does not match and
    // is read as an image.
    const bool character = source.toUcs4().size() == 1 || (match.hasMatch() && !isFile(source));
    if (character) {
        uint glyph = 0;
        if (source.toUcs4().size() == 1)
            glyph = source.toUcs4().first();
        else if (!match.captured(1).isEmpty())
            glyph = match.captured(1).toUInt(nullptr, 16);
        else
            glyph = match.captured(2).toUcs4().value(0);
        // Anything above the last code is refused even if a font has it: U+1F600 is more than
        // 0xFFFE. The lower limit keeps out controls and a code of 0.
        if (glyph < uint(MinStart) || glyph > 0xFFFE)
            fail(QStringLiteral("--place %1: %2 is no character a font file can take (32 to U+FFFE).")
                     .arg(place, codeName(glyph)));
        QFont font = settings.font;
        // The other family is asked for by name alone, so a --style given for the main font does
        // not carry over to it. The size does, through the call below.
        if (!match.captured(3).isEmpty())
            font = QFont(installedFamilyOrFail(match.captured(3), place));
        font = recordedFont(font, settings.pointSize);
        if (!GlyphPresence(font).has(int(glyph)))
            fail(QStringLiteral("--place %1: %2 has no character %3.")
                     .arg(place, font.family(), codeName(glyph)));
        picture = cellPictureOf(font, int(glyph), settings, cell);
        // Measured separately because the picture is made for the whole cell and does not tell the
        // character's own width, which proportional spacing needs.
        width = measureGlyph(font, settings.pointSize, int(glyph), settings.antialias).width();
        from = fontSourceName(font, int(glyph));
    } else {
        QByteArray bytes = readInputFile(source, MaxImageFileBytes, QStringLiteral("an image"));
        // The buffer reads from bytes without owning it, so bytes must outlive the reader. With no
        // file name to go by, the reader tells the format from the content, and the suffix plays
        // no part.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (image.isNull())
            fail(QStringLiteral("--place %1: the image %2 cannot be read: %3.")
                     .arg(place, source, reader.errorString()));
        picture = cellPictureOf(image, cell);
        // Taken from the fitted picture, not from the image, whose own size may have nothing to do
        // with the cell.
        width = inkedWidth(picture);
        from = QFileInfo(source).fileName();
    }

    // With fixed spacing every custom character is as wide as the cell. That makes this width
    // valid for the present cell only, and it is set again below if the cell is measured anew.
    CharEntry entry(compactGlyph(picture), settings.proportional ? width : cell.width(), from);
    // The font's glyph at a kept code already had its part in measuring the cell, so replacing it
    // needs no new measurement.
    if (settings.keeps(code)) {
        store().set(code, entry);
        return;
    }
    // A code the set leaves out comes back into the file, and the cell it
    // may widen fits every custom character, as in the editor.
    FontSettings wanted = settings;
    // leftOut is indexed by the code itself, not by its distance from the start of the range.
    wanted.leftOut.clearBit(code);
    // Once the last code left out has come back, an array of cleared bits is replaced by an empty
    // one, so that the settings are those of a plain range again.
    if (wanted.leftOut.count(true) == 0)
        wanted.leftOut = QBitArray();
    settle(wanted);
    entry.width = settings.proportional ? width : cell.width();
    // Stored before the loop on purpose: this picture too was made for the old cell and has to be
    // fitted with the others.
    store().set(code, entry);
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    for (int custom : chars->customCodes()) {
        // A copy is changed and put back at its own code, so the loop adds no code and the width
        // and source name stay as they were.
        CharEntry fitted = (*chars)[custom];
        fitted.image = fittedGlyph(fitted.image, cell.width(), cell.height());
        chars->set(custom, fitted);
    }
}

// "F has no glyph for these 2 characters of the set, saved empty: ...".
QString lackingNote(const QString &source, const QStringList &lacking)
{
    // Expects at least one name in lacking. The three texts are put in by a single arg call, so a
    // percent sign in a font's name or a character's label is not read as a place marker.
    return QStringLiteral("%1 has no glyph for %2 of the set, saved empty: %3.")
        .arg(source,
             lacking.size() == 1 ? QStringLiteral("this character")
                                 : QStringLiteral("these %1 characters").arg(lacking.size()),
             lacking.join(QLatin1String(", ")));
}

// make --from with a set: the import loaded as the editor loads it, and
// the set applied as its Character Set window applies it, so that the
// bytes are the editor's save of the same steps.
void makeFromWithSet(const QString &font, const QString &output, const CharacterSet &set)
{
    const vkf::BitmapFontImport imported = vkf::importBitmapFont(font);
    if (!imported.ok())
        fail(imported.refusal(font));
    FontDocument document;
    // The imported font goes through the document without being saved first; the set is then
    // applied to the loaded document, and the output is written from that document's bytes.
    const FontDocument::LoadResult loaded = document.loadUnsaved(imported.file);
    switch (loaded.outcome) {
    case FontDocument::LoadResult::Loaded:
        break;
    case FontDocument::LoadResult::OutOfMemory:
        // Thrown as the standard exception so that main() reports it with the same sentence as any
        // other lack of memory.
        throw std::bad_alloc();
    case FontDocument::LoadResult::CustomProblem:
        // One outcome covers two problems, and only the second has sizes to tell. The need is
        // rounded up to whole MiB and the limit down, so the message never shows two equal
        // numbers: one byte over 64 MiB reads as 65 against 64.
        if (loaded.customs.problem == vkf::LoadProblem::OutOfMemory)
            throw std::bad_alloc();
        // The editor would not take it either.
        fail(QStringLiteral("%1 cannot be imported with a set: its %2 characters of %3 x %4 pixels "
                            "would need %5 MiB, more than the %6 MiB the editor allows.")
                 .arg(font)
                 .arg(loaded.customs.count)
                 .arg(loaded.customs.cell.width())
                 .arg(loaded.customs.cell.height())
                 .arg((loaded.customs.bytes + (1 << 20) - 1) >> 20)
                 .arg(loaded.customs.limit >> 20));
    default:
        fail(QStringLiteral("%1 cannot be imported: %2").arg(font, loaded.refusal));
    }
    document.applyCharacterSet(set);
    // Asked only after the set is applied, since the set changes which characters, and so which
    // cell, there are to save. The oversized cell comes first because it has a message of its own;
    // any other problem is reported as a set without characters.
    if (document.saveProblem() == vkf::ExportProblem::CellTooLarge)
        fail(QStringLiteral("The trimmed cell of %1 x %2 pixels cannot be held in a font file, "
                            "whose cells are 0 to 255 pixels a side.")
                 .arg(document.exportSettings().cellWidth())
                 .arg(document.exportSettings().cellHeight()));
    if (document.saveProblem() != vkf::ExportProblem::None)
        fail(QStringLiteral("%1 has no character of the set.").arg(font));
    writeOutput(output, document.fileBytes());

    QStringList notes = imported.notes;
    QStringList lacking;
    // Goes over the set and not the range: for a set of "a" and "z" the 24 codes between them are
    // empty by intent and not worth a note.
    for (int code : set.codes) {
        if (document.isMissing(code))
            lacking << codeName(uint(code));
    }
    if (!lacking.isEmpty())
        notes << lackingNote(QFileInfo(font).fileName(), lacking);
    for (const QString &text : notes)
        note(Command, text);
}

} // namespace

int runMake(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders the codes START up to but not including END of an installed font, or the "
        "characters of a set, and writes the font file that the editor's \"Save...\" writes for "
        "the same font and settings, with the glyphs placed as its Character Set window places "
        "them. Merge and sharpen need --antialias; each trim is lowered to at most half the "
        "measured cell, as the editor does."));
    parser.addOptions({
        {QStringLiteral("font"),
         QStringLiteral("Font family, or a whole font description as \"vkftool info\" shows it."),
         QStringLiteral("FAMILY")},
        {QStringLiteral("style"), QStringLiteral("Style name of the family, as in Book or Bold."),
         QStringLiteral("STYLE")},
        {QStringLiteral("size"), QStringLiteral("Point size, 4 to 99."), QStringLiteral("POINTS")},
        {QStringLiteral("range"),
         QStringLiteral("Codes START (32 to 65534) up to but not including END (126 to 65535)."),
         QStringLiteral("START-END")},
        {QStringLiteral("antialias"), QStringLiteral("Anti-aliased rendering.")},
        {QStringLiteral("merge"),
         QStringLiteral("Lay the non-anti-aliased character over the anti-aliased one.")},
        {QStringLiteral("sharpen"), QStringLiteral("Sharpen the anti-aliased character.")},
        {QStringLiteral("proportional"), QStringLiteral("Proportional spacing.")},
        {QStringLiteral("center"), QStringLiteral("Centre the grid of cells on the screen.")},
        {QStringLiteral("trim"), QStringLiteral("Pixels to trim from the cell (default 0,0,0,0)."),
         QStringLiteral("TOP,BOTTOM,LEFT,RIGHT")},
        {QStringLiteral("space"),
         QStringLiteral("Extra pixels right of and below each cell, 0 to 10 (default 0,0)."),
         QStringLiteral("RIGHT,BELOW")},
        {QStringLiteral("allow-substitute"),
         QStringLiteral("Accept the font Qt picks when the family is not installed.")},
        {QStringLiteral("chars"),
         QStringLiteral("The characters the device shows, as text: the range becomes the smallest "
                        "that covers them, and every other code of it is saved empty and not "
                        "measured for the cell. Instead of --range."),
         QStringLiteral("TEXT")},
        {QStringLiteral("chars-file"),
         QStringLiteral("The same characters from a UTF-8 text file."), QStringLiteral("FILE")},
        {QStringLiteral("place"),
         QStringLiteral("Puts a glyph at a code of the range as a custom character, fitted to the "
                        "cell: SOURCE is a character or U+XXXX of this font, either with @FAMILY "
                        "for another installed font, or an image file. Repeatable, applied in "
                        "order after the set."),
         QStringLiteral("CODE=SOURCE")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The font file to write."),
         QStringLiteral("OUT.vkf")},
        {QStringLiteral("from"),
         QStringLiteral("Import a BDF or PCF font instead: every glyph a custom character. With "
                        "--chars or --chars-file, the set is applied to the import as the editor's "
                        "Character Set window applies it."),
         QStringLiteral("FONT.bdf")},
        {QStringLiteral("list-sizes"), QStringLiteral("List the strikes of the --font and stop.")},
    });
    if (!parseCommand(parser, Command,
                      QStringLiteral("--font FAMILY --size POINTS (--range START-END | --chars TEXT) [options] -o OUT.vkf\n"
                                     "       vkftool make --from FONT.bdf [--chars TEXT] -o OUT.vkf"),
                      arguments))
        return 0;
    // Handled before the other modes, and its unsuitable options are refused before any font is
    // read, so that none is silently ignored. The two lists differ only in the reason given.
    if (parser.isSet(QStringLiteral("from"))) {
        // An import's glyphs are pictures, with its own sizes, codes and
        // settings: nothing is drawn from a font or placed.
        for (const char *option : {"font", "style", "size", "range"}) {
            if (parser.isSet(QLatin1String(option)))
                usageError(QStringLiteral("--from takes the font's own sizes and codes, so --%1 is not "
                                          "understood with it.").arg(QLatin1String(option)));
        }
        for (const char *option : {"antialias", "merge", "sharpen", "proportional", "center", "trim",
                                   "space", "allow-substitute", "place", "list-sizes"}) {
            if (parser.isSet(QLatin1String(option)))
                usageError(QStringLiteral("--from takes the font's own glyphs and settings, so --%1 is not "
                                          "understood with it.").arg(QLatin1String(option)));
        }
        if (!parser.positionalArguments().isEmpty())
            usageError(QStringLiteral("make takes no argument besides its options, so \"%1\" is not "
                                      "understood.").arg(parser.positionalArguments().first()));
        const QString font = parser.value(QStringLiteral("from"));
        const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf"));
        // Without a set the import goes straight to the output and its status is passed on. With
        // one, requestedSet runs before the import begins, so a bad set is refused without opening
        // the font.
        if (!givesSet(parser))
            return runMakeFrom(font, output);
        makeFromWithSet(font, output, requestedSet(parser));
        return 0;
    }
    if (parser.isSet(QStringLiteral("list-sizes"))) {
        // Strikes do not depend on a requested size, so --size is not read and 12 only fills the
        // parameter. The family and style are checked as for drawing.
        printOut(strikeList(requestedFont(parser, 12)) + QLatin1Char('\n'));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        usageError(QStringLiteral("make takes no argument besides its options, so \"%1\" is not understood.")
                       .arg(parser.positionalArguments().first()));
    // Asked for before the font is looked up, so that a missing -o is reported without the work of
    // measuring.
    const QString output = requiredValue(parser, QStringLiteral("output"), QStringLiteral("-o OUT.vkf"));

    QStringList strikeNotes;
    FontSettings asked = requestedSettings(parser, &strikeNotes);
    // Stays empty without --chars or --chars-file, and the search for lacking characters below
    // then has nothing to go over.
    CharacterSet set;
    if (givesSet(parser)) {
        set = requestedSet(parser);
        // Has to come before settle(), because the cell is measured over the range and without the
        // codes left out, and both come from the set.
        asked = withCharacterSet(asked, set);
    }
    // The steps of the editor in its order: the settings, the set, each
    // glyph placed.
    QThreadPool helpers;
    vkf::keepExportHelpers(helpers);
    MadeFont made;
    // Borrowed, not owned: the pool is declared before made and is therefore destroyed after it.
    made.helpers = &helpers;
    // The strike's note goes first, as that change was made first. settle() must have run before
    // the loop below, since place() needs its range, font and cell.
    QStringList notes = strikeNotes + settlingNotes(made.settle(asked));
    for (const QString &place : parser.values(QStringLiteral("place")))
        made.place(place);
    // As the editor's character set window names them.
    QStringList lacking;
    const GlyphPresence presence(made.settings.font);
    // Taken after the last place(), which may have created the store; an earlier pointer could be
    // null although characters were placed later.
    const CharEntry *const chars = made.customs();
    for (int code : set.codes) {
        // A placed glyph fills its code even if the font lacks the character, so U+20AC placed at
        // its own code is not reported as missing.
        if (!(chars && chars[code].custom()) && !presence.has(code))
            lacking << codeName(uint(code));
    }
    if (!lacking.isEmpty())
        notes << lackingNote(made.settings.font.family(), lacking);
    // Built only now because placing a glyph may have brought a code back and widened the cell.
    // The shapes added next are from that same last measurement.
    vkf::ExportSettings settings = exportSettingsOf(made.settings, made.cell);
    settings.shapes = made.shapes;
    // Done before writeOutput is called, so settings that cannot be saved never get as far as the
    // destination.
    checkExportable(settings);
    writeOutput(output, [&](vkf::FileStream &out) {
        // Lack of memory is thrown with its own message; any other outcome but Written becomes
        // false and is left for writeOutput to deal with.
        const vkf::SaveOutcome outcome = vkf::writeFontFile(out, settings, chars, &helpers);
        // Thrown out of the destination, which then drops what it has.
        if (outcome == vkf::SaveOutcome::OutOfMemory)
            fail(QStringLiteral("There is not enough memory to make %1.").arg(output));
        return outcome == vkf::SaveOutcome::Written;
    });
    // Printed last, so a command that fails gives its one error and no remarks about a file that
    // was not made.
    for (const QString &text : notes)
        note(Command, text);
    return 0;
}
