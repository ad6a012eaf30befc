#pragma once

#include <QImage>
#include <QRgb>

// Brightness of a glyph pixel, 0..255. Every reader of glyph pixels goes
// through this, never through a single channel, since anti-aliased text may
// be drawn with colour fringes.
constexpr int grayLevel(int red, int green, int blue)
{
    return (11 * red + 16 * green + 5 * blue) / 32;
}

inline int grayLevel(QRgb pixel)
{
    return grayLevel(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

// The sharpen curve: levels above 200 get lighter, below it darker, 137 and
// less become black. Computed in the mixed float/double precision that the
// stored fonts were made with, so that every level lands on
// floor(11 * d * d / 600) for d = 255 - gray.
inline int sharpenedGray(int gray)
{
    const float darkness = float(255 - gray);
    const float scaled = darkness / 120.0f;
    const int ink = int(double(scaled) * 2.2 * double(darkness));
    return ink <= 255 ? 255 - ink : 0;
}

// Fills an image with white. An 8-bit gray image takes the byte itself:
// QImage::fill with a colour paints it, and the image then keeps a paint
// engine as large as a small glyph for as long as it lives.
inline void fillWhite(QImage &image)
{
    if (image.format() == QImage::Format_Grayscale8)
        image.fill(0xffu);
    else
        image.fill(Qt::white);
}
