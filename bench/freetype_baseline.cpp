/*
 * Picks the font and codes to measure, and turns them into packed 4-bit glyphs with FreeType
 * alone. The constructor asks fc-match for the font's path and opens the face; run() then needs
 * that face, so callers check isValid() first.
 */
#include "bench/freetype_baseline.h"

#include "core/render/cellmeasure.h"

#include <QProcess>

QFont benchFont()
{
    QFont font(QStringLiteral("DejaVu Sans"), BenchPointSize);
    font.setStyleName(QStringLiteral("Book"));
    return font;
}

std::vector<int> presentCodes(const QFont &font, int start, int end)
{
    std::vector<int> codes;
    const GlyphPresence presence(font);
    for (int code = start; code < end; ++code)
        if (presence.has(code))
            codes.push_back(code);
    return codes;
}

QString fontFilePath(const QString &family)
{
    QProcess match;
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), family});
    match.waitForFinished();
    // Empty if fc-match could not start, in which case opening the face fails too.
    return QString::fromLocal8Bit(match.readAllStandardOutput()).trimmed();
}

FreeTypeBaseline::FreeTypeBaseline(const QString &family, int pixelSize)
{
    const QByteArray path = fontFilePath(family).toLocal8Bit();
    if (FT_Init_FreeType(&library))
        return;
    if (FT_New_Face(library, path.constData(), 0, &face)) {
        // Keeps isValid() false; the library stays open for the destructor to release.
        face = nullptr;
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
}

FreeTypeBaseline::~FreeTypeBaseline()
{
    // The face goes first, because FT_Done_FreeType also destroys the faces still open in its
    // library.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

unsigned FreeTypeBaseline::run(const std::vector<int> &codes)
{
    unsigned sum = 0;
    for (int code : codes) {
        if (FT_Load_Char(face, FT_ULong(code), FT_LOAD_DEFAULT)
            || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
            continue;
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        const int width = int(bitmap.width);
        // Rows start on a byte of their own: a width of 5 takes 3 bytes.
        packed.assign(size_t((width + 1) / 2) * bitmap.rows, 0);
        unsigned char *out = packed.data();
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char *in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (int x = 0; x < width; x += 2) {
                // Levels 0xab and 0xcd pack to 0xac; an odd last pixel gets a zero low nibble.
                const int second = x + 1 < width ? in[x + 1] >> 4 : 0;
                *out = (unsigned char)((in[x] >> 4) << 4 | second);
                sum += *out++;
            }
        }
    }
    return sum;
}
