#pragma once

// What both benchmarks compare with: DejaVu Sans at 8 points over the widest
// range, and FreeType alone loading, rendering and packing the same glyphs.

#include <QFont>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

constexpr int BenchPointSize = 8;
constexpr int WidestStart = 32;
constexpr int WidestEnd = 65535;

// DejaVu Sans, its regular face, at the benchmarks' point size.
QFont benchFont();

// The codes of [start, end) that the font has, as the editor would render them.
std::vector<int> presentCodes(const QFont &font, int start, int end);

// The file fontconfig gives for a family.
QString fontFilePath(const QString &family);

// Loads and renders glyphs to 8-bit gray with FreeType, then packs them to
// 4-bit levels: the least any rasteriser has to do.
class FreeTypeBaseline
{
public:
    // pixelSize is the em in pixels: points at 72 dpi.
    FreeTypeBaseline(const QString &family, int pixelSize);
    ~FreeTypeBaseline();
    FreeTypeBaseline(const FreeTypeBaseline &) = delete;
    FreeTypeBaseline &operator=(const FreeTypeBaseline &) = delete;

    bool isValid() const { return face != nullptr; }

    // One pass over the codes. Returns a sum of the packed bytes, so that no
    // compiler can leave the packing out.
    unsigned run(const std::vector<int> &codes);

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<unsigned char> packed;
};
