#pragma once

// Fonts without outlines: each of their sizes is a strike, a set of bitmaps
// made for that many pixels. Qt's font database registers only one size of
// a face that holds several (a bitmap OpenType font), so the strikes are
// found with fontconfig and drawn with FreeType instead.

#include <QFont>
#include <QList>
#include <QRect>

#include <bitset>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

// Whether the face Qt picks for the font has no outlines, only strikes.
bool isBitmapOnly(const QFont &font);

// The pixel sizes of its strikes, ascending; empty for a font with outlines.
// The faces of the family and style that Qt picks count together, since a
// family of BDF or PCF files has one file per size.
QList<int> strikeSizes(const QFont &font);

// The strike a point size picks: the one of that many pixels (glyphs are
// drawn at 72 dpi), else the nearest, the smaller of two as near. The point
// size itself for a font with outlines.
int nearestStrike(const QFont &font, int pointSize);

// One glyph of a strike as it lies on the baseline.
struct StrikeGlyph
{
    int advance = 0;
    // The bitmap's box: x from the origin, y from the baseline (negative above).
    QRect box;
    // Darkness 0 (none) to 255 (full ink), row by row, box.width() to a row.
    std::vector<unsigned char> darkness;
};

// One strike of a face, read by FreeType. Glyphs are read once, when first
// asked for; any thread may ask.
class BitmapStrike
{
public:
    ~BitmapStrike();
    BitmapStrike(const BitmapStrike &) = delete;
    BitmapStrike &operator=(const BitmapStrike &) = delete;

    // Opens the strike of the face nearest pixelSize; null when FreeType
    // cannot read the file or the face has no strike.
    static std::unique_ptr<BitmapStrike> open(const QByteArray &file, int index, int pixelSize);

    int pixelSize() const { return pixels; }
    int ascent() const { return above; }
    int descent() const { return below; }
    // The line: ascent and descent.
    int height() const { return above + below; }
    bool has(uint code) const { return code < 65536 && codes.test(code); }
    // Null for a code the face lacks.
    const StrikeGlyph *glyph(uint code) const;

private:
    BitmapStrike() = default;

    struct Face;
    std::unique_ptr<Face> face;
    int pixels = 0;
    int above = 0;
    int below = 0;
    std::bitset<65536> codes;
    mutable std::mutex mutex;
    mutable std::unordered_map<uint, std::unique_ptr<StrikeGlyph>> glyphs;
};

// The strike the point size picks of a bitmap-only font, shared by every
// caller; null for a font with outlines (or one FreeType cannot read).
std::shared_ptr<const BitmapStrike> bitmapStrike(const QFont &font, int pointSize);
