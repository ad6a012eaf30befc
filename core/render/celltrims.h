#pragma once

// Pixels cut from each side of a drawn cell: the screen shows the cell
// without them, and a font file stores it without them.
struct LcdTrims
{
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};
