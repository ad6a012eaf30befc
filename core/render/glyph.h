#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <unordered_map>
#include <vector>

class BitmapStrike;
class FaceCoverage;

// Glyph images are drawn and measured at 72 dpi, so that a font of N points
// has an em of N pixels.
constexpr int GlyphDotsPerMeter = 2835;

void setGlyphResolution(QImage &image);

// The same font with a private part of its own: a font caches the engines
// it finds for the thread that asked last, so one shared with a thread that
// draws at the same time (the window's, another helper's) would race.
QFont fontOfItsOwn(QFont font);

// The font as the renderer and the measurer use it: the point size given,
// and anti-aliasing as asked (which drops any other style strategy).
QFont glyphFont(QFont font, int pointSize, bool antialias);

// The face of the font as a drawing without anti-aliasing at this size
// uses it, for what any size of the face tells (its characters, its
// names): a thread that draws or measures then opens no engine more.
QRawFont rawFaceOf(const QFont &font, int pointSize);

// Whether Qt's text layout breaks a line at this character (a line feed,
// U+2028). Such a character is measured and drawn as the first line of its
// layout only: one line's height, and what that line shows.
bool breaksLine(char16_t code);

// One character cell as a white RGB32 image with black ink. A width or
// height that is not positive gives a null image. A font without outlines
// is drawn from the strike the point size picks (see strikes.h), its own
// pixels on its own baseline: anti-aliasing, merge and sharpen leave them.
QImage renderGlyph(const QFont &font, int pointSize, int code, int width, int height,
                   bool antialias, bool merge, bool sharpen);

// What a measure of the cell learns of each plain character (see
// GlyphMeasurer::keepShapes): its one glyph and where the layout puts it
// from the baseline's start. The drawing then places that glyph itself
// instead of shaping the character again, in whatever thread it draws.
class ShapedGlyphs
{
public:
    // For the font as glyphFont() makes it.
    explicit ShapedGlyphs(const QFont &font) : font(font) {}
    bool madeFor(const QFont &drawingFont) const { return drawingFont == font; }

    // Room for the codes below end, so that threads may set codes of
    // their own at the same time.
    void reserve(int end);
    void set(int code, quint32 glyph, QPointF offset);
    // False where the measure found no one glyph of the face itself.
    bool find(int code, quint32 *glyph, QPointF *offset) const
    {
        if (code < 0 || std::size_t(code) >= glyphs.size() || !known[std::size_t(code)])
            return false;
        *glyph = glyphs[std::size_t(code)];
        *offset = offsets[std::size_t(code)];
        return true;
    }

private:
    QFont font;
    std::vector<unsigned char> known;
    std::vector<quint32> glyphs;
    std::vector<QPointF> offsets;
};

// Renders many characters with the same font, size and options, as
// renderGlyph would one by one (pixel for pixel), but with the fonts, images
// and painters prepared once for the whole pass.
class GlyphRenderer
{
public:
    GlyphRenderer(const QFont &font, int pointSize, int width, int height, bool antialias,
                  bool merge, bool sharpen);
    GlyphRenderer(const GlyphRenderer &) = delete;
    GlyphRenderer &operator=(const GlyphRenderer &) = delete;

    QImage render(int code);
    // The same image, the renderer's own: valid until the next drawing.
    // Without applySharpen the sharpen curve is left to the reader of the
    // pixels, where sharpens() says it applies.
    const QImage &draw(int code, bool applySharpen = true);
    bool sharpens() const { return sharpen && !strike; }

    // Glyphs a measure of the same font shaped (see ShapedGlyphs): the
    // characters among them are drawn from them, pixel for pixel as
    // shaping them again would.
    void useShapes(std::shared_ptr<const ShapedGlyphs> shapes);

    // Where the image render() last gave may differ from white; outside it
    // is white.
    QRect inked() const { return lastInked; }

    // Takes the outlines of these codes' glyphs from the font in one go,
    // where Qt fills glyphs as paths (above its glyph cache's size): Qt's own
    // drawing fetches each outline alone, and FreeType then reruns the
    // font's set-up program for every glyph. render() of a prepared code
    // fills the very path Qt would fill, with the same painter state.
    void prepare(const int *codes, int count);

private:
    // One of the two drawings of a character: the font's, and the solid one
    // laid over it.
    struct Pass
    {
        QPainter *painter = nullptr;
        QImage *image = nullptr;
        // Where the top-left layout puts a lone character's baseline.
        qreal baseline = 0;
        // Qt fills the glyphs as paths, from outlines of the face.
        bool filledAsPaths = false;
        // Outlines are taken for a batch of codes at once (see prepare()).
        bool batched = false;
        QRawFont raw;
        // The glyph run of a shaped character, reused.
        QGlyphRun shaped;
        // A glyph with an outline, which separates the codes of a batch.
        quint32 marker = 0;
        int markerContours = 0;
        // Each prepared code's outline where drawText would put it.
        std::unordered_map<int, QPainterPath> outlines;
        // Where the image may differ from white; all of it before the first drawing.
        QRect dirty;
        // The batch whose outlines were taken last.
        std::vector<int> batchCodes;
        QList<quint32> batchGlyphs;
        QList<QPointF> batchPositions;
    };

    void openPass(Pass &pass, QPainter &painter, QImage &image, const QFont &font, bool antialias);
    void preparePass(Pass &pass, const int *codes, int count, const Pass *earlier);
    static bool splitBatch(const QList<QPainterPath> &paths, Pass &pass,
                           const std::vector<int> &slotCodes);
    void draw(Pass &pass, bool plainLayout, bool mainPass);
    bool drawShaped(Pass &pass, char16_t code, bool mainPass);
    const QImage &renderStrike(int code);
    static void whiten(QImage &image, const QRect &area);

    QFont drawingFont;
    QFont solidFont;
    int width;
    int height;
    bool merge;
    bool sharpen;
    QString text;
    Pass main;
    Pass solidPass;
    QRect lastInked;
    std::shared_ptr<const ShapedGlyphs> shapes;
    std::shared_ptr<const BitmapStrike> strike;
    QRect strikeDirty;
    QRawFont raw;
    std::shared_ptr<FaceCoverage> coverage;
    // Never shared, so filling them under their open painters moves no buffer.
    QImage canvas;
    QImage solid;
    QPainter painter;
    QPainter solidPainter;
};

// Lays other over image with QPainter::CompositionMode_Darken, for opaque
// 32-bit images: each channel becomes the darker of the two, as the painter
// computes it, but without its generic blending.
void darkenWith(QImage &image, const QImage &other);
// The same within an area only.
void darkenWithin(QImage &image, const QImage &other, const QRect &area);

// The smallest rectangle holding every pixel of a 32-bit image that is not
// opaque white; a null rectangle where there is none.
QRect inkedArea(const QImage &image);

// Applies the sharpen curve to every pixel, leaving opaque grays.
void sharpenImage(QImage &image);
// The same within an area only.
void sharpenWithin(QImage &image, const QRect &area);

// Rounds a layout size to whole pixels, halves upward.
QSize roundedGlyphSize(const QSizeF &size);

// The layout box (advance width, line height) of one character.
QSize measureGlyph(const QFont &font, int pointSize, int code, bool antialias);

// Measures many characters with one painter; gives the same sizes as
// measureGlyph for the same font, point size and anti-alias setting. A font
// without outlines gives its strike's advance and line.
class GlyphMeasurer
{
public:
    GlyphMeasurer(const QFont &font, int pointSize, bool antialias);
    QSize measure(int code);

    // Keeps each plain character's shaped glyph, as measured from now on.
    void keepShapes(std::shared_ptr<ShapedGlyphs> into);

private:
    std::shared_ptr<const BitmapStrike> strike;
    std::shared_ptr<ShapedGlyphs> shapes;
    QRawFont raw;
    std::shared_ptr<FaceCoverage> coverage;
    QImage device;
    QPainter painter;
};

// The image as 8-bit gray where that changes no pixel (every pixel an
// opaque gray, as every level the editor makes), else the image itself: a
// custom character then takes a quarter of the memory.
QImage compactGlyph(const QImage &image);

// A copy of the image fitted to width x height: the top-left corner kept,
// the excess cut off at the right and bottom, white added there when it
// grows. An 8-bit gray image stays one.
QImage fittedGlyph(const QImage &image, int width, int height);
