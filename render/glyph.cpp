/*
 * Draws single characters in black on white into 32-bit images, and measures them under the same
 * font settings and resolution, so that measured sizes match what is drawn. Rendering lays down
 * the plain glyph, then optionally darkens it with a solid copy, then optionally passes it through
 * a gray curve, in that order. The measurer keeps one painter open across calls, so that a whole
 * range of codes can be measured without setting up the font each time.
 */
#include "glyph.h"

#include "gray.h"

#include <array>
#include <cstring>

namespace {

void setGlyphHints(QPainter &painter)
{
    // Qt 6 has no HighQualityAntialiasing; the bit it used means another hint now.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// The fixed resolution makes a point size come out at the same number of pixels on any screen. The
// pixels are left uninitialized, so whoever draws on the image has to fill it first. A size Qt
// can't allocate, such as a width of 0, gives a null image.
QImage blankGlyphImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        setGlyphResolution(image);
    return image;
}

void drawCode(QPainter &painter, const QFont &font, int code, int width, int height)
{
    setGlyphHints(painter);
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setPen(QColor(Qt::black));
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop,
                     QString(QChar(char16_t(code))));
}

} // namespace

void setGlyphResolution(QImage &image)
{
    image.setDotsPerMeterX(GlyphDotsPerMeter);
    image.setDotsPerMeterY(GlyphDotsPerMeter);
}

QFont glyphFont(QFont font, int pointSize, bool antialias)
{
    font.setPointSize(pointSize);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

QImage renderGlyph(const QFont &font, int pointSize, int code, int width, int height,
                   bool antialias, bool merge, bool sharpen)
{
    QImage image = blankGlyphImage(width, height);
    if (image.isNull())
        return image;

    QFont drawingFont = glyphFont(font, pointSize, antialias);
    QPainter painter(&image);
    drawCode(painter, drawingFont, code, width, height);
    if (merge) {
        // Solid non-anti-aliased strokes laid over the soft anti-aliased edges.
        drawingFont.setStyleStrategy(QFont::NoAntialias);
        QImage solid = blankGlyphImage(width, height);
        QPainter solidPainter(&solid);
        drawCode(solidPainter, drawingFont, code, width, height);
        solidPainter.end();
        // Darken keeps the lower value of each channel: a soft edge of 120 under a solid 0 becomes
        // 0, and under solid white 255 it stays 120.
        painter.setCompositionMode(QPainter::CompositionMode_Darken);
        painter.drawImage(0, 0, solid);
    }
    // The painter has to be finished before the pixels are changed directly.
    painter.end();

    if (sharpen)
        sharpenImage(image);
    return image;
}

void sharpenImage(QImage &image)
{
    // The curve is worked out once, on the first call, and then looked up for each pixel. Pixels
    // are read as QRgb, so the image must have a 32-bit format.
    static const auto curve = [] {
        std::array<QRgb, 256> table{};
        for (int gray = 0; gray < 256; ++gray) {
            const int v = sharpenedGray(gray);
            table[gray] = qRgb(v, v, v);
        }
        return table;
    }();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = curve[grayLevel(line[x])];
    }
}

// Rounds to the nearest pixel, not up: 7.4 becomes 7 and 7.5 becomes 8.
QSize roundedGlyphSize(const QSizeF &size)
{
    return QSize(qRound(size.width()), qRound(size.height()));
}

GlyphMeasurer::GlyphMeasurer(const QFont &font, int pointSize, bool antialias)
    : device(blankGlyphImage(100, 100))
{
    // The image only serves as a 72 dpi paint device; nothing is drawn on it.
    painter.begin(&device);
    setGlyphHints(painter);
    painter.setFont(glyphFont(font, pointSize, antialias));
}

QSize GlyphMeasurer::measure(int code)
{
    // The empty rectangle sets no limit: Qt returns the size the text needs when it doesn't fit.
    const QRectF box = painter.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                            QString(QChar(char16_t(code))));
    return roundedGlyphSize(box.size());
}

QSize measureGlyph(const QFont &font, int pointSize, int code, bool antialias)
{
    return GlyphMeasurer(font, pointSize, antialias).measure(code);
}

// Crops or pads at the right and bottom, and never scales: a 5 x 9 image fitted to 8 x 7 keeps its
// first 7 rows and gains 3 white columns.
QImage fittedGlyph(const QImage &image, int width, int height)
{
    QImage fitted = blankGlyphImage(width, height);
    if (fitted.isNull())
        return fitted;
    fitted.fill(Qt::white);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int rows = qMin(height, source.height());
    const int columns = qMin(width, source.width());
    // Rows are copied one at a time because images of different widths have lines of different
    // lengths in memory.
    for (int y = 0; y < rows; ++y)
        std::memcpy(fitted.scanLine(y), source.constScanLine(y), size_t(columns) * sizeof(QRgb));
    return fitted;
}
