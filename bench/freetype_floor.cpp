// The floor as a whole process, to time beside "vkftool make" over the
// widest range: fontconfig finds DejaVu Sans, and FreeType alone loads,
// renders and packs to 4-bit levels every glyph the font has of 32 up to
// 65535 at the size given, written to the file given.
//
//   freetype_floor POINTS OUT

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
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

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: freetype_floor POINTS OUT\n");
        return 2;
    }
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
    for (FT_ULong code = 32; code < 65535; ++code) {
        if (FT_Get_Char_Index(face, code) == 0
            || FT_Load_Char(face, code, FT_LOAD_DEFAULT)
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        const int width = int(bitmap.width);
        packed.assign(size_t((width + 1) / 2) * bitmap.rows, 0);
        unsigned char *to = packed.data();
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char *in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (int x = 0; x < width; x += 2) {
                const int second = x + 1 < width ? in[x + 1] >> 4 : 0;
                *to++ = (unsigned char)((in[x] >> 4) << 4 | second);
            }
        }
        std::fwrite(packed.data(), 1, packed.size(), out);
    }
    const bool written = std::fclose(out) == 0;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return written ? 0 : 1;
}
