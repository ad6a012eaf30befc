#include "core/lcd/previewimage.h"

#include "core/render/gray.h"

#include <QPainter>
#include <QPen>

namespace {

void fillBlocks(QImage &picture, const QImage &glyph, int cellWidth, int cellHeight)
{
    const QRect inside = glyph.rect();
    for (int j = 0; j < cellHeight; ++j) {
        for (int i = 0; i < cellWidth; ++i) {
            const int g = inside.contains(i, j) ? grayLevel(glyph.pixel(i, j)) : 255;
            const QRgb block = qRgb(g, g, g);
            for (int y = j * PreviewZoom; y < (j + 1) * PreviewZoom; ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = i * PreviewZoom; x < (i + 1) * PreviewZoom; ++x)
                    line[x] = block;
            }
        }
    }
}

} // namespace

QImage drawPreview(const QImage &glyph, int cellWidth, int cellHeight, const PreviewMarks &marks)
{
    if (cellWidth <= 0 || cellHeight <= 0)
        return QImage();
    QImage picture(PreviewZoom * cellWidth, PreviewZoom * cellHeight, QImage::Format_RGB32);
    fillBlocks(picture, glyph, cellWidth, cellHeight);

    QPainter painter(&picture);
    painter.setPen(QPen(QColor(Qt::lightGray), 1));
    for (int i = 0; i < cellWidth; ++i)
        painter.drawLine(PreviewZoom * i, 0, PreviewZoom * i, PreviewZoom * cellHeight);
    for (int j = 0; j < cellHeight; ++j)
        painter.drawLine(0, PreviewZoom * j, PreviewZoom * cellWidth, PreviewZoom * j);

    const LcdTrims &trims = marks.trims;
    if (marks.showWidthLine) {
        painter.setPen(QPen(QColor(Qt::blue), 2));
        painter.drawLine(PreviewZoom * marks.widthLine, PreviewZoom * trims.top,
                         PreviewZoom * marks.widthLine, PreviewZoom * (cellHeight - trims.bottom));
    }
    if (trims.left != 0 || trims.right != 0 || trims.bottom != 0 || trims.top != 0) {
        painter.setPen(QPen(QColor(Qt::red), 2));
        painter.drawRect(QRect(QPoint(PreviewZoom * trims.left, PreviewZoom * trims.top),
                               QPoint(PreviewZoom * (cellWidth - trims.right),
                                      PreviewZoom * (cellHeight - trims.bottom))));
    }
    return picture;
}
