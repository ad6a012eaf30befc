/*
 * Divides the screen into a grid of trimmed cells, treating both directions alike: one helper
 * counts the whole pitches that fit and turns the remaining pixels into borders.
 */
#include "core/lcd/lcdlayout.h"

namespace {

struct Axis
{
    int count = 0;
    int before = 0;
    int after = 0;
};

Axis layoutAxis(int screen, int pitch, bool centered)
{
    Axis axis;
    if (pitch <= 0)
        return axis;
    axis.count = screen / pitch;
    // An odd pixel goes to the far side: 68 pixels at a pitch of 9 hold 7 cells and leave 5,
    // centered as 2 before and 3 after.
    const int leftover = screen - axis.count * pitch;
    axis.before = centered ? leftover / 2 : 0;
    axis.after = leftover - axis.before;
    return axis;
}

} // namespace

LcdLayout computeLcdLayout(int maxCharWidth, int maxCharHeight, const LcdTrims &trims,
                           int spaceRight, int spaceBelow, bool centered)
{
    LcdLayout layout;
    layout.cellWidth = maxCharWidth - trims.left - trims.right;
    layout.cellHeight = maxCharHeight - trims.top - trims.bottom;
    layout.columnPitch = layout.cellWidth + spaceRight;
    layout.rowPitch = layout.cellHeight + spaceBelow;

    const Axis horizontal = layoutAxis(LcdWidth, layout.columnPitch, centered);
    const Axis vertical = layoutAxis(LcdHeight, layout.rowPitch, centered);
    layout.columns = horizontal.count;
    layout.borderLeft = horizontal.before;
    layout.borderRight = horizontal.after;
    layout.rows = vertical.count;
    layout.borderTop = vertical.before;
    layout.borderBottom = vertical.after;
    return layout;
}
