/*
 * Turns font settings as asked for into settings that hold, and those into the record a save works
 * from. limitedSettings clamps what needs no cell, settledSettings builds on it with the rules
 * that depend on the cell, and exportSettingsOf copies its input as it stands, so it expects
 * settled settings. On both ways the font passes through recordedFont, which ties it to the point
 * size beside it.
 */
#include "core/document/fontsettings.h"

#include "core/lcd/lcdlayout.h"

#include <QtGlobal>

bool FontSettings::operator==(const FontSettings &o) const
{
    return font == o.font && pointSize == o.pointSize && startChar == o.startChar
           && endChar == o.endChar && antialias == o.antialias && merge == o.merge
           && sharpen == o.sharpen && proportional == o.proportional && center == o.center
           && trims.top == o.trims.top && trims.bottom == o.trims.bottom
           && trims.left == o.trims.left && trims.right == o.trims.right
           && spaceRight == o.spaceRight && spaceBelow == o.spaceBelow && leftOut == o.leftOut;
}

QFont recordedFont(QFont font, int pointSize)
{
    font.setPointSize(pointSize);
    // The file's description has always carried this strategy.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

FontSettings limitedSettings(FontSettings s)
{
    using namespace SettingLimits;
    // Clamped before recordedFont, which writes the size into the font; in the other order the
    // font could keep a size outside the limits.
    s.pointSize = qBound(MinPointSize, s.pointSize, MaxPointSize);
    s.font = recordedFont(s.font, s.pointSize);
    s.startChar = qBound(MinStart, s.startChar, MaxStart);
    s.endChar = qBound(MinEnd, s.endChar, MaxEnd);
    // The end is at least 126 by now, so the moved start cannot fall below MinStart. A start of
    // 300 with an end of 200 becomes the range [199, 200).
    if (s.startChar >= s.endChar)
        s.startChar = s.endChar - 1;
    s.spaceRight = qBound(0, s.spaceRight, MaxSpacing);
    s.spaceBelow = qBound(0, s.spaceBelow, MaxSpacing);
    for (int *trim : {&s.trims.top, &s.trims.bottom, &s.trims.left, &s.trims.right})
        *trim = qBound(0, *trim, MaxTrim);
    return s;
}

namespace {

int lowered(int trim, int limit, SettlingNotes::Lowered *note)
{
    if (trim <= limit)
        return trim;
    // Written only when the trim is lowered, so an untouched note keeps its {-1, -1}. A trim of 12
    // with a limit of 8 gives {12, 8}.
    if (note)
        *note = {trim, limit};
    return limit;
}

} // namespace

FontSettings settledSettings(FontSettings s, QSize cell, SettlingNotes *notes)
{
    // Comes first, so a note's asked value is the trim already clamped to 0 through MaxTrim, not
    // the raw number.
    s = limitedSettings(s);
    // Merge and sharpen act on the anti-aliased drawing only.
    if (!s.antialias && (s.merge || s.sharpen)) {
        if (notes)
            notes->mergeOrSharpenDropped = true;
        s.merge = false;
        s.sharpen = false;
    }
    const int width = maxTrimFor(cell.width());
    const int height = maxTrimFor(cell.height());
    s.trims.left = lowered(s.trims.left, width, notes ? &notes->left : nullptr);
    s.trims.right = lowered(s.trims.right, width, notes ? &notes->right : nullptr);
    s.trims.top = lowered(s.trims.top, height, notes ? &notes->top : nullptr);
    s.trims.bottom = lowered(s.trims.bottom, height, notes ? &notes->bottom : nullptr);
    return s;
}

vkf::ExportSettings exportSettingsOf(const FontSettings &s, QSize cell)
{
    vkf::ExportSettings e;
    e.font = recordedFont(s.font, s.pointSize);
    // Taken once size and strategy are set, so the text describes the font recorded here.
    e.description = e.font.toString();
    e.pointSize = s.pointSize;
    e.startChar = s.startChar;
    e.endChar = s.endChar;
    e.antialias = s.antialias;
    e.merge = s.merge;
    e.sharpen = s.sharpen;
    e.proportional = s.proportional;
    e.center = s.center;
    e.trims = s.trims;
    e.spaceRight = s.spaceRight;
    e.spaceBelow = s.spaceBelow;
    e.leftOut = s.leftOut;
    e.maxCharWidth = cell.width();
    e.maxCharHeight = cell.height();
    const LcdLayout layout = computeLcdLayout(cell.width(), cell.height(), s.trims, s.spaceRight,
                                              s.spaceBelow, s.center);
    e.borderLeft = layout.borderLeft;
    e.borderTop = layout.borderTop;
    return e;
}

// Center, the spacings, the borders and the description are not compared: saves that differ in
// these alone count as drawing the same.
bool drawsTheSame(const vkf::ExportSettings &a, const vkf::ExportSettings &b)
{
    return a.font == b.font && a.pointSize == b.pointSize && a.startChar == b.startChar
           && a.endChar == b.endChar && a.antialias == b.antialias && a.merge == b.merge
           && a.sharpen == b.sharpen && a.proportional == b.proportional
           && a.maxCharWidth == b.maxCharWidth && a.maxCharHeight == b.maxCharHeight
           && a.trims.top == b.trims.top && a.trims.bottom == b.trims.bottom
           && a.trims.left == b.trims.left && a.trims.right == b.trims.right
           && a.leftOut == b.leftOut;
}
