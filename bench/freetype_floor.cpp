// The floor as a whole process, to time beside "vkftool make" over the
// widest range: fontconfig finds DejaVu Sans, and FreeType alone loads,
// renders and packs to 4-bit levels every glyph the font has of 32 up to
// 65535 at the size given, written to the file given.
//
//   freetype_floor [--as-drawn] POINTS OUT
//
// Plain, each glyph is loaded with the font's own hinting and rendered in
// gray once. With --as-drawn, FreeType does the work the anti-aliased,
// merged drawing needs of it, each once: the glyph loaded with vertical
// hinting (the auto-hinter's light mode, as Qt asks for it) and rendered
// in gray, and loaded again with solid hinting and rendered solid, the two
// merged before packing.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string fontFile(const char *family)
{
    std::string path;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(family));
    if (!pattern)
        return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char *>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

} // namespace

// The load flags Qt's FreeType engine gives a glyph drawn with vertical
// hinting, in gray and solid.
constexpr FT_Int32 GrayAsDrawn = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;
constexpr FT_Int32 SolidAsDrawn = FT_LOAD_TARGET_MONO | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH;

struct Coverage
{
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> levels; // 0 to 255, a byte a pixel
};

// The slot's bitmap, gray or solid, as a byte a pixel.
void takeBitmap(const FT_GlyphSlot slot, Coverage &into)
{
    const FT_Bitmap &bitmap = slot->bitmap;
    into.left = slot->bitmap_left;
    into.top = slot->bitmap_top;
    into.width = int(bitmap.width);
    into.rows = int(bitmap.rows);
    into.levels.assign(size_t(into.width) * size_t(into.rows), 0);
    for (int row = 0; row < into.rows; ++row) {
        const unsigned char *in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        unsigned char *to = into.levels.data() + size_t(row) * size_t(into.width);
        for (int x = 0; x < into.width; ++x) {
            to[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((in[x >> 3] >> (7 - (x & 7))) & 1) * 255
                                                           : in[x];
        }
    }
}

// The solid bitmap darkens the gray one where they overlap.
void mergeSolid(Coverage &gray, const Coverage &solid)
{
    for (int row = 0; row < solid.rows; ++row) {
        const int y = gray.top - solid.top + row;
        if (y < 0 || y >= gray.rows)
            continue;
        for (int x = 0; x < solid.width; ++x) {
            const int at = solid.left - gray.left + x;
            if (at < 0 || at >= gray.width)
                continue;
            unsigned char &level = gray.levels[size_t(y) * size_t(gray.width) + size_t(at)];
            level = std::max(level, solid.levels[size_t(row) * size_t(solid.width) + size_t(x)]);
        }
    }
}

bool drawAsDrawn(FT_Face face, FT_UInt glyph, Coverage &gray, Coverage &solid)
{
    if (FT_Load_Glyph(face, glyph, GrayAsDrawn) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT))
        return false;
    takeBitmap(face->glyph, gray);
    if (FT_Load_Glyph(face, glyph, SolidAsDrawn) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
        return false;
    takeBitmap(face->glyph, solid);
    mergeSolid(gray, solid);
    return true;
}

// Two pixels a byte, the high nibble first.
void pack(const unsigned char *levels, int pitch, int width, int rows, std::vector<unsigned char> &packed)
{
    packed.assign(size_t((width + 1) / 2) * size_t(rows), 0);
    unsigned char *to = packed.data();
    for (int row = 0; row < rows; ++row) {
        const unsigned char *in = levels + ptrdiff_t(row) * pitch;
        for (int x = 0; x < width; x += 2) {
            const int second = x + 1 < width ? in[x + 1] >> 4 : 0;
            *to++ = (unsigned char)((in[x] >> 4) << 4 | second);
        }
    }
}

int main(int argc, char *argv[])
{
    const bool asDrawn = argc == 4 && std::strcmp(argv[1], "--as-drawn") == 0;
    if (argc != 3 && !asDrawn) {
        std::fprintf(stderr, "usage: freetype_floor [--as-drawn] POINTS OUT\n");
        return 2;
    }
    argv += asDrawn ? 1 : 0;
    const int points = std::atoi(argv[1]);
    const std::string path = fontFile("DejaVu Sans:style=Book");
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (points <= 0 || path.empty() || FT_Init_FreeType(&library)
        || FT_New_Face(library, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "freetype_floor: no DejaVu Sans at %s points\n", argv[1]);
        return 1;
    }
    // Points at 72 dpi: an em of that many pixels.
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(points));
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "freetype_floor: cannot write %s\n", argv[2]);
        return 1;
    }
    std::vector<unsigned char> packed;
    Coverage gray;
    Coverage solid;
    for (FT_ULong code = 32; code < 65535; ++code) {
        const FT_UInt glyph = FT_Get_Char_Index(face, code);
        if (glyph == 0)
            continue;
        if (asDrawn) {
            if (!drawAsDrawn(face, glyph, gray, solid))
                continue;
            pack(gray.levels.data(), gray.width, gray.width, gray.rows, packed);
        } else {
            if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)
                || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
                continue;
            const FT_Bitmap &bitmap = face->glyph->bitmap;
            pack(bitmap.buffer, bitmap.pitch, int(bitmap.width), int(bitmap.rows), packed);
        }
        std::fwrite(packed.data(), 1, packed.size(), out);
    }
    const bool written = std::fclose(out) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return written ? 0 : 1;
}
