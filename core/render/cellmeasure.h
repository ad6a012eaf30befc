#pragma once

#include <QBitArray>
#include "core/render/facecoverage.h"
#include "core/render/strikes.h"

#include <QFont>
#include <QRawFont>
#include <QSize>

#include <deque>
#include <memory>

class QThreadPool;
class ShapedGlyphs;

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
// the codes [start, end) that the font has, but for those set in leftOut.
// (-1, -1) when it has none.
MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut = QBitArray());
QSize measureCell(const QFont &font, int pointSize, int start, int end, bool antialias,
                  const QBitArray &leftOut = QBitArray());
// The same, keeping each measured character's shaped glyph in shapes
// (see ShapedGlyphs), which is made for the font if null.
// Threads of helpers, if given, measure parts of the range alongside the
// calling thread when it is long enough; the cell is the same.
MeasuredCell measureCellOf(const QFont &font, int pointSize, int start, int end, bool antialias,
                           const QBitArray &leftOut, std::shared_ptr<ShapedGlyphs> &shapes,
                           QThreadPool *helpers = nullptr);

// Whether code is set in a set of codes that may be shorter than it.
inline bool inCodeSet(const QBitArray &codes, int code)
{
    return code >= 0 && code < codes.size() && codes.testBit(code);
}

// The cells of the latest few measurements: a load or an edit asks for
// the same cell several times, and a step of the point size makes the one
// before it and after it again as it is undone and redone.
class CellCache
{
public:
    QSize cell(const QFont &font, int pointSize, int start, int end, bool antialias,
               const QBitArray &leftOut = QBitArray());
    // The latest measurement asked for, with the characters that set it.
    const MeasuredCell &latest() const { return entries.front().measured; }

private:
    struct Entry
    {
        // The font as given, but for font merging: the preview's font turns
        // that off, and neither the presence test (the raw font is the
        // font's own face) nor the measurer (it sets its own strategy) looks
        // at it.
        QFont font;
        int pointSize = 0;
        int start = 0;
        int end = 0;
        bool antialias = false;
        QBitArray leftOut;
        MeasuredCell measured;
    };
    static constexpr std::size_t Kept = 4;
    std::deque<Entry> entries{Entry()};
    bool empty = true;
};

// Whether the font has a glyph for code, asked of a raw font made once, or
// of the strike its point size picks for a font without outlines.
class GlyphPresence
{
public:
    explicit GlyphPresence(const QFont &font);
    bool has(int code) const
    {
        if (strike)
            return strike->has(uint(code));
        if (coverage && code >= 0 && code < FaceCoverage::Codes)
            return coverage->has(raw, code);
        return raw.supportsCharacter(uint(code));
    }

private:
    QRawFont raw;
    std::shared_ptr<const BitmapStrike> strike;
    std::shared_ptr<FaceCoverage> coverage;
};
