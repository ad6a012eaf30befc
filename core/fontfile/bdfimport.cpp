/*
 * Reads a BDF or PCF font and builds the bytes of a font file from it. BDF text first goes through
 * scanBdf, which checks structure and limits line by line and can name the line at fault; PCF goes
 * straight to FreeType. FreeType then supplies the pixels, metrics and properties, while the scan
 * adds the bounding box, the missing DWIDTHs and the count of glyphs without a code. All glyphs
 * are placed in one common cell, and the records are written in code order behind the header.
 * Characters the file marks as drawn from its font keep that status only if drawing them again
 * gives the same record.
 */
#include "core/fontfile/bdfimport.h"

#include "core/fontfile/bdfproperties.h"
#include "core/fontfile/exportsettings.h"
#include "core/fontfile/recordmaker.h"
#include "core/fontfile/vkfformat.h"

#include <QFile>
#include <QFont>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BITMAP_H
#include FT_FONT_FORMATS_H

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace vkf {

namespace {

// The range as the editor's settings limit it.
constexpr int LastCode = 65534;
// The exclusive end of the range is raised to at least this, both for a file's own range and for
// one worked out from the glyphs.
constexpr int ShortestEnd = 126;

// ---- The scan of a BDF's lines: structure, numbers and limits.

struct ScannedGlyph
{
    long code = -1; // -1: unencoded
    int line = 0;
    // Whether a DWIDTH line was seen; the advance itself is read from FreeType.
    bool dwidth = false;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// What a scan leaves behind. An empty reason means the text was accepted; otherwise line and
// reason describe the refusal. Without a scan, as for PCF, box stays false and the cell comes from
// FreeType's numbers alone.
struct Scan
{
    int line = 0;
    QString reason;
    bool box = false;
    int boxWidth = 0;
    int boxHeight = 0;
    int boxX = 0;
    int boxY = 0;
    int bitsPerPixel = 1;
    std::vector<ScannedGlyph> glyphs;
};

// Splits at a line feed, a carriage return or both, as FreeType does.
class Lines
{
public:
    // Keeps pointers into the bytes, as do the views next() hands out, so the array must outlive
    // them all.
    explicit Lines(const QByteArray &bytes) : at(bytes.constData()), end(at + bytes.size()) {}

    bool next(QByteArrayView *line)
    {
        if (at >= end)
            return false;
        const char *start = at;
        while (at < end && *at != '\n' && *at != '\r')
            ++at;
        *line = QByteArrayView(start, at - start);
        if (at < end) {
            // A carriage return with a line feed is one line end; counting it as two would put
            // every later line number in a refusal off.
            if (*at == '\r' && at + 1 < end && at[1] == '\n')
                ++at;
            ++at;
        }
        ++number;
        return true;
    }

    int number = 0;

private:
    // Must stay declared before end, whose initializer reads it.
    const char *at;
    const char *end;
};

std::vector<QByteArrayView> tokensOf(QByteArrayView line)
{
    std::vector<QByteArrayView> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back(line.sliced(start, i - start));
    }
    return tokens;
}

bool toNumber(QByteArrayView token, long *value)
{
    const char *first = token.data();
    const char *last = first + token.size();
    // std::from_chars takes no leading plus sign, so it is skipped here. The whole token has to be
    // used up: "8.5" and a lone "+" fail, and so does a number too large for a long.
    if (first < last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last && first < last;
}

// The numbers after the keyword, exactly count of them (or up to extra more).
bool numbers(const std::vector<QByteArrayView> &tokens, std::size_t count, std::vector<long> *values,
             std::size_t extra = 0)
{
    if (tokens.size() < count + 1 || tokens.size() > count + 1 + extra)
        return false;
    values->clear();
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        long value = 0;
        if (!toNumber(tokens[i], &value))
            return false;
        values->push_back(value);
    }
    return true;
}

// Shows at most 40 bytes of the file's text in a message. Latin-1 gives every byte a character,
// whatever the encoding.
QString quoted(QByteArrayView text)
{
    const QByteArrayView head = text.first(qMin<qsizetype>(text.size(), 40));
    QString shown = QString::fromLatin1(head.data(), head.size());
    if (text.size() > 40)
        shown += QStringLiteral("...");
    return QStringLiteral("\"%1\"").arg(shown);
}

bool isHex(QByteArrayView token)
{
    for (const char c : token) {
        // The cast matters: isxdigit is undefined for a negative char.
        if (!std::isxdigit(uchar(c)))
            return false;
    }
    return true;
}

// A state machine fed one line at a time. Blank lines are passed over in every state, and the
// first broken rule ends the scan. It runs before FreeType sees the bytes, so glyph sides, glyph
// counts and row lengths are already within limits by then.
Scan scanBdf(const QByteArray &bytes)
{
    Scan scan;
    Lines lines(bytes);
    enum class State { Start, Header, Properties, Glyphs, Glyph, Bitmap, Done };
    State state = State::Start;
    bool font = false;
    bool size = false;
    long announced = -1;
    int charsLine = 0;
    ScannedGlyph glyph;
    QByteArray name;
    bool encoded = false;
    bool bbx = false;
    int rows = 0;
    int rowDigits = 0;
    std::unordered_map<long, int> codeLines;
    std::vector<long> values;

    // Returns a copy of the scan carrying the number of the line just read; after the loop that is
    // the file's last line.
    auto refuse = [&](const QString &reason) {
        scan.line = lines.number;
        scan.reason = reason;
        return scan;
    };
    auto glyphName = [&]() {
        return name.isEmpty() ? QStringLiteral("the glyph of line %1").arg(glyph.line)
                              : QStringLiteral("glyph %1").arg(quoted(name));
    };

    QByteArrayView line;
    while (lines.next(&line)) {
        if (line.size() > MaxBdfLineLength)
            return refuse(QStringLiteral("the line is %1 bytes long; a line may have at most %2")
                              .arg(line.size())
                              .arg(MaxBdfLineLength));
        const std::vector<QByteArrayView> tokens = tokensOf(line);
        if (tokens.empty())
            continue;
        const QByteArrayView keyword = tokens.front();
        // Inside a bitmap a COMMENT is not skipped and is refused there as a row that is not
        // hexadecimal.
        if (keyword == "COMMENT" && state != State::Bitmap)
            continue;

        switch (state) {
        case State::Start:
            if (keyword != "STARTFONT")
                return refuse(QStringLiteral("a BDF font begins with STARTFONT, not %1").arg(quoted(keyword)));
            // The slice below is in range because the keyword alone fills nine characters.
            if (tokens.size() != 2 || !tokens[1].startsWith("2."))
                return refuse(QStringLiteral("STARTFONT gives the BDF version, 2.1 to 2.3, not %1")
                                  .arg(quoted(line.sliced(9).trimmed())));
            state = State::Header;
            break;

        case State::Header:
            if (keyword == "FONT") {
                font = true;
            } else if (keyword == "SIZE") {
                if (!numbers(tokens, 3, &values, 1) || values[0] <= 0)
                    return refuse(QStringLiteral("SIZE needs the point size, the two resolutions and "
                                                 "optionally the bits a pixel, as in SIZE 16 75 75"));
                if (values.size() == 4) {
                    if (values[3] != 1 && values[3] != 2 && values[3] != 4 && values[3] != 8)
                        return refuse(QStringLiteral("SIZE gives %1 bits a pixel; a BDF font has 1, 2, 4 or 8")
                                          .arg(values[3]));
                    // SIZE is required before CHARS, so the depth is settled before any bitmap row
                    // is measured.
                    scan.bitsPerPixel = int(values[3]);
                }
                size = true;
            } else if (keyword == "FONTBOUNDINGBOX") {
                if (!numbers(tokens, 4, &values) || values[0] < 0 || values[1] < 0)
                    return refuse(QStringLiteral("FONTBOUNDINGBOX needs a width, a height and two offsets, "
                                                 "as in FONTBOUNDINGBOX 8 16 0 -4"));
                if (values[0] > MaxGlyphSide || values[1] > MaxGlyphSide)
                    return refuse(QStringLiteral("the font's bounding box of %1 x %2 pixels is larger than "
                                                 "the %3 pixels a side of a font file's cell")
                                      .arg(values[0]).arg(values[1]).arg(MaxGlyphSide));
                scan.box = true;
                scan.boxWidth = int(values[0]);
                scan.boxHeight = int(values[1]);
                // Kept to a range in which adding a side to an offset cannot overflow an int.
                scan.boxX = int(qBound(-100000L, values[2], 100000L));
                scan.boxY = int(qBound(-100000L, values[3], 100000L));
            } else if (keyword == "STARTPROPERTIES") {
                // The count is not compared with the lines that follow; ENDPROPERTIES alone ends
                // the block.
                if (!numbers(tokens, 1, &values) || values[0] < 0)
                    return refuse(QStringLiteral("STARTPROPERTIES needs the number of properties"));
                state = State::Properties;
            } else if (keyword == "CHARS") {
                if (!numbers(tokens, 1, &values) || values[0] < 0)
                    return refuse(QStringLiteral("CHARS needs the number of glyphs"));
                if (values[0] > MaxBitmapFontGlyphs)
                    return refuse(QStringLiteral("CHARS announces %1 glyphs; at most %2 can be imported")
                                      .arg(values[0]).arg(MaxBitmapFontGlyphs));
                // Required here because the glyph checks and the common cell build on these lines.
                if (!font)
                    return refuse(QStringLiteral("the FONT line is missing before CHARS"));
                if (!size)
                    return refuse(QStringLiteral("the SIZE line is missing before CHARS"));
                if (!scan.box)
                    return refuse(QStringLiteral("the FONTBOUNDINGBOX line is missing before CHARS"));
                announced = values[0];
                charsLine = lines.number;
                state = State::Glyphs;
            } else if (keyword == "STARTCHAR") {
                return refuse(QStringLiteral("the CHARS line is missing before the first glyph"));
            }
            // Other header lines (CONTENTVERSION, METRICSSET, SWIDTH, ...) give nothing needed.
            break;

        case State::Properties:
            if (keyword == "ENDPROPERTIES")
                state = State::Header;
            else if (keyword == "CHARS" || keyword == "STARTCHAR")
                return refuse(QStringLiteral("ENDPROPERTIES is missing before %1").arg(quoted(keyword)));
            break;

        case State::Glyphs:
            if (keyword == "STARTCHAR") {
                // One glyph too many is refused at its STARTCHAR; too few are noticed at ENDFONT.
                if (long(scan.glyphs.size()) >= announced)
                    return refuse(QStringLiteral("CHARS on line %1 announces %2 glyphs, but this is one more")
                                      .arg(charsLine).arg(announced));
                // Everything about a glyph starts afresh, so that a missing BBX or ENCODING cannot
                // be covered by the previous glyph's.
                glyph = ScannedGlyph();
                glyph.line = lines.number;
                name = line.sliced(line.indexOf("STARTCHAR") + 9).trimmed().toByteArray();
                encoded = false;
                bbx = false;
                state = State::Glyph;
            } else if (keyword == "ENDFONT") {
                if (long(scan.glyphs.size()) != announced)
                    return refuse(QStringLiteral("CHARS on line %1 announces %2 glyphs, but %3 follow")
                                      .arg(charsLine).arg(announced).arg(scan.glyphs.size()));
                state = State::Done;
            } else {
                return refuse(QStringLiteral("a glyph begins with STARTCHAR, not %1").arg(quoted(keyword)));
            }
            break;

        case State::Glyph:
            if (keyword == "ENCODING") {
                if (!numbers(tokens, 1, &values, 1))
                    return refuse(QStringLiteral("ENCODING of %1 needs its code").arg(glyphName()));
                long code = values[0];
                // FreeType takes the second number of "ENCODING -1 n" as the code.
                if (code == -1 && values.size() == 2)
                    code = values[1];
                // Codes outside Unicode count as unencoded, so any number of them may occur
                // without being duplicates.
                if (code < 0 || code > 0x10ffff)
                    code = -1;
                if (code >= 0) {
                    // emplace leaves an existing entry alone, so known still gives the line where
                    // the code first appeared.
                    const auto [known, added] = codeLines.emplace(code, lines.number);
                    if (!added)
                        return refuse(QStringLiteral("code %1 is given twice, on lines %2 and %3")
                                          .arg(code).arg(known->second).arg(lines.number));
                }
                glyph.code = code;
                encoded = true;
            } else if (keyword == "DWIDTH") {
                if (!numbers(tokens, 2, &values))
                    return refuse(QStringLiteral("DWIDTH of %1 needs two whole numbers, as in DWIDTH 8 0")
                                      .arg(glyphName()));
                // The numbers are checked but not kept. The flag tells importBitmapFont to trust
                // FreeType's advance instead of deriving one from the box.
                glyph.dwidth = true;
            } else if (keyword == "BBX") {
                if (!numbers(tokens, 4, &values) || values[0] < 0 || values[1] < 0)
                    return refuse(QStringLiteral("BBX of %1 needs a width, a height and two offsets, "
                                                 "as in BBX 5 7 0 -1").arg(glyphName()));
                if (values[0] > MaxGlyphSide || values[1] > MaxGlyphSide)
                    return refuse(QStringLiteral("%1 is %2 x %3 pixels, larger than the %4 pixels a side "
                                                 "of a font file's cell")
                                      .arg(glyphName()).arg(values[0]).arg(values[1]).arg(MaxGlyphSide));
                glyph.width = int(values[0]);
                glyph.height = int(values[1]);
                glyph.x = int(qBound(-100000L, values[2], 100000L));
                glyph.y = int(qBound(-100000L, values[3], 100000L));
                bbx = true;
            } else if (keyword == "BITMAP") {
                if (!encoded)
                    return refuse(QStringLiteral("%1 has no ENCODING before its BITMAP").arg(glyphName()));
                if (!bbx)
                    return refuse(QStringLiteral("%1 has no BBX before its BITMAP").arg(glyphName()));
                rows = 0;
                // Rows are padded to whole bytes, two digits each: 5 pixels at 1 bit need 2
                // digits, 9 pixels at 4 bits need (36 + 7) / 8 * 2 = 10.
                rowDigits = (glyph.width * scan.bitsPerPixel + 7) / 8 * 2;
                state = State::Bitmap;
            } else if (keyword == "ENDCHAR") {
                return refuse(QStringLiteral("%1 ends without a BITMAP").arg(glyphName()));
            } else if (keyword == "STARTCHAR" || keyword == "ENDFONT") {
                return refuse(QStringLiteral("%1 has no ENDCHAR before %2").arg(glyphName(), quoted(keyword)));
            }
            break;

        case State::Bitmap:
            if (keyword == "ENDCHAR") {
                // Too many rows are refused as they come, so what is left to catch here is too
                // few.
                if (rows != glyph.height)
                    return refuse(QStringLiteral("%1 has %2 bitmap rows, but its BBX gives %3")
                                      .arg(glyphName()).arg(rows).arg(glyph.height));
                scan.glyphs.push_back(glyph);
                state = State::Glyphs;
                break;
            }
            if (keyword == "STARTCHAR" || keyword == "ENDFONT")
                return refuse(QStringLiteral("%1 has no ENDCHAR before %2").arg(glyphName(), quoted(keyword)));
            if (tokens.size() != 1 || !isHex(keyword))
                return refuse(QStringLiteral("a row of %1 holds hexadecimal digits only, not %2")
                                  .arg(glyphName(), quoted(line)));
            if (rows == glyph.height)
                return refuse(QStringLiteral("%1 has more bitmap rows than the %2 its BBX gives, or no ENDCHAR")
                                  .arg(glyphName()).arg(glyph.height));
            // Longer rows are accepted; a shorter one would leave pixels of the box without a
            // value.
            if (keyword.size() < rowDigits)
                return refuse(QStringLiteral("a row of %1 has %2 hexadecimal digits, but %3 pixels at %4 "
                                             "bits each need %5")
                                  .arg(glyphName()).arg(keyword.size()).arg(glyph.width)
                                  .arg(scan.bitsPerPixel).arg(rowDigits));
            ++rows;
            break;

        // Whatever follows ENDFONT is ignored, apart from the limit on a line's length.
        case State::Done:
            break;
        }
    }
    // The text has ended; only a scan that got to ENDFONT is accepted, and the state tells what
    // was still open.
    switch (state) {
    case State::Done:
        return scan;
    case State::Start:
        return refuse(QStringLiteral("the file is empty: a BDF font begins with STARTFONT"));
    case State::Glyph:
    case State::Bitmap:
        return refuse(QStringLiteral("the file ends inside %1, before its ENDCHAR").arg(glyphName()));
    case State::Properties:
        return refuse(QStringLiteral("the file ends before ENDPROPERTIES"));
    default:
        return refuse(QStringLiteral("the file ends before ENDFONT"));
    }
}

// ---- FreeType's reading of the glyphs.

struct FreeType
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first because it belongs to the library. A pointer left null, as after a
    // failed start, is not released.
    ~FreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// A glyph as FreeType draws it, placed relative to the origin on the baseline. The levels run row
// by row, width to a row, without padding.
struct Glyph
{
    int code = 0;
    int left = 0;    // from the origin
    int top = 0;     // rows above the baseline
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uchar> levels; // 0..7
};

bool property(FT_Face face, const char *name, BDF_PropertyRec *value)
{
    // FreeType returns 0 for success.
    return FT_Get_BDF_Property(face, name, value) == 0;
}

// Accepts a number stored as an integer, as a cardinal or as text, since the type depends on how
// the property was declared. Numeric types are clamped to a million either way and unsuited text
// fails; the callers check the range they need.
bool intProperty(FT_Face face, const char *name, int *value)
{
    BDF_PropertyRec p;
    if (!property(face, name, &p))
        return false;
    switch (p.type) {
    case BDF_PROPERTY_TYPE_INTEGER:
        *value = int(qBound<FT_Int32>(-1000000, p.u.integer, 1000000));
        return true;
    case BDF_PROPERTY_TYPE_CARDINAL:
        *value = int(qMin<FT_UInt32>(p.u.cardinal, 1000000));
        return true;
    case BDF_PROPERTY_TYPE_ATOM: {
        if (!p.u.atom)
            return false;
        bool ok = false;
        *value = QByteArray(p.u.atom).trimmed().toInt(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Copies the text out of the face, so it stays valid after the face is gone. On failure *value is
// left as it was.
bool stringProperty(FT_Face face, const char *name, QByteArray *value)
{
    BDF_PropertyRec p;
    if (!property(face, name, &p) || p.type != BDF_PROPERTY_TYPE_ATOM || !p.u.atom)
        return false;
    *value = QByteArray(p.u.atom);
    return true;
}

BitmapFontImport refused(int line, const QString &reason)
{
    BitmapFontImport result;
    result.line = line;
    result.reason = reason;
    return result;
}

// COMMENT counts too, because the scan allows comments ahead of STARTFONT. Leading white space is
// trimmed within the first 256 bytes.
bool startsAsBdf(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(256).trimmed();
    return head.startsWith("STARTFONT") || head.startsWith("COMMENT");
}

// What the file's own VKF properties give, or the defaults of a font of
// another tool.
struct FileFacts
{
    // True if the file gave a usable range; start and end mean something only then. The other
    // fields stand on their own, with -1 in options for "not given".
    bool own = false;
    int start = -1;
    int end = -1;
    int options = -1;
    int spaceRight = 0;
    int spaceBelow = 0;
    int borderLeft = 0;
    int borderTop = 0;
    LcdTrims trims;
    QByteArray description;
    std::vector<int> fontCodes;
};

FileFacts factsOf(FT_Face face)
{
    FileFacts facts;
    // The header stores these as single bytes, so a value outside 0..255 is treated like a missing
    // one rather than cut off.
    auto byte = [face](const char *name, int fallback) {
        int value = 0;
        return intProperty(face, name, &value) && value >= 0 && value <= 255 ? value : fallback;
    };
    int start = 0;
    int end = 0;
    // Both ends must be present and make sense together, or the range is worked out from the
    // glyphs. The end is exclusive: a start of 32 with an end of 100 is accepted and then widened
    // to 126.
    if (intProperty(face, bdfprop::Start, &start) && intProperty(face, bdfprop::End, &end)
        && start >= FirstCode && start <= LastCode && end > start && end <= LastCode + 1) {
        facts.own = true;
        facts.start = start;
        facts.end = qMax(end, ShortestEnd);
    }
    facts.options = byte(bdfprop::Options, -1);
    facts.spaceRight = byte(bdfprop::SpaceRight, 0);
    facts.spaceBelow = byte(bdfprop::SpaceBelow, 0);
    facts.borderLeft = byte(bdfprop::BorderLeft, 0);
    facts.borderTop = byte(bdfprop::BorderTop, 0);
    facts.trims.top = byte(bdfprop::TrimTop, 0);
    facts.trims.bottom = byte(bdfprop::TrimBottom, 0);
    facts.trims.left = byte(bdfprop::TrimLeft, 0);
    facts.trims.right = byte(bdfprop::TrimRight, 0);
    QByteArray text;
    if (stringProperty(face, bdfprop::Description, &text))
        facts.description = bdfprop::percentDecoded(text).left(DescriptionSize).replace('\0', '?');
    // Pieces are read from 1 until a number is missing. One malformed piece discards the whole
    // list, which leaves all characters custom instead of marking some on half a list.
    for (int piece = 1; stringProperty(face, bdfprop::fontCodesName(piece).constData(), &text); ++piece) {
        if (!bdfprop::parseCodeRuns(text, &facts.fontCodes)) {
            facts.fontCodes.clear();
            break;
        }
    }
    return facts;
}

// A description for a font of another tool: its family at its size, as the
// editor records a font.
QByteArray describedFont(FT_Face face, int pixelSize)
{
    QByteArray family;
    // FAMILY_NAME first, then the family FreeType worked out, then a fixed word, so the
    // description always names something.
    if (!stringProperty(face, "FAMILY_NAME", &family) || family.trimmed().isEmpty())
        family = face->family_name ? QByteArray(face->family_name) : QByteArray("Bitmap");
    QFont font(QString::fromLatin1(family.trimmed()));
    font.setPointSize(qBound(4, pixelSize, 99));
    font.setBold(face->style_flags & FT_STYLE_FLAG_BOLD);
    font.setItalic(face->style_flags & FT_STYLE_FLAG_ITALIC);
    // Keeps Qt from filling in characters from other fonts.
    font.setStyleStrategy(QFont::NoFontMerging);
    return descriptionField(font.toString());
}

// Whether a record marked as drawn from the font is what the font draws now
// with the file's settings: else it is kept as custom, so that no edit made
// elsewhere is drawn over.
std::vector<char> fromFontMatches(const FontFileHeader &h, const std::vector<int> &codes,
                                  const std::vector<QByteArray> &records)
{
    // Starts as "no match" throughout, so a description that gives no usable font keeps all these
    // characters custom.
    std::vector<char> matches(codes.size(), 0);
    QFont font;
    if (codes.empty() || !font.fromString(h.description()) || font.pointSize() <= 0)
        return matches;
    ExportSettings s;
    s.font = font;
    s.description = h.description();
    s.pointSize = font.pointSize();
    s.startChar = h.startChar;
    s.endChar = h.endChar;
    s.antialias = h.options & AntialiasBit;
    s.proportional = h.options & ProportionalBit;
    s.merge = h.options & MergeBit;
    s.sharpen = h.options & SharpenBit;
    s.center = h.options & CenterBit;
    s.trims = {h.trimTop, h.trimBottom, h.trimLeft, h.trimRight};
    s.spaceRight = h.spaceRight;
    s.spaceBelow = h.spaceBelow;
    // The header's cell is what remains after trimming, so the limits before trimming add the
    // trims back: a cell 12 wide trimmed by 1 on both sides gives 14.
    s.maxCharWidth = h.cellWidth + h.trimLeft + h.trimRight;
    s.maxCharHeight = h.cellHeight + h.trimTop + h.trimBottom;
    s.borderLeft = h.borderLeft;
    s.borderTop = h.borderTop;
    const GlyphPresence presence(font);
    RecordMaker maker(s, h, nullptr);
    QByteArray drawn(h.recordSize(), '\0');
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // A character the installed font lacks is not drawn and stays a mismatch.
        if (records[i].isEmpty() || !presence.has(codes[i]))
            continue;
        // The buffer serves all the characters; clearing it keeps one character's pixels out of
        // the next comparison.
        drawn.fill('\0');
        maker.write(codes[i], drawn.data());
        // Byte 0 is left out; a difference in any later byte keeps the character custom.
        matches[i] = std::memcmp(drawn.constData() + 1, records[i].constData() + 1,
                                 std::size_t(drawn.size() - 1)) == 0;
    }
    return matches;
}

} // namespace

QString BitmapFontImport::refusal(const QString &name) const
{
    if (line > 0)
        return QStringLiteral("%1 cannot be imported: line %2: %3.").arg(name, QString::number(line), reason);
    return QStringLiteral("%1 cannot be imported: %2.").arg(name, reason);
}

// A quick look at the first bytes: BDF text, the PCF signature or a gzip header. Any gzip file
// passes, and the import itself decides. The PCF literal is split because "f" and "c" would
// otherwise be read as part of the \x01 escape.
bool looksLikeBitmapFont(const QByteArray &head)
{
    return startsAsBdf(head) || head.startsWith("\x01" "fcp") || head.startsWith("\x1f\x8b");
}

BitmapFontImport importBitmapFont(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(0, QStringLiteral("it cannot be opened (%1)").arg(file.errorString()));
    // A sequential device cannot tell its size, so for one the limit rests on the read below.
    if (!file.isSequential() && file.size() > MaxBitmapFontBytes)
        return refused(0, QStringLiteral("it has %1 bytes; at most %2 MiB can be imported")
                              .arg(file.size()).arg(MaxBitmapFontBytes >> 20));
    // One byte more than allowed, so that the other overload can tell a file that is too large
    // from one of exactly the limit.
    const QByteArray bytes = file.read(MaxBitmapFontBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(0, QStringLiteral("it cannot be read (%1)").arg(file.errorString()));
    return importBitmapFont(bytes);
}

BitmapFontImport importBitmapFont(const QByteArray &bytes)
{
    if (bytes.size() > MaxBitmapFontBytes)
        return refused(0, QStringLiteral("it has more than %1 MiB; no more can be imported")
                              .arg(MaxBitmapFontBytes >> 20));
    const bool bdf = startsAsBdf(bytes);
    Scan scan;
    if (bdf) {
        scan = scanBdf(bytes);
        if (!scan.reason.isEmpty())
            return refused(scan.line, scan.reason);
    }

    FreeType ft;
    // On failure the pointer is cleared so that the destructor does not release a library that
    // never started.
    if (FT_Init_FreeType(&ft.library)) {
        ft.library = nullptr;
        return refused(0, QStringLiteral("FreeType cannot be started"));
    }
    // FreeType does not copy the memory it is given; bytes belongs to the caller and outlives ft,
    // which is released on return.
    const FT_Error error = FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte *>(bytes.constData()),
                                              FT_Long(bytes.size()), 0, &ft.face);
    if (error) {
        ft.face = nullptr;
        return refused(0, bdf ? QStringLiteral("FreeType cannot read it as a BDF font (error 0x%1)")
                                    .arg(error, 2, 16, QLatin1Char('0'))
                              : QStringLiteral("it is neither a BDF nor a PCF font"));
    }
    FT_Face face = ft.face;
    const QByteArray format = FT_Get_Font_Format(face);
    // FreeType opens outline fonts as well, and those are turned away here.
    if (format != "BDF" && format != "PCF")
        return refused(0, QStringLiteral("it is a %1 font, not a BDF or PCF one").arg(QString::fromLatin1(format)));
    // For PCF this is the first check of the count, as no scan has run.
    if (face->num_glyphs > MaxBitmapFontGlyphs)
        return refused(0, QStringLiteral("it has %1 glyphs; at most %2 can be imported")
                              .arg(face->num_glyphs).arg(MaxBitmapFontGlyphs));
    // The size must be selected before glyphs are loaded and before face->size->metrics is read
    // further down.
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0))
        return refused(0, QStringLiteral("FreeType finds no size in it"));
    // FreeType selects a Unicode charmap by itself if there is one; otherwise the first charmap's
    // codes are taken as they are.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);

    const FileFacts facts = factsOf(face);
    // Points into scan.glyphs, which must not change while this map is in use.
    std::unordered_map<long, const ScannedGlyph *> scanned;
    int unencoded = 0;
    for (const ScannedGlyph &g : scan.glyphs) {
        if (g.code < 0)
            ++unencoded;
        else
            scanned.emplace(g.code, &g);
    }

    // The glyphs of the range, from FreeType.
    std::vector<Glyph> glyphs;
    int below = 0;
    int above = 0;
    int keptFirst = facts.own ? facts.start : FirstCode;
    int keptEnd = facts.own ? facts.end : LastCode + 1;
    // One bitmap is reused for all glyphs. It has to be released on every way out of the loop,
    // while the library is still alive.
    FT_Bitmap levels;
    FT_Bitmap_Init(&levels);
    FT_UInt index = 0;
    // An index of 0 marks the end of the charmap. Codes outside the kept range are counted for the
    // notes and not loaded.
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
         code = FT_Get_Next_Char(face, code, &index)) {
        if (code < FT_ULong(keptFirst)) {
            ++below;
            continue;
        }
        if (code >= FT_ULong(keptEnd)) {
            ++above;
            continue;
        }
        // Converts any depth to one byte a pixel, so the loop below needs no case for 1, 2 or 4
        // bits.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || face->glyph->format != FT_GLYPH_FORMAT_BITMAP
            || FT_Bitmap_Convert(ft.library, &face->glyph->bitmap, &levels, 1)) {
            FT_Bitmap_Done(ft.library, &levels);
            return refused(0, QStringLiteral("FreeType cannot read the glyph of code %1").arg(code));
        }
        Glyph g;
        g.code = int(code);
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.width = int(levels.width);
        g.height = int(levels.rows);
        // Advances come in 64ths of a pixel.
        g.advance = int(std::lround(double(face->glyph->advance.x) / 64.0));
        const auto found = scanned.find(long(code));
        // No DWIDTH: the advance reaches the right edge of the glyph's box.
        if (found != scanned.end() && !found->second->dwidth)
            g.advance = qMax(0, found->second->x + found->second->width);
        // The highest grey value, at least 1 because it divides below. Rounding to 0..7: a one-bit
        // pixel gives (14 + 1) / 2 = 7, and with 16 greys a 9 gives (126 + 15) / 30 = 4, the level
        // exportBdf writes as 9.
        const int top = qMax(1, int(levels.num_grays) - 1);
        g.levels.resize(std::size_t(g.width) * std::size_t(g.height));
        for (int y = 0; y < g.height; ++y) {
            const uchar *row = levels.buffer + std::ptrdiff_t(y) * levels.pitch;
            for (int x = 0; x < g.width; ++x)
                g.levels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)] =
                    uchar((qMin<int>(row[x], top) * 14 + top) / (2 * top));
        }
        glyphs.push_back(std::move(g));
    }
    FT_Bitmap_Done(ft.library, &levels);
    if (glyphs.empty())
        return refused(0, QStringLiteral("none of its glyphs has a code from %1 to %2")
                              .arg(keptFirst).arg(keptEnd - 1));
    // Ascending codes are needed below: by front() and back() for the range, by the walk along the
    // font codes and by the final fill.
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph &a, const Glyph &b) { return a.code < b.code; });

    // The common cell: every glyph's ink and advance, the font's box, ascent and descent.
    const int ascent = int(std::lround(double(face->size->metrics.ascender) / 64.0));
    // FreeType gives the descender as a negative number below the baseline; here the rows below it
    // count upwards.
    const int descent = -int(std::lround(double(face->size->metrics.descender) / 64.0));
    qint64 top = qMax(0, ascent);
    qint64 bottom = qMax(0, descent);
    qint64 left = 0;
    qint64 right = 0;
    // For a box 16 high at -4 this asks for 12 rows above the baseline and 4 below, which is how
    // an exported font gets its cell back.
    if (scan.box) {
        top = qMax<qint64>(top, qint64(scan.boxY) + scan.boxHeight);
        bottom = qMax<qint64>(bottom, -qint64(scan.boxY));
        left = qMin<qint64>(left, scan.boxX);
        right = qMax<qint64>(right, qint64(scan.boxX) + scan.boxWidth);
    }
    bool sameAdvances = true;
    for (const Glyph &g : glyphs) {
        // A glyph without ink has no say in the cell through its offsets; its advance still
        // counts.
        if (g.width > 0 && g.height > 0) {
            top = qMax<qint64>(top, g.top);
            bottom = qMax<qint64>(bottom, qint64(g.height) - g.top);
            left = qMin<qint64>(left, g.left);
            right = qMax<qint64>(right, qint64(g.left) + g.width);
        }
        right = qMax<qint64>(right, g.advance);
        sameAdvances = sameAdvances && g.advance == glyphs.front().advance;
    }
    const qint64 cellWidth = right - left;
    const qint64 cellHeight = top + bottom;
    // Has to come before the sides are narrowed to quint8 below. The sums are 64-bit, so extreme
    // offsets end up here instead of wrapping.
    if (cellWidth > MaxGlyphSide || cellHeight > MaxGlyphSide)
        return refused(0, QStringLiteral("its glyphs need a common cell of %1 x %2 pixels, larger than "
                                         "the %3 pixels a side a font file's cell holds")
                              .arg(cellWidth).arg(cellHeight).arg(MaxGlyphSide));

    FontFileHeader h;
    h.cellWidth = quint8(cellWidth);
    h.cellHeight = quint8(cellHeight);
    // The file's own range is kept even where it starts or ends with codes that have no glyph, so
    // the empty characters come back too.
    if (facts.own) {
        h.startChar = quint16(facts.start);
        h.endChar = quint16(facts.end);
    } else {
        h.startChar = quint16(glyphs.front().code);
        h.endChar = quint16(qMax(glyphs.back().code + 1, ShortestEnd));
    }
    // Three sources, the later ones winning: differing advances, then SPACING, where anything but
    // "P" means fixed, then the file's own option bits.
    bool proportional = !sameAdvances;
    QByteArray spacing;
    if (stringProperty(face, "SPACING", &spacing))
        proportional = spacing.trimmed().toUpper() == "P";
    h.options = facts.options >= 0 ? quint8(facts.options) : quint8(proportional ? ProportionalBit : 0);
    if (facts.options >= 0)
        proportional = h.options & ProportionalBit;
    h.spaceRight = quint8(facts.spaceRight);
    h.spaceBelow = quint8(facts.spaceBelow);
    h.borderLeft = quint8(facts.borderLeft);
    h.borderTop = quint8(facts.borderTop);
    h.trimTop = quint8(facts.trims.top);
    h.trimBottom = quint8(facts.trims.bottom);
    h.trimLeft = quint8(facts.trims.left);
    h.trimRight = quint8(facts.trims.right);
    h.fontDescription = facts.description.isEmpty()
                            ? describedFont(face, int(std::lround(face->available_sizes[0].y_ppem / 64.0)))
                            : facts.description;
    // The size depends on the range, not on the number of glyphs: two glyphs at 32 and 65534
    // already need 65503 records. Checked before any record is made.
    if (h.fileSize() > MaxImportedFileBytes)
        return refused(0, QStringLiteral("its font file would have %1 bytes (%2 codes of %3 x %4 pixels); "
                                         "at most %5 MiB can be made")
                              .arg(h.fileSize()).arg(h.codeCount()).arg(h.cellWidth).arg(h.cellHeight)
                              .arg(MaxImportedFileBytes >> 20));

    // Each glyph's record.
    const int recordBytes = h.recordSize();
    std::vector<int> codes;
    std::vector<QByteArray> records;
    codes.reserve(glyphs.size());
    records.reserve(glyphs.size());
    for (const Glyph &g : glyphs) {
        QByteArray record(recordBytes, '\0');
        // All start as custom; the font codes below may change that.
        record[RecordStatusOffset] = char(StatusCustom);
        // The width is counted from the cell's left edge, not from the origin: an advance of 8
        // with ink reaching to -1 gives 9. In a fixed-width font each record takes the full cell.
        const qint64 width = proportional ? qBound<qint64>(0, g.advance - left, cellWidth) : cellWidth;
        record[RecordWidthOffset] = char(quint8(width));
        auto *pixels = reinterpret_cast<uchar *>(record.data() + RecordPixelsOffset);
        // Neither offset is negative for a glyph with ink, because left and top were widened to
        // take it in; for one without ink the loops do not run.
        const int x0 = int(g.left - left);
        const int y0 = int(top - g.top);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                const int level = g.levels[std::size_t(y) * std::size_t(g.width) + std::size_t(x)];
                if (level == 0)
                    continue;
                // Two pixels a byte, the even one in the high half, and rows follow on without
                // padding: in a cell 5 wide, the first pixel of row 1 is number 5, the low half of
                // byte 2. Or-ing works because the record starts as zeros.
                const int n = (y0 + y) * h.cellWidth + x0 + x;
                pixels[n / 2] |= uchar(n % 2 == 0 ? level << 4 : level);
            }
        }
        codes.push_back(g.code);
        records.push_back(record);
    }

    BitmapFontImport result;
    if (!facts.fontCodes.empty()) {
        std::vector<int> marked;
        std::vector<QByteArray> markedRecords;
        std::vector<std::size_t> where;
        std::size_t i = 0;
        // Both lists are walked once, side by side. The position i never goes back, so this relies
        // on ascending codes in both; marked codes without a glyph are passed over.
        for (const int code : facts.fontCodes) {
            while (i < codes.size() && codes[i] < code)
                ++i;
            if (i < codes.size() && codes[i] == code) {
                marked.push_back(code);
                markedRecords.push_back(records[i]);
                where.push_back(i);
            }
        }
        const std::vector<char> matches = fromFontMatches(h, marked, markedRecords);
        int differing = 0;
        // where leads from the marked list back to the record, and its status changes only on a
        // match. The mismatches are reported in one note with their number.
        for (std::size_t m = 0; m < marked.size(); ++m) {
            if (matches[m])
                records[where[m]][RecordStatusOffset] = char(StatusFromFont);
            else
                ++differing;
        }
        if (differing > 0)
            result.notes << QStringLiteral("%1 characters marked as drawn from the font differ from what "
                                           "the font draws now, and are kept as custom characters.")
                                .arg(differing);
    }

    QByteArray out = encodeHeader(h);
    out.reserve(qsizetype(h.fileSize()));
    std::size_t next = 0;
    // A record carries no code; its place in the file says which character it is. So each code of
    // the range needs a record, empty if there is no glyph. All the kept codes lie in the range,
    // so each record finds its place.
    for (int code = h.startChar; code < h.endChar; ++code) {
        if (next < codes.size() && codes[next] == code)
            out += records[next++];
        else
            appendEmptyRecord(out, h.cellWidth, h.cellHeight);
    }
    result.file = out;
    result.glyphs = int(codes.size());
    // What was left out does not fail the import but is reported. The count of unencoded glyphs
    // comes from the scan and so stays 0 for a PCF font.
    if (below > 0)
        result.notes << QStringLiteral("%1 glyphs of codes below %2 are left out.").arg(below).arg(keptFirst);
    if (above > 0)
        result.notes << QStringLiteral("%1 glyphs of codes from %2 on are left out.").arg(above).arg(keptEnd);
    if (unencoded > 0)
        result.notes << QStringLiteral("%1 glyphs without a code (ENCODING -1) are left out.").arg(unencoded);
    return result;
}

} // namespace vkf
