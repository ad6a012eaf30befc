/*
 * Turns the packed grey records of a font file into BDF text. bdfAscent first picks the cell row
 * that serves as the baseline, and FONTBOUNDINGBOX, FONT_ASCENT and the glyphs' BBX offsets all
 * build on that one value. A first walk over the codes then gathers the widths and statuses the
 * header lines need, and a second one reads the pixels and writes the glyphs. The properties are
 * collected in a list before any is written, since STARTPROPERTIES carries their count.
 */
#include "core/fontfile/bdfexport.h"

#include "core/fontfile/bdfproperties.h"

#include <QFont>

#include <vector>

namespace vkf {

namespace {

// Printable ASCII, none of the characters that end a BDF string or an
// XLFD field.
QByteArray plainName(const QString &text, char replacement)
{
    // A name made up of replaced characters alone trims to nothing when the replacement is a
    // space; exportBdf then falls back to "Unknown".
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out += (u >= 0x20 && u < 0x7f && u != '"' && u != '-') ? char(u) : replacement;
    }
    return out.trimmed();
}

struct InkBox
{
    int left = 0;
    int top = 0;
    int right = -1; // inclusive; right < left for no ink
    int bottom = -1;
    bool empty() const { return right < left; }
};

// The box starts inside out (left at width, right at -1), so the first pixel that reaches the
// threshold sets all four sides, and a cell without one stays empty().
InkBox inkBox(const uchar *pixels, int width, int height, int threshold)
{
    InkBox box;
    box.left = width;
    box.top = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (packedInk(pixels, y * width + x) < threshold)
                continue;
            box.left = qMin(box.left, x);
            box.right = qMax(box.right, x);
            box.top = qMin(box.top, y);
            box.bottom = qMax(box.bottom, y);
        }
    }
    return box;
}

const char HexDigits[] = "0123456789ABCDEF";

// Writes the highest digit first and pads with zeros: 65 in 4 digits gives 0041. Bits above the
// given digits are dropped.
void appendHex(QByteArray &out, uint value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += HexDigits[(value >> shift) & 0xf];
}

} // namespace

// Counts, for each row, the glyphs whose ink ends just above it, and takes the most common row.
// With ink mostly ending on row 11 of a 16-row cell the ascent is 12 and the descent 4. The
// threshold of 1 takes in the faintest ink, so both depths get the same baseline. A record that
// cannot be read is passed over here, whereas exportBdf gives up on it.
int bdfAscent(const FontFileData &file)
{
    const FontFileHeader &h = file.header();
    std::vector<int> endsOn(std::size_t(h.cellHeight) + 1, 0);
    QByteArray record(h.recordSize(), '\0');
    for (int code = h.startChar; code < h.endChar; ++code) {
        if (!(file.status(code) & (StatusPresentBit | StatusCustomBit))
            || !file.readRecord(code, record.data()))
            continue;
        const InkBox box = inkBox(reinterpret_cast<const uchar *>(record.constData()) + RecordPixelsOffset,
                                  h.cellWidth, h.cellHeight, 1);
        if (!box.empty())
            ++endsOn[std::size_t(box.bottom) + 1];
    }
    // The lower of two as common, a cell without ink all above it.
    int best = h.cellHeight;
    for (int row = h.cellHeight; row >= 0; --row) {
        if (endsOn[std::size_t(row)] > endsOn[std::size_t(best)])
            best = row;
    }
    return best;
}

QByteArray exportBdf(const FontFileData &file, BdfDepth depth, QString *error)
{
    const FontFileHeader &h = file.header();
    const bool grey = depth == BdfDepth::Greymap;
    const int ascent = bdfAscent(file);
    const int descent = h.cellHeight - ascent;
    const bool proportional = h.options & ProportionalBit;

    QFont font;
    const bool described = font.fromString(h.description()) && !h.fontDescription.isEmpty();
    // Must stay above zero, as SWIDTH divides by it.
    const int pixelSize = described && font.pointSize() > 0 ? font.pointSize() : qMax<int>(1, h.cellHeight);
    QByteArray family = described ? plainName(font.family(), ' ') : QByteArray();
    if (family.isEmpty())
        family = "Unknown";
    const QByteArray weight = described && font.bold() ? "Bold" : "Medium";
    const QByteArray slant = described && font.italic() ? "I" : "R";

    // The characters and their widths first: SPACING and AVERAGE_WIDTH
    // need them all.
    std::vector<int> codes;
    std::vector<int> fromFont;
    qint64 widthSum = 0;
    bool sameWidths = true;
    for (int code = h.startChar; code < h.endChar; ++code) {
        const quint8 status = file.status(code);
        if (!(status & (StatusPresentBit | StatusCustomBit)))
            continue;
        codes.push_back(code);
        if (!(status & StatusCustomBit))
            fromFont.push_back(code);
        widthSum += file.charWidth(code);
        sameWidths = sameWidths && file.charWidth(code) == file.charWidth(codes.front());
    }
    // In tenths of a pixel, rounded: widths 7, 8 and 8 give (230 + 1) / 3 = 77.
    const int averageWidth = codes.empty() ? 0 : int((widthSum * 10 + qint64(codes.size()) / 2) / qint64(codes.size()));
    const QByteArray spacing = proportional || !sameWidths ? "P" : "C";

    QByteArray out;
    // A greymap row takes at most one digit a pixel, one padding digit and the line feed, hence
    // the width plus 2.
    out.reserve(qsizetype(codes.size()) * (120 + h.cellHeight * (h.cellWidth + 2)) + 4096);
    out += grey ? "STARTFONT 2.3\n" : "STARTFONT 2.1\n";
    out += "COMMENT Exported from a VKD612 font file (.vkf).\n";
    out += "FONT -vkd612-" + family + '-' + weight + '-' + slant + "-Normal--" + QByteArray::number(pixelSize)
           + '-' + QByteArray::number(pixelSize * 10) + "-72-72-" + spacing + '-'
           + QByteArray::number(averageWidth) + "-ISO10646-1\n";
    // At 72 dots an inch a point is a pixel, so one number serves as both sizes.
    out += "SIZE " + QByteArray::number(pixelSize) + " 72 72" + (grey ? " 4\n" : "\n");
    // The whole cell, not the ink's extent: importBitmapFont widens its common cell to this box
    // and so gets the empty margins back.
    out += "FONTBOUNDINGBOX " + QByteArray::number(h.cellWidth) + ' ' + QByteArray::number(h.cellHeight)
           + " 0 " + QByteArray::number(-descent) + '\n';

    std::vector<QByteArray> properties;
    // Nothing is escaped here, so a value must hold no double quote; the family has passed through
    // plainName and the description through percentEncoded.
    auto text = [&properties](const char *name, const QByteArray &value) {
        properties.push_back(QByteArray(name) + " \"" + value + '"');
    };
    auto number = [&properties](const char *name, qint64 value) {
        properties.push_back(QByteArray(name) + ' ' + QByteArray::number(value));
    };
    text("FOUNDRY", "vkd612");
    text("FAMILY_NAME", family);
    text("WEIGHT_NAME", weight);
    text("SLANT", slant);
    text("SETWIDTH_NAME", "Normal");
    text("ADD_STYLE_NAME", "");
    number("PIXEL_SIZE", pixelSize);
    number("POINT_SIZE", pixelSize * 10);
    number("RESOLUTION_X", 72);
    number("RESOLUTION_Y", 72);
    text("SPACING", spacing);
    number("AVERAGE_WIDTH", averageWidth);
    text("CHARSET_REGISTRY", "ISO10646");
    text("CHARSET_ENCODING", "1");
    number("FONT_ASCENT", ascent);
    number("FONT_DESCENT", descent);
    // The codes were gathered in ascending order, as the binary search needs. The space is
    // preferred, else the first character.
    if (!codes.empty())
        number("DEFAULT_CHAR", std::binary_search(codes.begin(), codes.end(), 32) ? 32 : codes.front());
    number(bdfprop::Start, h.startChar);
    number(bdfprop::End, h.endChar);
    number(bdfprop::Options, h.options);
    number(bdfprop::SpaceRight, h.spaceRight);
    number(bdfprop::SpaceBelow, h.spaceBelow);
    number(bdfprop::BorderLeft, h.borderLeft);
    number(bdfprop::BorderTop, h.borderTop);
    number(bdfprop::TrimTop, h.trimTop);
    number(bdfprop::TrimBottom, h.trimBottom);
    number(bdfprop::TrimLeft, h.trimLeft);
    number(bdfprop::TrimRight, h.trimRight);
    text(bdfprop::Description, bdfprop::percentEncoded(h.fontDescription));
    // Codes present but not custom. They go out in numbered pieces from 1 without a gap, because
    // the import stops at the first number it does not find.
    const std::vector<QByteArray> runs = bdfprop::codeRuns(fromFont);
    for (std::size_t i = 0; i < runs.size(); ++i)
        text(bdfprop::fontCodesName(int(i) + 1).constData(), runs[i]);
    out += "STARTPROPERTIES " + QByteArray::number(qsizetype(properties.size())) + '\n';
    for (const QByteArray &line : properties)
        out += line + '\n';
    out += "ENDPROPERTIES\n";
    out += "CHARS " + QByteArray::number(qsizetype(codes.size())) + '\n';

    QByteArray record(h.recordSize(), '\0');
    const auto *pixels = reinterpret_cast<const uchar *>(record.constData()) + RecordPixelsOffset;
    for (const int code : codes) {
        if (!file.readRecord(code, record.data())) {
            if (error)
                *error = QStringLiteral("the record of code %1 cannot be read").arg(code);
            return QByteArray();
        }
        const int width = quint8(record[RecordWidthOffset]);
        // The box uses the same threshold as the pixels written below, so a one-bit glyph with
        // nothing but levels 1 to 3 is written as blank.
        const InkBox box = inkBox(pixels, h.cellWidth, h.cellHeight, grey ? 1 : 4);
        out += "STARTCHAR uni";
        appendHex(out, uint(code), 4);
        out += "\nENCODING " + QByteArray::number(code) + "\nSWIDTH "
               + QByteArray::number((width * 1000 + pixelSize / 2) / pixelSize) + " 0\nDWIDTH "
               + QByteArray::number(width) + " 0\nBBX ";
        if (box.empty()) {
            out += "0 0 0 0\nBITMAP\nENDCHAR\n";
            continue;
        }
        const int boxWidth = box.right - box.left + 1;
        // The last number is the box's lower edge relative to the baseline: with an ascent of 12,
        // ink ending on row 11 gives 0 and ink ending on row 14 gives -3.
        out += QByteArray::number(boxWidth) + ' ' + QByteArray::number(box.bottom - box.top + 1) + ' '
               + QByteArray::number(box.left) + ' ' + QByteArray::number(ascent - 1 - box.bottom)
               + "\nBITMAP\n";
        for (int y = box.top; y <= box.bottom; ++y) {
            const int row = y * h.cellWidth;
            // Rounds 0..7 to 0..15: level 1 becomes 37 / 14 = 2, level 4 becomes 9 and level 7
            // becomes 15. The import's rounding leads each of these back to its level.
            if (grey) {
                for (int x = box.left; x <= box.right; ++x)
                    out += HexDigits[(packedInk(pixels, row + x) * 30 + 7) / 14];
                // A BDF row is made of whole bytes, so an odd number of digits gets a zero.
                if (boxWidth % 2)
                    out += '0';
            } else {
                // Eight pixels a byte, the leftmost in the highest bit. Pixels beyond the box
                // count as 0, so a box 10 wide gives two bytes with the last six bits clear.
                for (int x = box.left; x <= box.right; x += 8) {
                    uint bits = 0;
                    for (int b = 0; b < 8; ++b) {
                        bits <<= 1;
                        if (x + b <= box.right && packedInk(pixels, row + x + b) >= 4)
                            bits |= 1;
                    }
                    appendHex(out, bits, 2);
                }
            }
            out += '\n';
        }
        out += "ENDCHAR\n";
    }
    out += "ENDFONT\n";
    return out;
}

} // namespace vkf
