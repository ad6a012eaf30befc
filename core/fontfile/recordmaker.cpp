#include "core/fontfile/recordmaker.h"

#include "core/fontfile/vkfmemory.h"

#include <new>
#include <vector>

namespace vkf {

bool savesCharacter(const ExportSettings &settings, const CharEntry *chars,
                    const GlyphPresence &presence, int code)
{
    if (!settings.keeps(code))
        return false;
    const bool custom = chars && code >= 0 && code < CharStoreSize && chars[code].custom();
    return custom || presence.has(code);
}

RecordMaker::RecordMaker(const ExportSettings &s, const FontFileHeader &header,
                         const CharEntry *chars)
    : s(s),
      cellWidth(header.cellWidth),
      cellHeight(header.cellHeight),
      chars(chars),
      renderer(s.font, s.pointSize, s.maxCharWidth, s.maxCharHeight, s.antialias, s.merge,
               s.sharpen)
{
    // The stored width is measured with the merge setting, as the files have always had it.
    if (s.proportional)
        widthMeasurer = std::make_unique<GlyphMeasurer>(s.font, s.pointSize, s.merge);
    renderer.useShapes(s.shapes);
}

void RecordMaker::write(int code, char *record)
{
    const CharEntry *entry = chars && code >= 0 && code < CharStoreSize ? &chars[code] : nullptr;
    const bool custom = entry && entry->custom();
    if (!custom)
        checkAllocation(qint64(s.maxCharWidth) * s.maxCharHeight * 4); // the drawing's image
    // The curve is applied as the record is packed, not to the drawing.
    const QImage &image = custom ? entry->image : renderer.draw(code, false);
    // A drawing that could not get its memory would be saved blank.
    if (!custom && image.isNull() && s.maxCharWidth > 0 && s.maxCharHeight > 0)
        throw std::bad_alloc();
    int width = cellWidth;
    if (s.proportional) {
        const int own = custom ? entry->width : widthMeasurer->measure(code).width();
        width = quint8(own);
        if (width > cellWidth)
            width = cellWidth;
    }
    writeRecord(record, custom ? StatusCustom : StatusFromFont, quint8(width), image, s.trims.left,
                s.trims.top, cellWidth, cellHeight, custom ? QRect() : renderer.inked(),
                !custom && renderer.sharpens());
}

void RecordMaker::prepare(const int *codes, int count)
{
    std::vector<int> drawn;
    drawn.reserve(std::size_t(qMax(count, 0)));
    for (int i = 0; i < count; ++i) {
        if (!(chars && codes[i] >= 0 && codes[i] < CharStoreSize && chars[codes[i]].custom()))
            drawn.push_back(codes[i]);
    }
    renderer.prepare(drawn.data(), int(drawn.size()));
}

} // namespace vkf
