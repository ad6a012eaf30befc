#pragma once

#include "core/lcd/lcdlayout.h"

#include <QImage>

// Each glyph pixel is shown as a block of this many screen pixels each way,
// unless the editor is zoomed.
constexpr int PreviewZoom = 10;
constexpr int MinPreviewZoom = 2;
constexpr int MaxPreviewZoom = 40;
// Below this the grid would hide half the picture or more: not drawn.
constexpr int MinGridZoom = 4;

struct PreviewMarks
{
    bool showWidthLine = false; // proportional spacing is on
    int widthLine = 0;          // the proportional width, in glyph pixels
    LcdTrims trims;
};

// The zoomed picture of one cell of cellWidth x cellHeight glyph pixels, each
// a block of zoom x zoom: gray blocks under a light-gray grid, the blue width
// line and the red trim frame. Pixels the glyph does not have show white. A
// cell that is not positive gives a null image.
QImage drawPreview(const QImage &glyph, int cellWidth, int cellHeight, const PreviewMarks &marks,
                   int zoom = PreviewZoom);
