#include "core/fontfile/exportsettings.h"

namespace vkf {

namespace {

quint8 optionBits(const ExportSettings &s)
{
    quint8 bits = 0;
    if (s.antialias)
        bits |= AntialiasBit;
    if (s.proportional)
        bits |= ProportionalBit;
    if (s.merge)
        bits |= MergeBit;
    if (s.sharpen)
        bits |= SharpenBit;
    if (s.center)
        bits |= CenterBit;
    return bits;
}

} // namespace

ExportProblem exportProblem(const ExportSettings &s)
{
    // -1 is the measurer's answer for a range the font has none of; a cell
    // of zero width (a range of zero-width characters) is still describable.
    if (s.maxCharWidth < 0 || s.maxCharHeight < 0)
        return ExportProblem::NoCell;
    if (s.cellWidth() < 0 || s.cellHeight() < 0 || s.cellWidth() > 255 || s.cellHeight() > 255)
        return ExportProblem::CellTooLarge;
    return ExportProblem::None;
}

FontFileHeader exportHeader(const ExportSettings &s)
{
    FontFileHeader h;
    h.cellWidth = quint8(s.cellWidth());
    h.cellHeight = quint8(s.cellHeight());
    h.startChar = quint16(s.startChar);
    h.endChar = quint16(s.endChar);
    h.spaceRight = quint8(s.spaceRight);
    h.spaceBelow = quint8(s.spaceBelow);
    h.borderLeft = quint8(s.borderLeft);
    h.borderTop = quint8(s.borderTop);
    h.options = optionBits(s);
    h.fontDescription = descriptionField(s.description);
    h.trimTop = quint8(s.trims.top);
    h.trimBottom = quint8(s.trims.bottom);
    h.trimLeft = quint8(s.trims.left);
    h.trimRight = quint8(s.trims.right);
    return h;
}

} // namespace vkf
