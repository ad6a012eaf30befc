#pragma once

#include "core/render/strikes.h"

#include <QFont>
#include <QRawFont>
#include <QSize>

#include <memory>

// The common cell of a range and the characters that set it.
struct MeasuredCell
{
    QSize size{-1, -1};
    // The first code of the largest width and of the largest height; -1
    // while there is none.
    int widestCode = -1;
    int tallestCode = -1;
};

// The common cell of a range: the widest advance and the tallest line among
// the codes [start, end) that the font has. (-1, -1) when it has none.
MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias);
QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias);

// The cell of the latest measurement, kept while nothing it depends on
// changes: a load or an edit runs several table rebuilds, and each one would
// otherwise measure the whole range again.
class CellCache
{
public:
    QSize cell(const QFont &font, int pointSize, int start, int end, bool antialias);
    // The latest measurement, with the characters that set it.
    const MeasuredCell &latest() const { return measured; }

private:
    bool valid = false;
    // The font as given, but for font merging: the preview turns that off
    // after a font is chosen, and neither the presence test (the raw font is
    // the font's own face) nor the measurer (it sets its own strategy) looks
    // at it.
    QFont font;
    int pointSize = 0;
    int start = 0;
    int end = 0;
    bool antialias = false;
    MeasuredCell measured;
};

// Whether the font has a glyph for code, asked of a raw font made once, or
// of the strike its point size picks for a font without outlines.
class GlyphPresence
{
public:
    explicit GlyphPresence(const QFont &font);
    bool has(int code) const
    {
        return strike ? strike->has(uint(code)) : raw.supportsCharacter(uint(code));
    }

private:
    QRawFont raw;
    std::shared_ptr<const BitmapStrike> strike;
};
