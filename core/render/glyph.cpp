#include "core/render/glyph.h"

#include "core/render/gray.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

void setGlyphHints(QPainter &painter, bool antialias)
{
    // Qt 6 has no HighQualityAntialiasing; the bit it used means another hint now.
    // Without anti-aliasing every hint is off: above its glyph cache's size
    // Qt fills outlines as paths, which the painter's own hints (text
    // anti-aliasing is on by default) would smooth despite the font's
    // NoAntialias.
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::TextAntialiasing, antialias);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
}

QImage blankGlyphImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull())
        setGlyphResolution(image);
    return image;
}

// A lone character that the font has and that the line layout does not
// treat specially is drawn by it at x = 0 on the line's baseline; drawing it
// there directly gives the same pixels without the layout's cost.
bool layoutIsPlain(const QRawFont &raw, char16_t code)
{
    switch (QChar(code).category()) {
    case QChar::Other_Control:
    case QChar::Other_Format: // the soft hyphen, joiners, direction marks
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        // Without a glyph of its own the font borrows one, whose line may be taller.
        return raw.supportsCharacter(uint(code));
    }
}

// The text as the layout gets it: drawText turns a line feed into a line
// separator.
QString layoutText(char16_t code)
{
    return QString(code == u'\n' ? QChar(QChar::LineSeparator) : QChar(code));
}

// Lays out the first line of a character's text with the font on the
// device: a character is always one line of the cell, whatever breaks the
// layout would make after it.
class FirstLine
{
public:
    FirstLine(char16_t code, const QFont &font, QPaintDevice *device)
        : layout(layoutText(code), font, device)
    {
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }

    // Not QTextLine::height(), which rounds up to whole pixels.
    QSizeF size() const { return QSizeF(line.naturalTextWidth(), line.ascent() + line.descent()); }
    void draw(QPainter &painter) const { line.draw(&painter, QPointF(0, 0)); }

private:
    QTextLayout layout;
    QTextLine line;
};

} // namespace

bool breaksLine(char16_t code)
{
    return code == u'\n' || QChar(code).category() == QChar::Separator_Line;
}

void darkenWith(QImage &image, const QImage &other)
{
    const int width = qMin(image.width(), other.width());
    const int height = qMin(image.height(), other.height());
    if (width <= 0 || height <= 0)
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Byte by byte: the alpha bytes are 0xff on both sides and stay so.
    const int bytes = width * 4;
    for (int y = 0; y < height; ++y) {
        uchar *line = bits + y * stride;
        const uchar *from = other.constScanLine(y);
        int i = 0;
#ifdef __SSE2__
        for (; i + 16 <= bytes; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + i), _mm_min_epu8(a, b));
        }
#endif
        for (; i < bytes; ++i)
            line[i] = qMin(line[i], from[i]);
    }
}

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
    return GlyphRenderer(font, pointSize, width, height, antialias, merge, sharpen).render(code);
}

GlyphRenderer::GlyphRenderer(const QFont &font, int pointSize, int width, int height,
                             bool antialias, bool merge, bool sharpen)
    : drawingFont(glyphFont(font, pointSize, antialias)),
      solidFont(glyphFont(font, pointSize, false)),
      width(width),
      height(height),
      merge(merge),
      sharpen(sharpen),
      text(1, QChar()),
      canvas(blankGlyphImage(width, height))
{
    if (canvas.isNull())
        return;
    raw = QRawFont::fromFont(drawingFont, QFontDatabase::Any);
    baseline = QFontMetricsF(drawingFont, &canvas).ascent();
    // The painters stay open for the whole pass: opening one and giving it a
    // fresh font costs more than drawing a small glyph.
    painter.begin(&canvas);
    setGlyphHints(painter, antialias);
    painter.setPen(QColor(Qt::black));
    painter.setFont(drawingFont);
    if (merge) {
        solidBaseline = QFontMetricsF(solidFont, &canvas).ascent();
        solid = blankGlyphImage(width, height);
        solidPainter.begin(&solid);
        setGlyphHints(solidPainter, false);
        solidPainter.setPen(QColor(Qt::black));
        solidPainter.setFont(solidFont);
    }
}

void GlyphRenderer::draw(QPainter &onto, QImage &image, qreal lineBaseline, bool plainLayout)
{
    // Filled directly: the same white as the painter's fillRect, at a fraction of its cost.
    image.fill(Qt::white);
    const char16_t code = text[0].unicode();
    if (breaksLine(code))
        FirstLine(code, onto.font(), &image).draw(onto);
    else if (plainLayout)
        onto.drawText(QPointF(0, lineBaseline), text);
    else
        onto.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop, text);
}

QImage GlyphRenderer::render(int code)
{
    if (canvas.isNull())
        return QImage();
    text[0] = QChar(char16_t(code));
    const bool plainLayout = layoutIsPlain(raw, char16_t(code));
    draw(painter, canvas, baseline, plainLayout);
    if (merge) {
        // Solid non-anti-aliased strokes laid over the soft anti-aliased edges.
        draw(solidPainter, solid, solidBaseline, plainLayout);
        darkenWith(canvas, solid);
    }
    QImage image = canvas.copy();
    if (sharpen)
        sharpenImage(image);
    return image;
}

void sharpenImage(QImage &image)
{
    static const auto curve = [] {
        std::array<QRgb, 256> table{};
        for (int gray = 0; gray < 256; ++gray) {
            const int v = sharpenedGray(gray);
            table[gray] = qRgb(v, v, v);
        }
        return table;
    }();
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0)
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
        int x = 0;
        while (x < width) {
#ifdef __SSE2__
            // Most of a cell is white background, which the curve keeps:
            // four pixels of it at a time.
            if (x + 4 <= width) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x));
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(-1))) == 0xffff) {
                    x += 4;
                    continue;
                }
            }
#endif
            if (line[x] != 0xffffffffu)
                line[x] = curve[grayLevel(line[x])];
            ++x;
        }
    }
}

QSize roundedGlyphSize(const QSizeF &size)
{
    return QSize(qRound(size.width()), qRound(size.height()));
}

GlyphMeasurer::GlyphMeasurer(const QFont &font, int pointSize, bool antialias)
    : device(blankGlyphImage(100, 100))
{
    // The image only serves as a 72 dpi paint device; nothing is drawn on it.
    painter.begin(&device);
    // The hints of an anti-aliased drawing, whatever antialias says: they
    // leave the layout as it is.
    setGlyphHints(painter, true);
    painter.setFont(glyphFont(font, pointSize, antialias));
}

QSize GlyphMeasurer::measure(int code)
{
    if (breaksLine(char16_t(code)))
        return roundedGlyphSize(FirstLine(char16_t(code), painter.font(), &device).size());
    const QRectF box = painter.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                            QString(QChar(char16_t(code))));
    return roundedGlyphSize(box.size());
}

QSize measureGlyph(const QFont &font, int pointSize, int code, bool antialias)
{
    return GlyphMeasurer(font, pointSize, antialias).measure(code);
}

QImage compactGlyph(const QImage &image)
{
    const QImage::Format format = image.format();
    const bool opaque = format == QImage::Format_RGB32;
    if (!opaque && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return image;
    QImage gray(image.width(), image.height(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return image;
    gray.setDotsPerMeterX(image.dotsPerMeterX());
    gray.setDotsPerMeterY(image.dotsPerMeterY());
    for (int y = 0; y < image.height(); ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *to = gray.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = from[x];
            const int red = qRed(pixel);
            if (red != qGreen(pixel) || red != qBlue(pixel) || (!opaque && qAlpha(pixel) != 255))
                return image;
            to[x] = uchar(red);
        }
    }
    return gray;
}

QImage fittedGlyph(const QImage &image, int width, int height)
{
    if (image.format() == QImage::Format_Grayscale8) {
        QImage fitted(width, height, QImage::Format_Grayscale8);
        if (fitted.isNull())
            return fitted;
        setGlyphResolution(fitted);
        fitted.fill(Qt::white);
        const int rows = qMin(height, image.height());
        const int columns = qMin(width, image.width());
        for (int y = 0; y < rows && columns > 0; ++y)
            std::memcpy(fitted.scanLine(y), image.constScanLine(y), size_t(columns));
        return fitted;
    }
    QImage fitted = blankGlyphImage(width, height);
    if (fitted.isNull())
        return fitted;
    fitted.fill(Qt::white);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int rows = qMin(height, source.height());
    const int columns = qMin(width, source.width());
    for (int y = 0; y < rows && columns > 0; ++y)
        std::memcpy(fitted.scanLine(y), source.constScanLine(y), size_t(columns) * sizeof(QRgb));
    return fitted;
}
