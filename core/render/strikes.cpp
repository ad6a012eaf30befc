/*
 * Finds the bitmap sizes of a font's family through fontconfig and reads their glyphs through
 * FreeType. Each public query locks the one Registry and asks familyStrikes, which caches the size
 * list per font key; bitmapStrike then picks the nearest size, opens it and caches the result by
 * file, face index and size. Glyphs are decoded later, on first request, under the strike's own
 * mutex, so that work does not hold the registry lock.
 */
#include "core/render/strikes.h"

#include "core/render/glyph.h"

#include <QHash>
#include <QRawFont>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

struct StrikeSource
{
    int pixels = 0;
    QByteArray file;
    int index = 0;
};

struct FamilyStrikes
{
    bool bitmapOnly = false;
    std::vector<StrikeSource> strikes; // ascending, one per size
};

// Every face of fontconfig's of the family (and the style, when given).
FamilyStrikes listStrikes(const QString &family, const QString &style)
{
    FamilyStrikes found;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return found;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.toUtf8().constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_PIXEL_SIZE, FC_SCALABLE, FC_OUTLINE,
                                            static_cast<char *>(nullptr));
    FcFontSet *set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    bool anyOutline = false;
    if (set) {
        // One scalable or outline face is enough to rule out the strikes of the whole match, so
        // the loop goes on only to note it.
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern *face = set->fonts[i];
            FcBool scalable = FcFalse;
            FcBool outline = FcFalse;
            FcPatternGetBool(face, FC_SCALABLE, 0, &scalable);
            FcPatternGetBool(face, FC_OUTLINE, 0, &outline);
            if (scalable || outline) {
                anyOutline = true;
                continue;
            }
            // The string belongs to the pattern, hence the QByteArray copy below, made before the
            // set is destroyed.
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(face, FC_INDEX, 0, &index);
            double size = 0;
            // One face may list several pixel sizes; each value becomes an entry of its own, and
            // the first n without a value ends the loop.
            for (int n = 0; FcPatternGetDouble(face, FC_PIXEL_SIZE, n, &size) == FcResultMatch; ++n) {
                if (size >= 1)
                    found.strikes.push_back({int(std::lround(size)),
                                             QByteArray(reinterpret_cast<const char *>(file)), index});
            }
        }
        FcFontSetDestroy(set);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A family that has outlines anywhere in the style is drawn by Qt.
    found.bitmapOnly = !anyOutline && !found.strikes.empty();
    // With the list emptied, nearestOf gives -1 for a family with outlines, and the callers'
    // fallbacks rest on that.
    if (!found.bitmapOnly)
        found.strikes.clear();
    // The stable sort keeps fontconfig's order among equal sizes, so the first face listed for a
    // size survives std::unique, which needs equals side by side: 12, 10, 12 becomes 10, 12.
    std::stable_sort(found.strikes.begin(), found.strikes.end(),
                     [](const StrikeSource &a, const StrikeSource &b) { return a.pixels < b.pixels; });
    found.strikes.erase(std::unique(found.strikes.begin(), found.strikes.end(),
                                    [](const StrikeSource &a, const StrikeSource &b) {
                                        return a.pixels == b.pixels;
                                    }),
                        found.strikes.end());
    return found;
}

// One mutex guards both maps. It stays locked while a missing entry is looked up or opened, so two
// threads never do the same lookup at once.
struct Registry
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const FamilyStrikes>> families;
    std::map<std::tuple<QByteArray, int, int>, std::shared_ptr<const BitmapStrike>> strikes;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// The strikes of the face Qt picks for the font, looked up once per font.
std::shared_ptr<const FamilyStrikes> familyStrikes(const QFont &font, Registry &r)
{
    // Keyed by the size the face is asked at: the engine the drawing opens
    // answers, and a face picked by size would not answer for another.
    const int size = font.pointSize() > 0 ? font.pointSize() : 12;
    // A font sized in pixels reports point size -1 and is looked up at 12. Resetting the strategy
    // lets fonts that differ only in it share an entry. The caller must hold the registry's mutex.
    QFont normal = font;
    normal.setPointSize(size);
    normal.setStyleStrategy(QFont::PreferDefault);
    const QString key = normal.key();
    const auto known = r.families.constFind(key);
    if (known != r.families.constEnd())
        return *known;
    const QRawFont raw = rawFaceOf(font, size);
    auto strikes = std::make_shared<FamilyStrikes>();
    if (raw.isValid()) {
        *strikes = listStrikes(raw.familyName(), raw.styleName());
        if (!strikes->bitmapOnly && strikes->strikes.empty() && !raw.styleName().isEmpty()) {
            // A style fontconfig names otherwise: the family's faces alone.
            const FamilyStrikes whole = listStrikes(raw.familyName(), QString());
            // An outline style also arrives here with an empty list, but its own faces then count
            // in the whole family, which is therefore not taken.
            if (whole.bitmapOnly)
                *strikes = whole;
        }
    }
    // Empty results are stored too, so a font that was not found is not searched for again.
    r.families.insert(key, strikes);
    return strikes;
}

// Index of the nearest size, or -1 for an empty list. The strict comparison keeps the earlier,
// smaller size on a tie: 12 between 10 and 14 picks 10.
int nearestOf(const std::vector<StrikeSource> &strikes, int pixels)
{
    int best = -1;
    for (std::size_t i = 0; i < strikes.size(); ++i) {
        if (best < 0 || std::abs(strikes[i].pixels - pixels) < std::abs(strikes[best].pixels - pixels))
            best = int(i);
    }
    return best;
}

// FreeType gives these lengths in 64ths of a pixel: 832 becomes 13.
int roundedPixels(FT_Pos value)
{
    return int(std::lround(double(value) / 64.0));
}

} // namespace

struct BitmapStrike::Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // The face goes first, since closing the library also frees the faces opened from it.
    ~Face()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Defaulted here, where Face is a complete type, as the unique_ptr needs to delete it.
BitmapStrike::~BitmapStrike() = default;

std::unique_ptr<BitmapStrike> BitmapStrike::open(const QByteArray &file, int index, int pixelSize)
{
    std::unique_ptr<BitmapStrike> strike(new BitmapStrike);
    strike->face = std::make_unique<Face>();
    Face &f = *strike->face;
    // Each strike has a library of its own, so its own mutex is enough to guard the FreeType
    // calls. On an early return ~Face releases whatever was opened.
    if (FT_Init_FreeType(&f.library)) {
        f.library = nullptr;
        return nullptr;
    }
    if (FT_New_Face(f.library, file.constData(), index, &f.face)) {
        f.face = nullptr;
        return nullptr;
    }
    FT_Face face = f.face;
    if (face->num_fixed_sizes <= 0)
        return nullptr;
    // y_ppem is in 64ths of a pixel, height in whole pixels; height serves when y_ppem is not
    // given.
    auto sizeOf = [face](int i) {
        const FT_Bitmap_Size &size = face->available_sizes[i];
        return size.y_ppem > 0 ? roundedPixels(size.y_ppem) : int(size.height);
    };
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        if (std::abs(sizeOf(i) - pixelSize) < std::abs(sizeOf(best) - pixelSize))
            best = i;
    }
    if (FT_Select_Size(face, best))
        return nullptr;
    strike->pixels = sizeOf(best);
    strike->above = roundedPixels(face->size->metrics.ascender);
    // FreeType's descender is negative below the baseline, while descent is kept positive: -3
    // gives 3.
    strike->below = -roundedPixels(face->size->metrics.descender);
    // Metrics that give no line height are replaced by the strike's nominal height, all of it
    // above the baseline.
    if (strike->above + strike->below <= 0) {
        strike->above = face->available_sizes[best].height;
        strike->below = 0;
    }
    // FreeType selects only a Unicode charmap by itself; without any charmap selected the walk
    // below would find no codes.
    if (!face->charmap && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    FT_UInt glyphIndex = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0;
         code = FT_Get_Next_Char(face, code, &glyphIndex)) {
        if (code < 65536)
            strike->codes.set(code);
    }
    return strike;
}

// The pointer stays valid as long as the strike lives, since a filled slot is never replaced. A
// failed read leaves the slot empty and is tried again on the next call.
const StrikeGlyph *BitmapStrike::glyph(uint code) const
{
    if (!has(code))
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto &slot = glyphs[code];
    if (slot)
        return slot.get();
    FT_Face f = face->face;
    const FT_UInt index = FT_Get_Char_Index(f, code);
    if (index == 0 || FT_Load_Glyph(f, index, FT_LOAD_DEFAULT))
        return nullptr;
    FT_GlyphSlot loaded = f->glyph;
    if (loaded->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(loaded, FT_RENDER_MODE_MONO))
        return nullptr;
    FT_Bitmap levels;
    FT_Bitmap_Init(&levels);
    // Conversion gives one byte per pixel whatever the source depth, with values from 0 to
    // num_grays - 1. The result must be released on every path out.
    if (FT_Bitmap_Convert(face->library, &loaded->bitmap, &levels, 1)) {
        FT_Bitmap_Done(face->library, &levels);
        return nullptr;
    }
    auto g = std::make_unique<StrikeGlyph>();
    g->advance = roundedPixels(loaded->advance.x);
    // bitmap_top counts upwards from the baseline and the box downwards: 9 becomes y = -9.
    g->box = QRect(loaded->bitmap_left, -loaded->bitmap_top, int(levels.width), int(levels.rows));
    // Scales levels to 0..255 with rounding: with four grays top is 3 and level 1 becomes (255 +
    // 1) / 3 = 85. For two levels, ink becomes 255.
    const int top = qMax(1, int(levels.num_grays) - 1);
    g->darkness.resize(std::size_t(levels.width) * levels.rows);
    for (unsigned y = 0; y < levels.rows; ++y) {
        // Rows lie pitch bytes apart, which need not equal the width; the signed cast keeps a
        // negative pitch from wrapping.
        const unsigned char *row = levels.buffer + std::ptrdiff_t(y) * levels.pitch;
        for (unsigned x = 0; x < levels.width; ++x)
            g->darkness[std::size_t(y) * levels.width + x] = (unsigned char)((qMin<int>(row[x], top) * 255 + top / 2) / top);
    }
    FT_Bitmap_Done(face->library, &levels);
    slot = std::move(g);
    return slot.get();
}

bool isBitmapOnly(const QFont &font)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return familyStrikes(font, r)->bitmapOnly;
}

QList<int> strikeSizes(const QFont &font)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    QList<int> sizes;
    for (const StrikeSource &source : familyStrikes(font, r)->strikes)
        sizes << source.pixels;
    return sizes;
}

int nearestStrike(const QFont &font, int pointSize)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto family = familyStrikes(font, r);
    const int best = nearestOf(family->strikes, pointSize);
    // The point size is compared with pixel sizes directly, without conversion.
    return best < 0 ? pointSize : family->strikes[std::size_t(best)].pixels;
}

std::shared_ptr<const BitmapStrike> bitmapStrike(const QFont &font, int pointSize)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto family = familyStrikes(font, r);
    const int best = nearestOf(family->strikes, pointSize);
    if (best < 0)
        return nullptr;
    const StrikeSource &source = family->strikes[std::size_t(best)];
    // Different fonts that lead to the same file, face and size share one strike.
    const auto key = std::make_tuple(source.file, source.index, source.pixels);
    const auto known = r.strikes.find(key);
    if (known != r.strikes.end())
        return known->second;
    std::shared_ptr<const BitmapStrike> strike = BitmapStrike::open(source.file, source.index, source.pixels);
    // A null from a failed open is stored as well, so the file is not tried again.
    r.strikes.emplace(key, strike);
    return strike;
}
