#include "core/lcd/previewimage.h"

#include "core/render/gray.h"

#include <QPainter>
#include <QPen>

namespace {

void fillBlocks(QImage &picture, const QImage &glyph, int cellWidth, int cellHeight, int zoom)
{
    const QRect inside = glyph.rect();
    for (int j = 0; j < cellHeight; ++j) {
        for (int i = 0; i < cellWidth; ++i) {
            const int g = inside.contains(i, j) ? grayLevel(glyph.pixel(i, j)) : 255;
            const QRgb block = qRgb(g, g, g);
            for (int y = j * zoom; y < (j + 1) * zoom; ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = i * zoom; x < (i + 1) * zoom; ++x)
                    line[x] = block;
            }
        }
    }
}

} // namespace

QImage drawPreview(const QImage &glyph, int cellWidth, int cellHeight, const PreviewMarks &marks,
                   int zoom)
{
    if (cellWidth <= 0 || cellHeight <= 0)
        return QImage();
    QImage picture(zoom * cellWidth, zoom * cellHeight, QImage::Format_RGB32);
    fillBlocks(picture, glyph, cellWidth, cellHeight, zoom);

    QPainter painter(&picture);
    if (zoom >= MinGridZoom) {
        painter.setPen(QPen(QColor(Qt::lightGray), 1));
        for (int i = 0; i < cellWidth; ++i)
            painter.drawLine(zoom * i, 0, zoom * i, zoom * cellHeight);
        for (int j = 0; j < cellHeight; ++j)
            painter.drawLine(0, zoom * j, zoom * cellWidth, zoom * j);
    }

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
