#pragma once

#include <QImage>
#include <QPoint>

// Edits of a glyph image in place. They read pixels as gray levels and write
// grays, so that they work whatever the image's format.

// Sets one pixel to a gray level; a position outside the image is ignored.
void setGrayPixel(QImage &image, int x, int y, int gray);

// Sets every pixel on the straight line from one pixel to another, both
// included, to the gray level (Bresenham's line).
void drawGrayLine(QImage &image, QPoint from, QPoint to, int gray);

// Every pixel white.
void clearGlyph(QImage &image);

// Light becomes dark: each gray g becomes 255 - g, which turns every ink
// level n of the file into 7 - n.
void invertGlyph(QImage &image);

// Moves the picture by dx, dy pixels; what moves out is lost, white comes in.
void shiftGlyph(QImage &image, int dx, int dy);

// Mirrors the picture left to right (horizontally) or top to bottom.
void flipGlyph(QImage &image, Qt::Orientation orientation);
