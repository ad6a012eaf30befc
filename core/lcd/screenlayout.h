#pragma once

#include "core/fontfile/vkfformat.h"
#include "core/lcd/screenfont.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>

// From the font or custom, read from the status byte alone.
inline bool holdsCharacter(const vkf::FontFileData &file, int code)
{
    return FileScreenFont(file).holdsCharacter(code);
}

// One cell of a text on the screen: where its top-left pixel lies, and
// whether the font has a character for it (else it shows empty).
struct PlacedCell
{
    uint code = 0;
    int x = 0;
    int y = 0;
    int width = 0; // columns of the cell that are shown
    bool present = false;
};

struct TextLayout
{
    QList<PlacedCell> cells;
    QList<uint> missing; // codes the font lacks, each once, in text order
    int dropped = 0;     // characters after the last row that fits
};

// Lays a text out as the module lays out the grid: cells at the font's
// pitch from its left and top borders, proportional widths when the font has
// them, a new row when the next cell would pass the screen's right edge or
// at a line break.
TextLayout layoutText(const ScreenFont &font, const QString &text);

// The 244 x 68 screen, one image pixel per screen pixel, every pixel at the
// gray level the font's ink levels read back as.
QImage drawScreen(const ScreenFont &font, const TextLayout &layout);

// Each pixel as a scale x scale block; with a frame, one block's width of
// the frame colour around it.
QImage enlargedScreen(const QImage &screen, int scale, bool frame);
constexpr QRgb FrameColor = 0xff3050a0;

// Paints the first columns of a record's trimmed cell, each pixel as a
// scale x scale block (scale at most 16), with its top-left corner at
// (left, top).
void paintRecord(QPainter &painter, const ScreenFont &font, int code, int left, int top,
                 int columns, int scale);
inline void paintRecord(QPainter &painter, const vkf::FontFileData &file, int code, int left,
                        int top, int columns, int scale)
{
    paintRecord(painter, FileScreenFont(file), code, left, top, columns, scale);
}

// "'A' (0x0041)", or the hexadecimal alone where the code does not print:
// how the preview names a character the file lacks.
QString codeName(uint code);
