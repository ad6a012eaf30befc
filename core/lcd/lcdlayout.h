#pragma once

#include "core/render/celltrims.h"

// The VKD612's screen in pixels.
constexpr int LcdWidth = 244;
constexpr int LcdHeight = 68;

// How the grid of character cells fills the screen.
struct LcdLayout
{
    int cellWidth = 0;
    int cellHeight = 0;
    int columnPitch = 0;
    int rowPitch = 0;
    int columns = 0;
    int rows = 0;
    int borderLeft = 0;
    int borderRight = 0;
    int borderTop = 0;
    int borderBottom = 0;
};

// A pitch of zero or less fits no cell: 0 columns (or rows) and borders of 0
// on that axis, so that the grid sits at the screen's corner.
LcdLayout computeLcdLayout(int maxCharWidth, int maxCharHeight, const LcdTrims &trims,
                           int spaceRight, int spaceBelow, bool centered);

// Each trim may take at most half the cell (truncated; a cell of -1 gives 0).
constexpr int maxTrimFor(int cellSize)
{
    return cellSize / 2;
}
