#include "core/render/cellmeasure.h"

#include "core/render/glyph.h"

#include <QFontDatabase>

GlyphPresence::GlyphPresence(const QFont &font)
    : strike(bitmapStrike(font, font.pointSize() > 0 ? font.pointSize() : font.pixelSize()))
{
    if (!strike)
        raw = QRawFont::fromFont(font, QFontDatabase::Any);
}

MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    MeasuredCell cell;
    const GlyphPresence presence(font);
    GlyphMeasurer measurer(font, pointSize, antialias);
    for (int code = start; code < end; ++code) {
        if (!presence.has(code))
            continue;
        const QSize size = measurer.measure(code);
        if (size.width() > cell.size.width()) {
            cell.size.setWidth(size.width());
            cell.widestCode = code;
        }
        if (size.height() > cell.size.height()) {
            cell.size.setHeight(size.height());
            cell.tallestCode = code;
        }
    }
    return cell;
}

QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    return measureCellOf(font, pointSize, start, end, antialias).size;
}

QSize CellCache::cell(const QFont &font, int pointSize, int start, int end, bool antialias)
{
    QFont key = font;
    key.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    const bool same = valid && key == this->font && pointSize == this->pointSize
                      && start == this->start && end == this->end
                      && antialias == this->antialias;
    if (!same) {
        measured = measureCellOf(font, pointSize, start, end, antialias);
        this->font = key;
        this->pointSize = pointSize;
        this->start = start;
        this->end = end;
        this->antialias = antialias;
        valid = true;
    }
    return measured.size;
}
