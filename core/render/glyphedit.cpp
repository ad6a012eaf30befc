/*
 * Changes a QImage in place for glyph editing. Line drawing, inversion and shifting write through
 * setGrayPixel, whose bounds check lets a line run past the edge unharmed; clearing and flipping
 * replace the whole picture.
 */
#include "core/render/glyphedit.h"

#include "core/render/gray.h"

#include <cstdlib>

void setGrayPixel(QImage &image, int x, int y, int gray)
{
    if (image.valid(x, y))
        image.setPixel(x, y, qRgb(gray, gray, gray));
}

void drawGrayLine(QImage &image, QPoint from, QPoint to, int gray)
{
    int x = from.x();
    int y = from.y();
    const int dx = std::abs(to.x() - x);
    const int dy = -std::abs(to.y() - y);
    const int stepX = x < to.x() ? 1 : -1;
    const int stepY = y < to.y() ? 1 : -1;
    // dy is held negative, so one error term serves both axes and either step, or both, may
    // follow. From (0,0) to (3,1) it starts at 2 and visits (1,0), (2,1), (3,1).
    int error = dx + dy;
    for (;;) {
        setGrayPixel(image, x, y, gray);
        if (x == to.x() && y == to.y())
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void clearGlyph(QImage &image)
{
    fillWhite(image);
}

void invertGlyph(QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            setGrayPixel(image, x, y, 255 - grayLevel(image.pixel(x, y)));
}

void shiftGlyph(QImage &image, int dx, int dy)
{
    // Without the copy, pixels already overwritten would be read as source.
    const QImage source = image.copy();
    fillWhite(image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (source.valid(x - dx, y - dy))
                setGrayPixel(image, x, y, grayLevel(source.pixel(x - dx, y - dy)));
}

void flipGlyph(QImage &image, Qt::Orientation orientation)
{
    // Same format, same resolution.
    image = image.mirrored(orientation == Qt::Horizontal, orientation == Qt::Vertical);
}
