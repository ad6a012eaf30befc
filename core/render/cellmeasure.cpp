#include "core/render/cellmeasure.h"

#include "core/render/glyph.h"

#include <QFontDatabase>

#include <algorithm>

GlyphPresence::GlyphPresence(const QFont &font)
    : strike(bitmapStrike(font, font.pointSize() > 0 ? font.pointSize() : font.pixelSize()))
{
    if (!strike)
        raw = QRawFont::fromFont(font, QFontDatabase::Any);
}

namespace {

MeasuredCell measured(const QFont &font, int pointSize, int start, int end, bool antialias,
                      const QBitArray &leftOut, std::shared_ptr<ShapedGlyphs> *shapes)
{
    MeasuredCell cell;
    const GlyphPresence presence(font);
    GlyphMeasurer measurer(font, pointSize, antialias);
    if (shapes) {
        if (!*shapes)
            *shapes = std::make_shared<ShapedGlyphs>(glyphFont(font, pointSize, antialias));
        measurer.keepShapes(*shapes);
    }
    for (int code = start; code < end; ++code) {
        if (!presence.has(code) || inCodeSet(leftOut, code))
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

} // namespace

MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut)
{
    return measured(font, pointSize, start, end, antialias, leftOut, nullptr);
}

MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut, std::shared_ptr<ShapedGlyphs> &shapes)
{
    return measured(font, pointSize, start, end, antialias, leftOut, &shapes);
}

QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias,
                  const QBitArray &leftOut)
{
    return measureCellOf(font, pointSize, start, end, antialias, leftOut).size;
}

QSize CellCache::cell(const QFont &font, int pointSize, int start, int end, bool antialias,
                      const QBitArray &leftOut)
{
    QFont key = font;
    key.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    for (auto it = entries.begin(); !empty && it != entries.end(); ++it) {
        if (key == it->font && pointSize == it->pointSize && start == it->start && end == it->end
            && antialias == it->antialias && leftOut == it->leftOut) {
            std::rotate(entries.begin(), it, it + 1);
            return entries.front().measured.size;
        }
    }
    Entry entry{key, pointSize, start, end, antialias, leftOut,
                measureCellOf(font, pointSize, start, end, antialias, leftOut)};
    if (empty)
        entries.clear();
    empty = false;
    entries.push_front(std::move(entry));
    if (entries.size() > Kept)
        entries.pop_back();
    return entries.front().measured.size;
}
