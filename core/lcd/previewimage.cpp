#include "core/lcd/previewimage.h"

#include "core/render/gray.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>

namespace {

// The blocks and, at a zoom that shows it, the grid over them: the grid's
// lines are the first row and the first column of each block. One line of
// blocks is drawn per glyph row and copied to the block's other lines: an
// edit redraws the whole picture, up to two million pixels.
void fillBlocks(QImage &picture, const QImage &glyph, int cellWidth, int cellHeight, int zoom, bool grid)
{
    const QRect inside = glyph.rect();
    const QRgb gridColor = QColor(Qt::lightGray).rgb();
    const int width = zoom * cellWidth;
    const std::size_t lineBytes = std::size_t(width) * sizeof(QRgb);
    const int firstBlockLine = grid ? 1 : 0;
    for (int j = 0; j < cellHeight; ++j) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(j * zoom + firstBlockLine));
        for (int i = 0; i < cellWidth; ++i) {
            const int g = inside.contains(i, j) ? grayLevel(glyph.pixel(i, j)) : 255;
            std::fill_n(line + i * zoom, zoom, qRgb(g, g, g));
            if (grid)
                line[i * zoom] = gridColor;
        }
        for (int y = j * zoom + firstBlockLine + 1; y < (j + 1) * zoom; ++y)
            std::memcpy(picture.scanLine(y), line, lineBytes);
        if (grid)
            std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(j * zoom)), width, gridColor);
    }
}

} // namespace

QImage drawPreview(const QImage &glyph, int cellWidth, int cellHeight, const PreviewMarks &marks,
                   int zoom)
{
    if (cellWidth <= 0 || cellHeight <= 0)
        return QImage();
    QImage picture(zoom * cellWidth, zoom * cellHeight, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    fillBlocks(picture, glyph, cellWidth, cellHeight, zoom, zoom >= MinGridZoom);

    QPainter painter(&picture);

    const LcdTrims &trims = marks.trims;
    if (marks.showWidthLine) {
        painter.setPen(QPen(QColor(Qt::blue), 2));
        painter.drawLine(zoom * marks.widthLine, zoom * trims.top,
                         zoom * marks.widthLine, zoom * (cellHeight - trims.bottom));
    }
    if (trims.left != 0 || trims.right != 0 || trims.bottom != 0 || trims.top != 0) {
        painter.setPen(QPen(QColor(Qt::red), 2));
        painter.drawRect(QRect(QPoint(zoom * trims.left, zoom * trims.top),
                               QPoint(zoom * (cellWidth - trims.right),
                                      zoom * (cellHeight - trims.bottom))));
    }
    return picture;
}
