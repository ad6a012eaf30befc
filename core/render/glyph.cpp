#include "core/render/glyph.h"

#include "core/render/facecoverage.h"
#include "core/render/gray.h"
#include "core/render/strikes.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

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
bool layoutIsPlain(const QRawFont &raw, FaceCoverage *coverage, char16_t code)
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
        return coverage ? coverage->has(raw, code) : raw.supportsCharacter(uint(code));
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

// Above this many pixels Qt fills glyphs as paths instead of drawing them
// from its glyph cache.
int largestCachedGlyph()
{
    const int asked = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
    return asked > 0 ? asked : 64;
}

// Qt's FreeType engines of a thread share one face per font file. Drawing
// small text from Qt's glyph cache leaves the face's transform at the last
// glyph's subpixel offset (Qt 6.4 sets it there and never back), and the
// outlines Qt takes from the face afterwards, the paths it fills above its
// cache's size, are moved by it: by what the thread drew before, such as
// the window's own text. A new engine of the face sets the transform afresh.
void resetFaceTransform(const QRawFont &raw)
{
    QRawFont fresh = raw;
    fresh.setPixelSize(raw.pixelSize() + 1);
}

// The same for each face that the layout of a character draws from: a
// glyph the font lacks comes from another face.
void resetFaceTransforms(char16_t code, const QFont &font, QPaintDevice *device)
{
    QTextLayout layout(layoutText(code), font, device);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        resetFaceTransform(run.rawFont());
}

// Keeps the paths painted on it, untransformed. Qt paints a glyph run on a
// device of its own kind as one path, taking the outlines of all its glyphs
// from the font at once.
class PathRecorder : public QPaintDevice
{
public:
    PathRecorder() : engine(this) {}
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine); }
    const QList<QPainterPath> &paths() const { return engine.paths; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1 << 20; // the size, nowhere a limit
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PathRecorder *device) : QPaintEngine(AllFeatures), device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPath(const QPainterPath &path) override { paths.append(path); }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return User; }

        PathRecorder *device;
        QList<QPainterPath> paths;
    };
    Engine engine;
};

// How far left of the cell a batch's marker glyph is placed, beyond any
// glyph's reach, so that its contours tell themselves apart.
constexpr qreal MarkerDistance = 16384;

// Exactly, not within QPointF's tolerance.
bool samePlaces(const QList<QPointF> &a, const QList<QPointF> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).x() != b.at(i).x() || a.at(i).y() != b.at(i).y())
            return false;
    }
    return true;
}

// A glyph of the font with an outline, and how many contours it has.
std::pair<quint32, int> markerGlyph(const QRawFont &raw)
{
    for (const QChar c : QStringLiteral("H|.-_Iilo0")) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
        if (glyphs.size() != 1 || glyphs.first() == 0)
            continue;
        const QPainterPath path = raw.pathForGlyph(glyphs.first());
        int contours = 0;
        for (int e = 0; e < path.elementCount(); ++e)
            contours += path.elementAt(e).isMoveTo() ? 1 : 0;
        if (contours > 0)
            return {glyphs.first(), contours};
    }
    return {0, 0};
}

constexpr QRgb OpaqueWhite = 0xffffffffu;

bool allWhite(const QRgb *pixels, int count)
{
    int i = 0;
#ifdef __SSE2__
    __m128i all = _mm_set1_epi32(-1);
    for (; i + 4 <= count; i += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_set1_epi32(-1))) != 0xffff)
        return false;
#endif
    for (; i < count; ++i) {
        if (pixels[i] != OpaqueWhite)
            return false;
    }
    return true;
}

#ifdef __SSE2__
bool fourWhite(const QRgb *pixels)
{
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(four, _mm_set1_epi32(-1))) == 0xffff;
}
#endif

} // namespace

QRect inkedArea(const QImage &image)
{
    const int width = image.width();
    const auto line = [&](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y)); };
    int top = 0;
    while (top < image.height() && allWhite(line(top), width))
        ++top;
    if (top == image.height())
        return QRect();
    int bottom = image.height() - 1;
    while (allWhite(line(bottom), width))
        --bottom;
    // Between them only the margins left and right of the ink found so far
    // are read, never the glyph's inside.
    int left = width;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb *pixels = line(y);
        int x = 0;
#ifdef __SSE2__
        while (x + 4 <= left && fourWhite(pixels + x))
            x += 4;
#endif
        while (x < left && pixels[x] == OpaqueWhite)
            ++x;
        left = qMin(left, x);
        x = width - 1;
#ifdef __SSE2__
        while (x - 4 >= right && fourWhite(pixels + x - 3))
            x -= 4;
#endif
        while (x > right && pixels[x] == OpaqueWhite)
            --x;
        right = qMax(right, x);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void ShapedGlyphs::reserve(int end)
{
    const std::size_t size = std::size_t(qMax(end, 0));
    if (size > known.size()) {
        known.resize(size, 0);
        glyphs.resize(size, 0);
        offsets.resize(size);
    }
}

void ShapedGlyphs::set(int code, quint32 glyph, QPointF offset)
{
    if (code < 0)
        return;
    const std::size_t at = std::size_t(code);
    if (at >= known.size()) {
        const std::size_t size = std::max<std::size_t>(at + 1, 128);
        known.resize(size, 0);
        glyphs.resize(size, 0);
        offsets.resize(size);
    }
    known[at] = 1;
    glyphs[at] = glyph;
    offsets[at] = offset;
}

bool breaksLine(char16_t code)
{
    return code == u'\n' || QChar(code).category() == QChar::Separator_Line;
}

void darkenWith(QImage &image, const QImage &other)
{
    darkenWithin(image, other, image.rect());
}

void darkenWithin(QImage &image, const QImage &other, const QRect &area)
{
    const QRect both = area & image.rect() & other.rect();
    if (both.isEmpty())
        return;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Byte by byte: the alpha bytes are 0xff on both sides and stay so.
    const int bytes = both.width() * 4;
    for (int y = both.top(); y <= both.bottom(); ++y) {
        uchar *line = bits + y * stride + both.left() * 4;
        const uchar *from = other.constScanLine(y) + both.left() * 4;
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

QFont fontOfItsOwn(QFont font)
{
    const int size = font.pointSize();
    if (size > 0) {
        font.setPointSize(size + 1);
        font.setPointSize(size);
    }
    return font;
}

QFont glyphFont(QFont font, int pointSize, bool antialias)
{
    font.setPointSize(pointSize);
    // Gray coverage only, whatever the desktop asks of screen text.
    font.setStyleStrategy(antialias ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)
                                    : QFont::NoAntialias);
    // Qt leaves a default hinting to fontconfig and the desktop, and drops it
    // on a scaled screen: the same file must come from every window and
    // from vkftool.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

QRawFont rawFaceOf(const QFont &font, int pointSize)
{
    // The glyphs' resolution, at which the painters' engines are made.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        setGlyphResolution(image);
        return image;
    }();
    return QRawFont::fromFont(QFont(glyphFont(font, pointSize > 0 ? pointSize : 12, false), &device),
                              QFontDatabase::Any);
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
    strike = bitmapStrike(font, pointSize);
    if (strike) {
        strikeDirty = canvas.rect();
        return;
    }
    // The painters stay open for the whole pass: opening one and giving it a
    // fresh font costs more than drawing a small glyph.
    openPass(main, painter, canvas, drawingFont, antialias);
    // Which characters the face has, asked of the engine the painter has
    // loaded already: any size of the face tells the same.
    raw = QRawFont::fromFont(painter.font(), QFontDatabase::Any);
    if (merge) {
        solid = blankGlyphImage(width, height);
        openPass(solidPass, solidPainter, solid, solidFont, false);
    }
}

void GlyphRenderer::openPass(Pass &pass, QPainter &onto, QImage &image, const QFont &font,
                             bool antialias)
{
    pass.painter = &onto;
    pass.image = &image;
    pass.dirty = image.rect();
    pass.baseline = QFontMetricsF(font, &canvas).ascent();
    onto.begin(&image);
    setGlyphHints(onto, antialias);
    onto.setPen(QColor(Qt::black));
    onto.setFont(font);
    // The painter's font is the one at the image's resolution.
    const int pixels = QFontInfo(onto.font()).pixelSize();
    const int cached = largestCachedGlyph();
    pass.filledAsPaths = qint64(pixels) * pixels > qint64(cached) * cached;
    if (!pass.filledAsPaths)
        return;
    pass.raw = QRawFont::fromFont(onto.font(), QFontDatabase::Any);
    // Where Qt places the glyph in whole 64ths of a pixel, as the outline
    // taken here is placed; the batch's spacing must exceed any glyph.
    pass.batched = std::floor(pass.baseline * 64) == pass.baseline * 64
                   && pixels * 16 < MarkerDistance / 2;
    if (pass.batched)
        std::tie(pass.marker, pass.markerContours) = markerGlyph(pass.raw);
}

void GlyphRenderer::useShapes(std::shared_ptr<const ShapedGlyphs> given)
{
    shapes.reset();
    if (!given || !given->madeFor(drawingFont) || canvas.isNull() || strike)
        return;
    shapes = std::move(given);
    // The face's raw font of this thread, which drawText would draw a
    // plain character's glyph from.
    for (Pass *pass : {&main, &solidPass}) {
        if (pass->painter && !pass->filledAsPaths)
            pass->shaped.setRawFont(QRawFont::fromFont(pass->painter->font(), QFontDatabase::Any));
    }
}

bool GlyphRenderer::drawShaped(Pass &pass, char16_t code, bool mainPass)
{
    quint32 glyph = 0;
    QPointF offset;
    if (!shapes || !pass.shaped.rawFont().isValid() || !shapes->find(code, &glyph, &offset))
        return false;
    // The solid font's advances may differ; a glyph at the line's start
    // needs none.
    if (!mainPass && (offset.x() != 0 || offset.y() != 0))
        return false;
    pass.shaped.setGlyphIndexes({glyph});
    pass.shaped.setPositions({QPointF(offset.x(), pass.baseline + offset.y())});
    pass.painter->drawGlyphRun(QPointF(0, 0), pass.shaped);
    // Whitening, sharpening and packing then touch the glyph's pixels only,
    // not the whole cell.
    pass.dirty = inkedArea(*pass.image);
    return true;
}

void GlyphRenderer::prepare(const int *codes, int count)
{
    if (canvas.isNull() || strike)
        return;
    preparePass(main, codes, count, nullptr);
    if (merge)
        preparePass(solidPass, codes, count, &main);
}

void GlyphRenderer::preparePass(Pass &pass, const int *codes, int count, const Pass *earlier)
{
    pass.outlines.clear();
    pass.batchCodes.clear();
    if (!pass.batched || !pass.raw.isValid() || pass.markerContours == 0)
        return;
    // Each code's glyphs as the painter's own layout shapes them, at the very
    // place drawText at the baseline puts them: Qt converts the outline's
    // curves there, and a shifted outline would round otherwise. A marker
    // glyph far to the left follows each code's glyphs.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    std::vector<int> slotCodes;
    QTextOption option;
    option.setTextDirection(pass.painter->layoutDirection());
    for (int i = 0; i < count; ++i) {
        const char16_t code = char16_t(codes[i]);
        if (breaksLine(code) || !layoutIsPlain(raw, coverage.get(), code))
            continue;
        quint32 glyph = 0;
        QPointF offset;
        // As the measure shaped it; for the solid font only where no advance counts.
        if (shapes && shapes->find(code, &glyph, &offset)
            && (!earlier || (offset.x() == 0 && offset.y() == 0))) {
            glyphs.append(glyph);
            positions.append(QPointF(offset.x(), offset.y() + pass.baseline));
            glyphs.append(pass.marker);
            positions.append(QPointF(-MarkerDistance, 0));
            slotCodes.push_back(code);
            pass.outlines[code].setFillRule(Qt::WindingFill);
            continue;
        }
        QTextLayout layout(layoutText(code), pass.painter->font(), pass.image);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The line's own runs: the layout's would merge them in a hash first.
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() != 1 || runs.first().rawFont() != pass.raw)
            continue; // drawn by drawText
        const QList<quint32> indexes = runs.first().glyphIndexes();
        const QList<QPointF> at = runs.first().positions();
        for (qsizetype g = 0; g < indexes.size(); ++g) {
            glyphs.append(indexes.at(g));
            positions.append(QPointF(at.at(g).x(), at.at(g).y() - line.ascent() + pass.baseline));
        }
        glyphs.append(pass.marker);
        positions.append(QPointF(-MarkerDistance, 0));
        slotCodes.push_back(code);
        pass.outlines[code].setFillRule(Qt::WindingFill);
    }
    if (slotCodes.empty())
        return;
    // The same glyphs at the same places as the earlier pass's: the same
    // outlines, since both fonts share the face and the size and differ in
    // anti-aliasing alone.
    if (earlier && !earlier->outlines.empty() && earlier->batchCodes == slotCodes
        && earlier->batchGlyphs == glyphs && samePlaces(earlier->batchPositions, positions)) {
        pass.outlines = earlier->outlines;
        return;
    }
    pass.batchCodes = slotCodes;
    pass.batchGlyphs = glyphs;
    pass.batchPositions = positions;
    QGlyphRun batch;
    batch.setRawFont(pass.raw);
    batch.setGlyphIndexes(glyphs);
    batch.setPositions(positions);
    PathRecorder recorder;
    resetFaceTransform(pass.raw);
    {
        QPainter recording(&recorder);
        recording.drawGlyphRun(QPointF(0, 0), batch);
    }
    if (!splitBatch(recorder.paths(), pass, slotCodes)) {
        pass.outlines.clear();
    }
}

bool GlyphRenderer::splitBatch(const QList<QPainterPath> &paths, Pass &pass,
                               const std::vector<int> &slotCodes)
{
    // Each contour back to its code, copied element by element; the marker's
    // contours close a code.
    std::size_t slot = 0;
    int markerContours = 0;
    bool inMarker = false;
    QPainterPath *outline = nullptr;
    for (const QPainterPath &path : paths) {
        for (int e = 0; e < path.elementCount(); ++e) {
            const QPainterPath::Element element = path.elementAt(e);
            if (element.isMoveTo()) {
                inMarker = element.x < -MarkerDistance / 2;
                if (inMarker) {
                    outline = nullptr;
                    if (++markerContours == pass.markerContours) {
                        markerContours = 0;
                        ++slot;
                    }
                    continue;
                }
                if (markerContours != 0 || slot >= slotCodes.size())
                    return false;
                outline = &pass.outlines[slotCodes[slot]];
                outline->moveTo(element.x, element.y);
            } else if (inMarker) {
                continue;
            } else if (!outline) {
                return false;
            } else if (element.isLineTo()) {
                outline->lineTo(element.x, element.y);
            } else if (element.isCurveTo() && e + 2 < path.elementCount()) {
                const QPainterPath::Element second = path.elementAt(e + 1);
                const QPainterPath::Element end = path.elementAt(e + 2);
                outline->cubicTo(element.x, element.y, second.x, second.y, end.x, end.y);
                e += 2;
            }
        }
    }
    return slot == slotCodes.size() && markerContours == 0;
}

void GlyphRenderer::whiten(QImage &image, const QRect &area)
{
    // The same white as the painter's fillRect, at a fraction of its cost.
    if (area == image.rect()) {
        fillWhite(image);
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y)) + area.left();
        std::fill(line, line + area.width(), QRgb(0xffffffffu));
    }
}

void GlyphRenderer::draw(Pass &pass, bool plainLayout, bool mainPass)
{
    QImage &image = *pass.image;
    QPainter &onto = *pass.painter;
    whiten(image, pass.dirty);
    const char16_t code = text[0].unicode();
    const auto prepared = pass.outlines.find(code);
    if (prepared != pass.outlines.end()) {
        const QPainterPath &outline = prepared->second;
        // As Qt fills a large glyph: with the pen's brush, nothing for no outline.
        if (outline.isEmpty()) {
            pass.dirty = QRect(0, 0, 0, 0);
            return;
        }
        onto.fillPath(outline, onto.pen().brush());
        // A fill covers no pixel beyond its control points; a pixel more on
        // each side for the edges.
        pass.dirty = outline.controlPointRect().toAlignedRect().adjusted(-1, -1, 1, 1)
                     & image.rect();
        return;
    }
    pass.dirty = image.rect();
    if (!pass.filledAsPaths && plainLayout && drawShaped(pass, code, mainPass))
        return;
    if (pass.filledAsPaths) {
        // A plain character's glyph is the font's own.
        if (plainLayout)
            resetFaceTransform(pass.raw);
        else
            resetFaceTransforms(code, onto.font(), &image);
    }
    if (breaksLine(code))
        FirstLine(code, onto.font(), &image).draw(onto);
    else if (plainLayout)
        onto.drawText(QPointF(0, pass.baseline), text);
    else
        onto.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop, text);
}

const QImage &GlyphRenderer::renderStrike(int code)
{
    whiten(canvas, strikeDirty);
    strikeDirty = QRect(0, 0, 0, 0);
    const StrikeGlyph *glyph = strike->glyph(uint(code));
    if (glyph) {
        // The bitmap at its place below the top of the line.
        const QRect placed = glyph->box.translated(0, strike->ascent());
        const QRect drawn = placed & canvas.rect();
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
            const unsigned char *from = glyph->darkness.data()
                                        + std::size_t(y - placed.top()) * std::size_t(placed.width())
                                        - placed.left();
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const int gray = 255 - from[x];
                line[x] = qRgb(gray, gray, gray);
            }
        }
        strikeDirty = drawn;
    }
    lastInked = strikeDirty;
    return canvas;
}

QImage GlyphRenderer::render(int code)
{
    return draw(code).copy();
}

const QImage &GlyphRenderer::draw(int code, bool applySharpen)
{
    if (canvas.isNull() || strike)
        return strike ? renderStrike(code) : canvas;
    text[0] = QChar(char16_t(code));
    const bool plainLayout = layoutIsPlain(raw, coverage.get(), char16_t(code));
    draw(main, plainLayout, true);
    lastInked = main.dirty;
    if (merge) {
        // Solid non-anti-aliased strokes laid over the soft anti-aliased
        // edges; white outside its drawing, where it leaves the canvas as it is.
        draw(solidPass, plainLayout, false);
        darkenWithin(canvas, solid, solidPass.dirty);
        lastInked |= solidPass.dirty;
    }
    // Sharpened in place: the next drawing whitens all it may have touched.
    if (sharpen && applySharpen)
        sharpenWithin(canvas, lastInked);
    main.dirty = lastInked;
    return canvas;
}

void sharpenImage(QImage &image)
{
    sharpenWithin(image, image.rect());
}

void sharpenWithin(QImage &image, const QRect &area)
{
    static const auto curve = [] {
        std::array<QRgb, 256> table{};
        for (int gray = 0; gray < 256; ++gray) {
            const int v = sharpenedGray(gray);
            table[gray] = qRgb(v, v, v);
        }
        return table;
    }();
    const QRect inside = area & image.rect();
    if (inside.isEmpty())
        return;
    const int width = inside.right() + 1;
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
        int x = inside.left();
        while (x < width) {
#ifdef __SSE2__
            // Most of a cell is white background, which the curve keeps:
            // four pixels of it at a time.
            if (x + 4 <= width && fourWhite(line + x)) {
                x += 4;
                continue;
            }
#endif
            if (line[x] != OpaqueWhite)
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
    : strike(bitmapStrike(font, pointSize))
{
    if (strike)
        return;
    device = blankGlyphImage(100, 100);
    // The image only serves as a 72 dpi paint device; nothing is drawn on it.
    painter.begin(&device);
    // The hints of an anti-aliased drawing, whatever antialias says: they
    // leave the layout as it is.
    setGlyphHints(painter, true);
    painter.setFont(glyphFont(font, pointSize, antialias));
}

void GlyphMeasurer::keepShapes(std::shared_ptr<ShapedGlyphs> into)
{
    shapes = std::move(into);
    if (shapes && !strike) {
        raw = QRawFont::fromFont(painter.font(), QFontDatabase::Any);
        coverage = FaceCoverage::of(raw);
    }
}

QSize GlyphMeasurer::measure(int code)
{
    if (strike) {
        const StrikeGlyph *glyph = strike->glyph(uint(code));
        return QSize(glyph ? glyph->advance : 0, strike->height());
    }
    if (breaksLine(char16_t(code)))
        return roundedGlyphSize(FirstLine(char16_t(code), painter.font(), &device).size());
    const QString text(1, QChar(char16_t(code)));
    // The layout lays out an object in place of U+FFFC.
    if (shapes && raw.isValid() && layoutIsPlain(raw, coverage.get(), char16_t(code))
        && code != QChar::ObjectReplacementCharacter) {
        // The one line boundingRect lays out, shaped as drawText shapes it:
        // its natural width and its ascent and descent are the box's size.
        QTextLayout layout(text, painter.font(), &device);
        QTextOption option;
        option.setTextDirection(painter.layoutDirection());
        layout.setTextOption(option);
        // Else the end of the layout drops the shaping, and asking for the
        // glyphs shapes the text once more.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // The line's own runs: the layout's would merge them in a hash first.
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() == 1 && runs.first().glyphIndexes().size() == 1
            && runs.first().rawFont() == raw) {
            const QPointF at = runs.first().positions().first();
            shapes->set(code, runs.first().glyphIndexes().first(),
                        QPointF(at.x(), at.y() - line.ascent()));
        }
        return roundedGlyphSize(QSizeF(line.naturalTextWidth(), line.ascent() + line.descent()));
    }
    const QRectF box = painter.boundingRect(QRectF(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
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
        fillWhite(fitted);
        const int rows = qMin(height, image.height());
        const int columns = qMin(width, image.width());
        for (int y = 0; y < rows && columns > 0; ++y)
            std::memcpy(fitted.scanLine(y), image.constScanLine(y), size_t(columns));
        return fitted;
    }
    QImage fitted = blankGlyphImage(width, height);
    if (fitted.isNull())
        return fitted;
    fillWhite(fitted);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int rows = qMin(height, source.height());
    const int columns = qMin(width, source.width());
    for (int y = 0; y < rows && columns > 0; ++y)
        std::memcpy(fitted.scanLine(y), source.constScanLine(y), size_t(columns) * sizeof(QRgb));
    return fitted;
}
