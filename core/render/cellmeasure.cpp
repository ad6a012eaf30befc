#include "core/render/cellmeasure.h"

#include "core/render/glyph.h"

#include <QFontDatabase>

GlyphPresence::GlyphPresence(const QFont &font)
    : raw(QRawFont::fromFont(font, QFontDatabase::Any))
{
}

QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    int width = -1;
    int height = -1;
    const GlyphPresence presence(font);
    GlyphMeasurer measurer(font, pointSize, antialias);
    for (int code = start; code < end; ++code) {
        if (!presence.has(code))
            continue;
        const QSize size = measurer.measure(code);
        width = qMax(width, size.width());
        height = qMax(height, size.height());
    }
    return QSize(width, height);
}

QSize CellCache::cell(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    QFont key = font;
    key.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    const bool same = valid && key == this->font && pointSize == this->pointSize
                      && start == this->start && end == this->end
                      && antialias == this->antialias;
    if (!same) {
        measured = measureCell(font, pointSize, start, end, antialias);
        this->font = key;
        this->pointSize = pointSize;
        this->start = start;
        this->end = end;
        this->antialias = antialias;
        valid = true;
    }
    return measured;
}
